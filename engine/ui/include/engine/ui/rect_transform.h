#pragma once
// RectTransform: the Transform of UI objects. Besides the placement it has a rectangle laid out inside
// its parent's rectangle by anchors, pivot, anchored position and size delta (see rect_layout.h).
//
// The local position stays the truth for where the pivot is, so moving a UI object through the
// Transform API (SetPosition, tweens, re-parenting) and reading AnchoredPosition() agree. Changing a
// rectangle's size, anchors or pivot re-places the children so that each keeps its anchored position,
// the way a layout follows its parent when the screen or a panel resizes.
//
// Units: pixels of the canvas. Under a screen-space canvas the world space is the screen in pixels
// (origin bottom-left, y up), so world corners are screen positions.
//
// Ownership: like every Transform, owned by its GameObject. Create UI objects with
// Scene::CreateGameObject<RectTransform>() or ui::CreateUiObject(). The canvas, group and graphic links
// are set by those components while they are enabled and are only read by the UI system.

#include <engine/core/transform.h>
#include <engine/math.h>
#include <engine/ui/rect_layout.h>

#include <array>
#include <cstdint>

namespace engine::ui {

class Canvas;
class CanvasGroup;
class Graphic;
class UiSystem;

class RectTransform : public Transform {
  public:
    RectTransform();

    Vector2 AnchorMin() const { return layout_.anchorMin; }
    void SetAnchorMin(Vector2 anchor);
    Vector2 AnchorMax() const { return layout_.anchorMax; }
    void SetAnchorMax(Vector2 anchor);
    void SetAnchors(Vector2 anchorMin, Vector2 anchorMax);
    Vector2 Pivot() const { return layout_.pivot; }
    void SetPivot(Vector2 pivot);
    // The pivot's offset from the anchors' reference point (derived from the local position).
    Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(Vector2 position);
    Vector2 SizeDelta() const { return layout_.sizeDelta; }
    void SetSizeDelta(Vector2 sizeDelta);
    // Sets sizeDelta so that the rectangle gets this size with the current anchors.
    void SetSize(Vector2 size);

    // The layout with the anchored position filled in.
    RectLayout Layout() const;

    // The rectangle in its own space (the pivot at the origin).
    Rect GetRect() const;
    Vector2 Size() const;
    // The parent's rectangle in the parent's space; empty at (0, 0) when the parent is no RectTransform.
    Rect ParentRect() const;
    RectTransform* ParentRectTransform() const;

    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetWorldCorners() const;
    // Axis-aligned bounds of the world corners in x, y: screen pixels under a screen-space canvas.
    Rect ScreenRect() const;
    // True when the screen point falls inside the (possibly rotated or scaled) rectangle.
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    // The nearest enabled canvas on this object or an ancestor, or null.
    Canvas* GetCanvas() const;

    // What the UI system found on this object (null when absent or disabled).
    Graphic* GetGraphic() const { return graphic_; }
    CanvasGroup* GetCanvasGroup() const { return group_; }
    Canvas* OwnCanvas() const { return canvas_; }

  protected:
    void OnTransformParentChanged() override;
    void OnTransformChildrenChanged() override;

  private:
    friend class Canvas;
    friend class CanvasGroup;
    friend class Graphic;
    friend class UiSystem;

    // Applies a new layout keeping this rectangle's anchored position and the children's.
    void ChangeLayout(const RectLayout& next);
    // Re-places the children after this rectangle changed from `before` to `after` (own space).
    void RelayoutChildren(const Rect& before, const Rect& after);

    RectLayout layout_;  // anchoredPosition unused: derived from the local position
    Graphic* graphic_ = nullptr;
    CanvasGroup* group_ = nullptr;
    Canvas* canvas_ = nullptr;
};

// Finds the RectTransform of an object, or null when its Transform is a plain one.
RectTransform* AsRect(Transform& transform);
const RectTransform* AsRect(const Transform& transform);

// Monotonic counter bumped by every change the UI system caches (layout, graphics, groups, canvases).
std::uint64_t UiVersion();
// Bumps it: call after moving UI objects through the plain Transform API when a hit test in the same
// frame must see the move (the UI system refreshes every frame anyway).
void MarkUiDirty();

}  // namespace engine::ui
