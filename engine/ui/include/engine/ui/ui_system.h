#pragma once
// UiSystem: the per-world view of the UI that hit testing and drawing share. One exists per
// SceneManager (UiSystem::Of, kept in its WorldState); canvases and event systems register with it
// while they live.
//
// It lays root canvases over the screen and walks every canvas once to build a flat list of graphics
// with their screen quads, canvas order, group state and final colour, sorted back to front. The list
// is rebuilt lazily, only after a change (UiVersion): one made through the UI components, or through
// the plain Transform API on any transform the list was built from (each reports its changes, see
// Transform::SetReportsChanges), so a frame without a UI change hit-tests the list as it is.
//
// Ownership: the world's WorldState holds it, shared with the canvases and event systems of that world
// (std::shared_ptr); it
// keeps raw pointers to graphics in its list, but a graphic that is disabled or destroyed marks the UI
// changed first, so the list is rebuilt before it is served again. Main thread only.

#include <engine/core/application.h>
#include <engine/core/scene.h>
#include <engine/math.h>
#include <engine/ui/pointer_events.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::ui {

class Canvas;
class EventSystem;
class Graphic;

// One graphic as the renderer draws it and the hit test sees it.
struct UiElement {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
    std::array<Vector3, 4>
        corners{};   // world = screen pixels: bottom-left, top-left, top-right, bottom-right
    Rect localRect;  // the graphic's rectangle in its own space
    Color color;     // colour x tint, alpha x groups
    int sortingOrder = 0;
    int depth = 0;             // position in draw order
    bool raycastable = false;  // raycast target, groups block raycasts, on the hit-test layer
    bool interactable = true;  // groups allow interaction
    // Screen point to the graphic's own space (inverse of the projected 2D part of its matrix).
    float inv[4] = {0, 0, 0, 0};
    Vector2 origin{};
    bool invertible = false;

    bool Contains(Vector2 screenPoint) const;
};

class UiSystem {
  public:
    // The system of a scene manager's world, created on first use.
    static std::shared_ptr<UiSystem> Of(SceneManager& scenes);

    explicit UiSystem(SceneManager& scenes);
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    SceneManager& Scenes() const { return *scenes_; }

    // Screen the root canvases cover (pixels). 1080 x 1920 until set.
    void SetScreenSize(Vector2 size);
    Vector2 ScreenSize() const { return screenSize_; }
    // Only objects on this layer are hit ("UI" by default; empty: every layer).
    void SetHitLayer(std::string layer);
    const std::string& HitLayer() const { return hitLayer_; }

    // Lays out the root canvases and rebuilds the list when something changed.
    void Refresh();
    // Rebuilds now, whatever changed (a renderer calls this right before drawing).
    void ForceRefresh();

    // Every drawn or hit graphic, back to front (refreshed first).
    std::span<const UiElement> Elements();

    // Every raycastable graphic under the screen point, front to back: higher canvas sorting order
    // first, then later in the hierarchy first. `out` is cleared first and keeps its capacity.
    void RaycastAll(Vector2 screenPosition, std::vector<RaycastResult>& out);
    std::vector<RaycastResult> RaycastAll(Vector2 screenPosition);

    std::size_t CanvasCount() const { return canvases_.size(); }
    // The most recently created event system of this world that still lives, or null.
    EventSystem* CurrentEventSystem() const { return eventSystems_.empty() ? nullptr : eventSystems_.back(); }

  private:
    friend class Canvas;
    friend class EventSystem;
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);
    void Rebuild();
    struct Walk;

    SceneManager* scenes_;
    std::vector<Canvas*> canvases_;
    // Live event systems in creation order. A list rather than a saved "previous" pointer, so
    // destroying them out of order never revives a dead one.
    std::vector<EventSystem*> eventSystems_;
    std::vector<Canvas*> roots_;
    std::vector<UiElement> elements_;
    Vector2 screenSize_{1080.0f, 1920.0f};
    std::string hitLayer_ = "UI";
    std::uint64_t builtVersion_ = 0;
};

// A new active object with a RectTransform on the "UI" layer, a root of `scene` or a child of `parent`.
GameObject& CreateUiObject(Scene& scene, std::string name, Transform* parent = nullptr);
// Same, under a parent that is already in a scene.
GameObject& CreateUiObject(std::string name, Transform& parent);
// Same, its rectangle spanning the parent's from anchorMin to anchorMax (fractions), grown by sizeDelta
// pixels, pivot-centred on that span.
GameObject& CreateUiObject(std::string name, Transform& parent, Vector2 anchorMin, Vector2 anchorMax,
                           Vector2 sizeDelta = {0, 0});

}  // namespace engine::ui
