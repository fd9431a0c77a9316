#pragma once
// Pointer events the EventSystem delivers, and the handler interfaces components implement to get
// them. A component receives an event when it implements the interface, is enabled on an active
// object, and its object is the first one, going up from the hit object, that has such a handler.

#include <engine/core/game_object.h>
#include <engine/math.h>

#include <cstdint>

namespace engine::ui {

class Graphic;

// One hit of a hit test. Pointers are valid until the end of the frame.
struct RaycastResult {
    GameObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    int sortingOrder = 0;  // the canvas order the graphic draws with
    int depth = 0;         // draw order across all canvases (higher is drawn later, in front)
    Vector2 screenPosition{};

    bool IsValid() const { return gameObject != nullptr; }
};

// The state of one pointer (a touch; the mouse is touch 0) as a handler sees it.
struct PointerEventData {
    int pointerId = 0;
    Vector2 position{};       // screen pixels, origin bottom-left
    Vector2 delta{};          // movement since the last frame
    Vector2 pressPosition{};  // where the pointer went down
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    GameObject* pointerPress = nullptr;     // object that took the press (gets up and click)
    GameObject* rawPointerPress = nullptr;  // object hit at the press
    GameObject* pointerDrag = nullptr;      // object that takes drag events
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    bool IsPointerMoving() const { return delta.x != 0.0f || delta.y != 0.0f; }
};

class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
// Down and up on the same object, with no drag taken by another object in between.
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
// Sent at the press to the object that will take drags; it may clear useDragThreshold.
class IInitializePotentialDragHandler {
  public:
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
class IBeginDragHandler {
  public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
class IEndDragHandler {
  public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};

// The first object from `object` up through its ancestors with an enabled component implementing H.
template <typename H>
GameObject* GetEventHandler(GameObject* object) {
    for (GameObject* o = object; o != nullptr; o = o->Parent()) {
        for (std::size_t i = 0; i < o->ComponentCount(); ++i) {
            Component& c = o->ComponentAt(i);
            if (dynamic_cast<H*>(&c) != nullptr && c.IsActiveAndEnabled()) {
                return o;
            }
        }
    }
    return nullptr;
}

// Calls `fn(handler)` on every enabled component of `object` implementing H; true when there was one.
template <typename H, typename Fn>
bool ExecuteOn(GameObject* object, Fn&& fn) {
    if (object == nullptr || !object->IsAlive()) {
        return false;
    }
    bool any = false;
    // Index loop: a handler may add components to its own object.
    for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
        Component& c = object->ComponentAt(i);
        if (auto* h = dynamic_cast<H*>(&c); h != nullptr && c.IsActiveAndEnabled()) {
            any = true;
            fn(*h);
        }
    }
    return any;
}

}  // namespace engine::ui
