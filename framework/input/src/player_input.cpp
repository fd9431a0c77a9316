/*
 * Turns touches, or mouse button 0 in the editor variant, into drag, hold and finished events that
 * listeners receive through the signals of BasePlayerInput. Each Tick compares the pointer with
 * the position and time stored by earlier ticks, so both variants carry state from one call to the
 * next. The touch variant follows one finger by its id for drags and holds, while any lifted
 * finger raises the finished event. Drag offsets are fractions of the screen size, which keeps one
 * threshold usable across resolutions.
 */
#include <fw/input/player_input.h>

#include <engine/core/player.h>
#include <engine/log.h>

#include <string>

namespace fw::input {

using engine::TouchPhase;
using engine::Vector2;

// Listeners connect with their own address as owner, so Unsubscribe finds exactly their handlers.
void BasePlayerInput::Subscribe(IInputListener& listener) {
    // The casts pick the single-interface overloads; without them this call would resolve to
    // itself and recurse without end.
    Subscribe(static_cast<IHoldListener&>(listener));
    Subscribe(static_cast<IDragListener&>(listener));
    Subscribe(static_cast<IInputFinishedListener&>(listener));
}
void BasePlayerInput::Subscribe(IHoldListener& listener) {
    // The handler holds a reference to the listener, so the listener must unsubscribe before it is
    // destroyed.
    holdEvent_.GetSink().ConnectExplicit([&listener](Vector2 p) { listener.OnInputHold(p); }, &listener);
}
void BasePlayerInput::Subscribe(IDragListener& listener) {
    dragEvent_.GetSink().ConnectExplicit([&listener](Vector2 p, Vector2 o) { listener.OnInputDrag(p, o); },
                                         &listener);
}
void BasePlayerInput::Subscribe(IInputFinishedListener& listener) {
    touchEndEvent_.GetSink().ConnectExplicit([&listener] { listener.OnInputFinished(); }, &listener);
}
void BasePlayerInput::Unsubscribe(IInputListener& listener) {
    Unsubscribe(static_cast<IHoldListener&>(listener));
    Unsubscribe(static_cast<IDragListener&>(listener));
    Unsubscribe(static_cast<IInputFinishedListener&>(listener));
}
// Drops the hold handler alone; a listener connected through IInputListener keeps its drag and
// finished handlers until those are removed too.
void BasePlayerInput::Unsubscribe(IHoldListener& listener) {
    holdEvent_.GetSink().DisconnectOwner(&listener);
}
void BasePlayerInput::Unsubscribe(IDragListener& listener) {
    dragEvent_.GetSink().DisconnectOwner(&listener);
}
void BasePlayerInput::Unsubscribe(IInputFinishedListener& listener) {
    touchEndEvent_.GetSink().DisconnectOwner(&listener);
}

Vector2 BasePlayerInput::ScreenSize() const {
    // A zero or negative dimension becomes 1, because Tick divides by both values.
    return {screen_->width > 0 ? static_cast<float>(screen_->width) : 1.0f,
            screen_->height > 0 ? static_cast<float>(screen_->height) : 1.0f};
}

TouchPushPlayerInput::TouchPushPlayerInput(engine::Player& player)
    : TouchPushPlayerInput(player.GetInput(), player.GetTime(), player.Screen()) {}

// Id, position and time change together: a new id with the old finger's position would make the
// next move look like a jump between the two fingers.
void TouchPushPlayerInput::Follow(const engine::Touch& touch) {
    mainTouchId_ = touch.fingerId;
    prevPos_ = touch.position;
    lastMoveTime_ = Now();
}

void TouchPushPlayerInput::Tick() {
    const engine::Input& input = *input_;
    const std::size_t count = input.TouchCount();
    if (count == 0) {
        if (mainTouchId_ >= 0) {
            // The followed finger went without an end phase and nothing else is down.
            engine::log::Error("Cannot find touch by fingerId: " + std::to_string(mainTouchId_));
            // With the id cleared, later ticks without touches return quietly instead of repeating
            // the error and the event.
            mainTouchId_ = -1;
            PushTouchEndEvent();
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const TouchPhase phase = input.GetTouch(i).phase;
        // Looks at every finger, not just the followed one, so two fingers lifted in the same tick
        // raise the event twice.
        if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled) {
            PushTouchEndEvent();
        }
    }
    if (mainTouchId_ < 0) {
        for (std::size_t i = 0; i < count; ++i) {
            const engine::Touch& touch = input.GetTouch(i);
            // Only a touch that begins in this tick is picked up here; a finger already resting on
            // the screen is passed over.
            if (touch.phase == TouchPhase::Began) {
                Follow(touch);
                break;
            }
        }
        if (mainTouchId_ < 0) {
            return;
        }
    }
    const engine::Touch* main = nullptr;
    for (std::size_t i = 0; i < count && main == nullptr; ++i) {
        if (input.GetTouch(i).fingerId == mainTouchId_) {
            main = &input.GetTouch(i);
        }
    }
    if (main == nullptr) {
        engine::log::Error("Cannot find touch by fingerId: " + std::to_string(mainTouchId_));
        mainTouchId_ = -1;
        PushTouchEndEvent();
        // Follow the first finger still down from here on, so its next move already drags.
        for (std::size_t i = 0; i < count; ++i) {
            const engine::Touch& touch = input.GetTouch(i);
            if (touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled) {
                Follow(touch);
                break;
            }
        }
        return;
    }
    const float now = Now();
    switch (main->phase) {
        case TouchPhase::Began:
            prevPos_ = main->position;
            lastMoveTime_ = now;
            break;
        case TouchPhase::Moved: {
            const Vector2 size = ScreenSize();
            const Vector2 delta = main->position - prevPos_;
            const Vector2 offset{delta.x / size.x, delta.y / size.y};
            const float threshold = settings_.MoveThreshold();
            // Squared lengths are compared, which avoids a square root. On a 1000 by 2000 screen a
            // move of (30, 40) gives the offset (0.03, 0.02), squared length 0.0013; a threshold
            // of 0.03 squares to 0.0009, so a drag is pushed.
            if (Vector2::Dot(offset, offset) > threshold * threshold) {
                PushDragEvent(main->position, offset);
            }
            // Updated even below the threshold, so slow small steps do not add up to a drag,
            // though each one restarts the hold delay.
            prevPos_ = main->position;
            lastMoveTime_ = now;
            break;
        }
        case TouchPhase::Stationary:
            // The time is not reset after a hold, so the event repeats on every stationary tick
            // past the delay. With a delay of 0.5 and a last move at 10.0, a tick at 10.4 pushes
            // nothing and one at 10.6 does.
            if (now - lastMoveTime_ > settings_.HoldDelay()) {
                PushHoldEvent(main->position);
            }
            break;
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            // The finished event already went out in the loop over all touches, so only the id is
            // released here.
            mainTouchId_ = -1;
            break;
    }
}

EditorPlayerInput::EditorPlayerInput(engine::Player& player)
    : EditorPlayerInput(player.GetInput(), player.GetTime(), player.Screen()) {}

void EditorPlayerInput::Tick() {
    const engine::Input& input = *input_;
    if (input.GetMouseButton(0)) {
        const Vector2 position = input.MousePosition();
        const float now = Now();
        // On the first tick of a press the stored position becomes the current one, which makes
        // the offset zero instead of the distance from the previous release.
        if (!touchExisted_) {
            prevPos_ = position;
            touchExisted_ = true;
            lastMoveTime_ = now;
        }
        const Vector2 size = ScreenSize();
        const Vector2 delta = position - prevPos_;
        const Vector2 offset{delta.x / size.x, delta.y / size.y};
        if (offset.Magnitude() > settings_.MoveThreshold()) {
            PushDragEvent(position, offset);
            // Only a real drag restarts the hold delay here; jitter below the threshold still lets
            // a hold build up, unlike in the touch variant.
            lastMoveTime_ = now;
        } else if (now - lastMoveTime_ > settings_.HoldDelay()) {
            PushHoldEvent(position);
        }
        prevPos_ = position;
    } else if (touchExisted_) {
        PushTouchEndEvent();
        // Clearing the flag limits the finished event to one per release and makes the next press
        // start afresh.
        touchExisted_ = false;
    }
}

}  // namespace fw::input
