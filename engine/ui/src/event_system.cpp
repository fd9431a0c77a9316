/*
 * Turns the touches of each frame into pointer events on UI objects. While attached to a player,
 * an input-phase hook passes the screen size to the shared UiSystem and runs Process, which drives
 * one slot per finger through Press, Move and Release. A slot keeps its targets as weak
 * references, and the raw pointers in the event data are refreshed from them, because a handler
 * may destroy objects between two events.
 */
#include "engine/ui/event_system.h"

namespace engine::ui {

EventSystem::EventSystem(SceneManager& scenes) : system_(UiSystem::Of(scenes)) {
    hits_.reserve(32);
    system_->eventSystems_.push_back(this);
}

EventSystem::EventSystem(Player& player) : EventSystem(player.Scenes()) {
    Attach(player);
}

EventSystem::~EventSystem() {
    // The frame hook captures this, so it has to go before the object does.
    Detach();
    std::erase(system_->eventSystems_, this);
}

EventSystem* EventSystem::Of(SceneManager& scenes) {
    // Looks the system up with Find rather than UiSystem::Of, so that asking for the current event
    // system does not create a UiSystem.
    if (UiSystem* system = scenes.World().Find<UiSystem>()) {
        return system->CurrentEventSystem();
    }
    return nullptr;
}

void EventSystem::Attach(Player& player) {
    // Dropping the earlier hook first keeps one hook at a time, so input is not processed twice a
    // frame.
    Detach();
    player_ = &player;
    hook_ = player.AddFrameHook(FramePhase::Input, [this] {
        const ScreenInfo& screen = player_->Screen();
        // Set before Process, so that the hit tests below run against root canvases laid out for
        // the current screen.
        system_->SetScreenSize({static_cast<float>(screen.width), static_cast<float>(screen.height)});
        Process(player_->GetInput());
    });
    // A player that stops first is forgotten: no hook runs after it, so none reads player_.
    stopped_ = player.Stopped().Connect([this] {
        player_ = nullptr;
        hook_.Disconnect();
    });
}

void EventSystem::Detach() {
    hook_.Disconnect();
    player_ = nullptr;
    stopped_.Disconnect();
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPosition) {
    return system_->RaycastAll(screenPosition);
}

void EventSystem::RaycastAll(Vector2 screenPosition, std::vector<RaycastResult>& out) {
    system_->RaycastAll(screenPosition, out);
}

// The list is sorted front to back, so its first entry is the topmost hit. It is returned by value
// because hits_ is scratch space that the next call overwrites.
RaycastResult EventSystem::FirstHit(Vector2 position) {
    system_->RaycastAll(position, hits_);
    return hits_.empty() ? RaycastResult{} : hits_.front();
}

// All active slots are searched before a free one is claimed, so a finger never holds two. The
// result is null when the finger is unknown and create is false, or when every slot is taken.
EventSystem::Pointer* EventSystem::FindPointer(int fingerId, bool create) {
    for (Pointer& p : pointers_) {
        if (p.active && p.fingerId == fingerId) {
            return &p;
        }
    }
    if (!create) {
        return nullptr;
    }
    for (Pointer& p : pointers_) {
        if (!p.active) {
            p = Pointer{};
            p.active = true;
            p.fingerId = fingerId;
            return &p;
        }
    }
    return nullptr;
}

bool EventSystem::IsPointerOverUi(int pointerId) const {
    for (const Pointer& p : pointers_) {
        if (p.active && p.fingerId == pointerId) {
            // overUi is set in Press and cleared by Release, so this tells whether the pointer
            // went down on UI, not what it has been dragged over since. It also reads false once
            // the object hit is gone.
            return p.overUi.Get() != nullptr;
        }
    }
    return false;
}

GameObject* EventSystem::PressedObject(int pointerId) const {
    for (const Pointer& p : pointers_) {
        if (p.active && p.fingerId == pointerId) {
            // Null also after a drag by another object has ended the press, although the finger is
            // still down.
            return p.press.Get();
        }
    }
    return nullptr;
}

void EventSystem::Process(const Input& input) {
    // Pointers whose touch is gone this frame (a mouse press and release inside one frame leaves no
    // ended touch) are released where they were last seen.
    for (Pointer& p : pointers_) {
        if (!p.active) {
            continue;
        }
        bool present = false;
        for (std::size_t i = 0; i < input.TouchCount(); ++i) {
            present = present || input.GetTouch(i).fingerId == p.fingerId;
        }
        if (!present) {
            Touch last{p.fingerId, p.data.position, {}, TouchPhase::Ended};
            // Not passed as canceled, so the pressed object can still receive its click.
            Release(p, last, false);
        }
    }
    for (std::size_t i = 0; i < input.TouchCount(); ++i) {
        const Touch& touch = input.GetTouch(i);
        // Only a touch that begins may claim a slot here; in other phases an untracked finger
        // gives null.
        Pointer* p = FindPointer(touch.fingerId, touch.phase == TouchPhase::Began);
        if (touch.phase == TouchPhase::Began) {
            if (p == nullptr) {
                continue;  // more pointers than we track
            }
            if (p->press || p->drag) {
                Release(*p, touch, true);  // a new press on a finger that never ended
                // Release emptied the slot, so it has to be claimed again before Press fills it.
                // The slot just freed makes sure that one is available.
                p = FindPointer(touch.fingerId, true);
            }
            Press(*p, touch);
            // The mouse pressed and released within this frame: a click now.
            if (touch.fingerId == 0 && input.GetMouseButtonUp(0) && !input.GetMouseButton(0)) {
                Touch ended = touch;
                ended.phase = TouchPhase::Ended;
                Release(*p, ended, false);
            }
            continue;
        }
        if (p == nullptr) {
            if (touch.phase == TouchPhase::Ended) {
                // Went down and up between two frames: press and release at once.
                if (Pointer* fresh = FindPointer(touch.fingerId, true)) {
                    Press(*fresh, touch);
                    Release(*fresh, touch, false);
                }
            }
            continue;
        }
        if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
            // The last movement is delivered before the release, so it can still start a drag, and
            // with it end the press, before a click is considered.
            Move(*p, touch);
            Release(*p, touch, touch.phase == TouchPhase::Canceled);
        } else {
            Move(*p, touch);
        }
    }
}

