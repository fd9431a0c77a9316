#pragma once
// EventSystem: turns the frame's pointer input into UI events. Each frame it reads the touches of the
// core Input (the mouse arrives as touch 0), hit-tests the UI under each pointer and delivers:
//   press    IPointerDownHandler up the hierarchy from the first hit; the object that took it (or, with
//            none, the first click handler) is the press target; the first drag handler gets
//            IInitializePotentialDragHandler;
//   move     once the pointer moved past the drag threshold from where it went down: IBeginDragHandler,
//            then IDragHandler on every frame it moves; a drag taken by an object other than the
//            press target cancels the press (that target gets its pointer up, and no click follows);
//   release  IPointerUpHandler to the press target; IPointerClickHandler when the click handler under
//            the pointer at release is the press target; IEndDragHandler when dragging.
// A press and release within one frame is a click too.
//
// Ownership: one per Player (or per test world). Attach() registers a hook on the Player's Input
// phase (and one on its Render phase that marks the UI for a fresh draw list); the hook is removed when the
// EventSystem is destroyed or the Player stops. Targets are held as WeakRefs, so destroying a pressed object
// mid-gesture is safe. The most recently created live EventSystem of a world is EventSystem::Of(scenes).

#include <engine/core/input.h>
#include <engine/core/object.h>
#include <engine/core/player.h>
#include <engine/signal.h>
#include <engine/ui/pointer_events.h>
#include <engine/ui/ui_system.h>

#include <array>
#include <memory>
#include <vector>

namespace engine::ui {

class EventSystem {
  public:
    // Works on the UI of `scenes`; call Process() each frame, or Attach() to a Player.
    explicit EventSystem(SceneManager& scenes);
    // Works on the player's scenes and processes its input every frame (Input phase).
    explicit EventSystem(Player& player);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // The most recently created live event system of the world of `scenes`, or null.
    static EventSystem* Of(SceneManager& scenes);

    void Attach(Player& player);
    void Detach();

    // One frame of pointer handling from `input` (starts a new UI frame first).
    void Process(const Input& input);

    // Hit test (see UiSystem::RaycastAll): front to back.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPosition);
    void RaycastAll(Vector2 screenPosition, std::vector<RaycastResult>& out);

    // Pixels a pointer must move from its press before a drag begins (10 by default).
    float DragThreshold() const { return dragThreshold_; }
    void SetDragThreshold(float pixels) { dragThreshold_ = pixels < 0.0f ? 0.0f : pixels; }

    // True while some pointer is down over a UI object.
    bool IsPointerOverUi(int pointerId = 0) const;
    // The object the pointer pressed, while it is held (null otherwise).
    GameObject* PressedObject(int pointerId = 0) const;

    UiSystem& System() { return *system_; }

  private:
    struct Pointer {
        bool active = false;  // a touch with this id is down
        int fingerId = 0;
        PointerEventData data;
        WeakRef<GameObject> press;
        WeakRef<GameObject> rawPress;
        WeakRef<GameObject> drag;
        WeakRef<GameObject> overUi;
    };

    Pointer* FindPointer(int fingerId, bool create);
    RaycastResult FirstHit(Vector2 position);
    void Press(Pointer& p, const Touch& touch);
    void Move(Pointer& p, const Touch& touch);
    void Release(Pointer& p, const Touch& touch, bool canceled);

    std::shared_ptr<UiSystem> system_;
    Player* player_ = nullptr;
    ScopedConnection hook_;
    ScopedConnection stopped_;
    std::array<Pointer, Input::kMaxTouches> pointers_{};
    std::vector<RaycastResult> hits_;
    float dragThreshold_ = 10.0f;
};

}  // namespace engine::ui
