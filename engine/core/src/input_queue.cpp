/*
 * Records scripted input as one ordered list of tagged events and replays it into the frame's
 * Input and BackendEvents. The Queue methods only append; nothing is delivered until Drain, which
 * takes the events up to the next frame break and leaves the rest for later calls, so a whole
 * session can be queued up front and play out frame by frame.
 */
#include <engine/core/backend.h>
#include <engine/core/input_queue.h>

#include <algorithm>

namespace engine {

InputQueue::InputQueue() {
    events_.reserve(32);
    now_.reserve(32);
}

void InputQueue::QueueTouch(int fingerId, Vector2 position, TouchPhase phase) {
    events_.push_back({Kind::Touch, fingerId, false, position, phase});
}
void InputQueue::QueueMouseMove(Vector2 position) {
    events_.push_back({Kind::MouseMove, 0, false, position, TouchPhase::Began});
}
void InputQueue::QueueMouseButton(int button, bool down, Vector2 position) {
    events_.push_back({Kind::MouseButton, button, down, position, TouchPhase::Began});
}
void InputQueue::QueueKey(char key, bool down) {
    events_.push_back({Kind::Key, static_cast<int>(key), down, {}, TouchPhase::Began});
}

void InputQueue::QueueFocus(bool hasFocus) {
    events_.push_back({Kind::Focus, 0, hasFocus, {}, TouchPhase::Began});
}
void InputQueue::QueuePause(bool paused) {
    events_.push_back({Kind::Pause, 0, paused, {}, TouchPhase::Began});
}
void InputQueue::QueueQuit() {
    events_.push_back({Kind::Quit, 0, false, {}, TouchPhase::Began});
}
void InputQueue::QueueNextFrame() {
    events_.push_back({Kind::FrameBreak, 0, false, {}, TouchPhase::Began});
}

void InputQueue::Drain(Input& input, BackendEvents& events) {
    if (events_.empty()) {
        return;
    }
    auto cut = std::find_if(events_.begin(), events_.end(),
                            [](const Event& e) { return e.kind == Kind::FrameBreak; });
    // The batch leaves events_ before any handler runs, so an event queued from a handler waits
    // for a later Drain and cannot disturb the loop below.
    now_.assign(events_.begin(), cut);
    // The break is erased with its batch: with A, break, B queued, this call delivers A and the
    // next one B. Two breaks in a row give one empty call.
    events_.erase(events_.begin(), cut == events_.end() ? cut : cut + 1);
    for (const Event& e : now_) {
        switch (e.kind) {
            case Kind::Touch:
                input.SetTouch(e.id, e.position, e.phase);
                break;
            case Kind::MouseMove:
                input.SetMousePosition(e.position);
                break;
            case Kind::MouseButton:
                input.SetMousePosition(e.position);
                input.SetMouseButton(e.id, e.flag);
                break;
            case Kind::Key:
                input.SetKey(static_cast<char>(e.id), e.flag);
                break;
            case Kind::Focus:
                events.OnFocusChanged(e.flag);
                break;
            case Kind::Pause:
                events.OnPauseChanged(e.flag);
                break;
            case Kind::Quit:
                events.OnQuitRequested();
                break;
            case Kind::FrameBreak:
                break;
        }
    }
    now_.clear();
}

}  // namespace engine