// One hit test yields the press, raw press and drag targets. They are stored in the slot before
// any handler runs, so a handler that asks for PressedObject already sees the new press.
void EventSystem::Press(Pointer& p, const Touch& touch) {
    PointerEventData& d = p.data;
    d = PointerEventData{};
    d.pointerId = touch.fingerId;
    d.position = touch.position;
    d.pressPosition = touch.position;
    d.eligibleForClick = true;
    d.useDragThreshold = true;
    const RaycastResult hit = FirstHit(touch.position);
    d.pointerCurrentRaycast = hit;
    d.pointerPressRaycast = hit;
    p.overUi = hit.gameObject;
    GameObject* target = hit.gameObject;

    GameObject* downHandler = GetEventHandler<IPointerDownHandler>(target);
    GameObject* pressed = downHandler;
    // An object that handles only clicks still becomes the press target; otherwise Release would
    // find nothing to click.
    if (pressed == nullptr) {
        pressed = GetEventHandler<IPointerClickHandler>(target);
    }
    d.pointerPress = pressed;
    d.rawPointerPress = target;
    d.pointerDrag = GetEventHandler<IDragHandler>(target);
    d.clickCount = 1;
    p.press = pressed;
    p.rawPress = target;
    p.drag = d.pointerDrag;
    if (downHandler != nullptr) {
        ExecuteOn<IPointerDownHandler>(downHandler, [&d](IPointerDownHandler& h) { h.OnPointerDown(d); });
    }
    // Read again from the weak reference, since the down handler may have destroyed the drag
    // target. The handler called here can clear useDragThreshold in the event data, and Move then
    // starts the drag at the first movement.
    if (GameObject* drag = p.drag.Get()) {
        d.pointerDrag = drag;
        ExecuteOn<IInitializePotentialDragHandler>(
            drag, [&d](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
    }
}

// Position and delta are updated even without a drag target; drag events need both a living target
// and real movement.
void EventSystem::Move(Pointer& p, const Touch& touch) {
    PointerEventData& d = p.data;
    d.delta = touch.position - d.position;
    d.position = touch.position;
    d.pointerPress = p.press.Get();
    d.rawPointerPress = p.rawPress.Get();
    GameObject* drag = p.drag.Get();
    d.pointerDrag = drag;
    if (drag == nullptr || !d.IsPointerMoving()) {
        return;
    }
    if (!d.dragging) {
        // Measured from where the press began, not from the last frame, so slow movement adds up.
        // From (100, 100) to (103, 104) the distance is 5: a threshold of 10 keeps waiting, a
        // threshold of 5 starts the drag.
        const float moved = Vector2::Distance(d.position, d.pressPosition);
        if (d.useDragThreshold && moved < dragThreshold_) {
            return;
        }
        d.dragging = true;
        ExecuteOn<IBeginDragHandler>(drag, [&d](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    }
    // A drag taken by another object than the pressed one ends the press: no click follows.
    if (GameObject* pressed = p.press.Get(); pressed != nullptr && pressed != drag) {
        ExecuteOn<IPointerUpHandler>(pressed, [&d](IPointerUpHandler& h) { h.OnPointerUp(d); });
        d.eligibleForClick = false;
        // Emptied so that Release does not send this object a second pointer up.
        p.press.Reset();
        p.rawPress.Reset();
        d.pointerPress = nullptr;
        d.rawPointerPress = nullptr;
    }
    // The begin and up handlers may have destroyed the target, so it is read again. The first
    // OnDrag follows OnBeginDrag within the same move.
    if ((drag = p.drag.Get()) != nullptr) {
        ExecuteOn<IDragHandler>(drag, [&d](IDragHandler& h) { h.OnDrag(d); });
    }
}

// Sends up, then click, then end of drag, and frees the slot last. A canceled pointer still gets
// its up and end-drag events, so handlers can undo their pressed or dragging state, but it gets no
// click.
void EventSystem::Release(Pointer& p, const Touch& touch, bool canceled) {
    PointerEventData& d = p.data;
    d.position = touch.position;
    const RaycastResult hit = FirstHit(touch.position);
    d.pointerCurrentRaycast = hit;
    GameObject* pressed = p.press.Get();
    GameObject* drag = p.drag.Get();
    d.pointerPress = pressed;
    d.rawPointerPress = p.rawPress.Get();
    d.pointerDrag = drag;
    if (pressed != nullptr) {
        ExecuteOn<IPointerUpHandler>(pressed, [&d](IPointerUpHandler& h) { h.OnPointerUp(d); });
        GameObject* clickHandler = GetEventHandler<IPointerClickHandler>(hit.gameObject);
        // Up may have destroyed or disabled things: look the press target up again.
        pressed = p.press.Get();
        // A click needs the release point to resolve to the same object that was pressed: sliding
        // off a button before letting go gives an up without a click. A handler can also prevent
        // it by clearing eligibleForClick.
        if (!canceled && pressed != nullptr && pressed == clickHandler && d.eligibleForClick) {
            ExecuteOn<IPointerClickHandler>(pressed, [&d](IPointerClickHandler& h) { h.OnPointerClick(d); });
        }
    }
    // A press that never passed the drag threshold had no begin event, so it gets no end event
    // either.
    if (d.dragging && (drag = p.drag.Get()) != nullptr) {
        ExecuteOn<IEndDragHandler>(drag, [&d](IEndDragHandler& h) { h.OnEndDrag(d); });
    }
    p = Pointer{};
}

}  // namespace engine::ui
