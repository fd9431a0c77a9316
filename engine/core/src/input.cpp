/*
 * Collects mouse, key and touch events into per-frame state, and presents mouse button 0 as a
 * touch when no finger is down. A frame runs BeginFrame, then the setters, then EndFrame, after
 * which the state is ready to read. The touch list and the flags marking mouse touches are
 * parallel arrays, valid up to the touch count, and must be changed together.
 */
#include <engine/core/input.h>

namespace engine {

const Touch& Input::GetTouch(std::size_t index) const {
    // An index out of range yields this cancelled touch with finger -1, so callers need no null
    // test.
    static const Touch kNone{-1, {}, {}, TouchPhase::Canceled};
    return index < touchCount_ ? touches_[index] : kNone;
}

void Input::BeginFrame() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < touchCount_; ++i) {
        Touch t = touches_[i];
        // The mouse's touch is rebuilt every frame in EndFrame; ended touches are gone.
        if (mouseTouch_[i] || t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            continue;
        }
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
        // Packs the kept touches to the front in place; out never passes i, so nothing unread is
        // overwritten.
        touches_[out] = t;
        mouseTouch_[out] = false;
        ++out;
    }
    touchCount_ = out;
    down_.fill(false);
    up_.fill(false);
    keyDown_.fill(false);
}

void Input::SetKey(char key, bool down) {
    if (!ValidKey(key)) {
        return;
    }
    const auto k = static_cast<unsigned char>(key);
    // Only a change from up to down counts, so repeated down events while a key is held do not
    // register as new presses.
    if (down && !keyHeld_[k]) {
        keyDown_[k] = true;
    }
    keyHeld_[k] = down;
}

void Input::SetMouseButton(int button, bool down) {
    if (!Valid(button)) {
        return;
    }
    if (down) {
        if (!held_[button]) {
            down_[button] = true;
        }
        held_[button] = true;
    } else {
        // A press and release within one frame leaves both the down and up flags set, so a quick
        // click is not lost.
        if (held_[button]) {
            up_[button] = true;
        }
        held_[button] = false;
    }
}

Touch* Input::FindTouch(int fingerId, bool real) {
    for (std::size_t i = 0; i < touchCount_; ++i) {
        // Finger ids can clash, as the mouse's touch uses id 0, so the kind must match too.
        if (touches_[i].fingerId == fingerId && mouseTouch_[i] != real) {
            return &touches_[i];
        }
    }
    return nullptr;
}

void Input::SetTouch(int fingerId, Vector2 position, TouchPhase phase) {
    if (Touch* t = FindTouch(fingerId, true)) {
        t->deltaPosition = position - t->position;
        t->position = position;
        t->phase = phase;
        return;
    }
    if (touchCount_ >= kMaxTouches) {
        return;
    }
    touches_[touchCount_] = Touch{fingerId, position, {}, phase};
    mouseTouch_[touchCount_] = false;
    ++touchCount_;
}

void Input::EndFrame() {
    const Vector2 delta = mousePosition_ - previousMousePosition_;
    // Updated before the early returns, so the delta spans one frame even after fingers suppressed
    // the mouse.
    previousMousePosition_ = mousePosition_;
    bool realTouch = false;
    for (std::size_t i = 0; i < touchCount_; ++i) {
        realTouch = realTouch || !mouseTouch_[i];
    }
    if (realTouch || touchCount_ >= kMaxTouches) {
        return;
    }
    TouchPhase phase;
    if (down_[0]) {
        phase = TouchPhase::Began;
    } else if (held_[0]) {
        phase = (delta.x != 0.0f || delta.y != 0.0f) ? TouchPhase::Moved : TouchPhase::Stationary;
    } else if (up_[0]) {
        phase = TouchPhase::Ended;
    } else {
        return;
    }
    // Movement that led up to the press is not part of the drag, so a new touch starts with a zero
    // delta.
    touches_[touchCount_] = Touch{0, mousePosition_, down_[0] ? Vector2{} : delta, phase};
    mouseTouch_[touchCount_] = true;
    ++touchCount_;
}

}  // namespace engine
