#pragma once
// InputQueue: scripted input and application events, applied to a frame's Input as if a device had sent
// them. Each Player owns one (Player::ScriptedInput()) and drains it every frame right after the backend
// has reported its own events, whatever the backend: a scripted player or a test drives a window and a
// headless run alike, through the same Input and UI event path as a finger or the mouse.
//
// Events are grouped into frames: those queued before a QueueNextFrame() are applied at the next drain,
// the rest wait for the drains after (a click is press, frame break, release). The mouse acts as touch 0
// (see Input), so a scripted click reaches the UI exactly as a real one does.
//
// Ownership: owns its events; keeps its capacity, so a steady frame allocates nothing. Main thread only.

#include <engine/core/input.h>
#include <engine/math.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class BackendEvents;

class InputQueue {
  public:
    InputQueue();

    void QueueTouch(int fingerId, Vector2 position, TouchPhase phase);
    void QueueMouseMove(Vector2 position);
    void QueueMouseButton(int button, bool down, Vector2 position);
    void QueueKey(char key, bool down);
    void QueueFocus(bool hasFocus);
    void QueuePause(bool paused);
    void QueueQuit();
    // Events queued after this wait for the frame after.
    void QueueNextFrame();

    bool Empty() const { return events_.empty(); }
    // Events (frame breaks included) waiting.
    std::size_t Pending() const { return events_.size(); }
    void Clear() { events_.clear(); }

    // Applies this frame's events (those before the first frame break) to `input` and `events`; call
    // between input.BeginFrame() and input.EndFrame().
    void Drain(Input& input, BackendEvents& events);

  private:
    enum class Kind : std::uint8_t { Touch, MouseMove, MouseButton, Key, Focus, Pause, Quit, FrameBreak };
    struct Event {
        Kind kind;
        int id;  // finger or button
        bool flag;
        Vector2 position;
        TouchPhase phase;
    };

    std::vector<Event> events_;
    std::vector<Event> now_;  // this frame's, moved out first: a handler may queue more
};

}  // namespace engine
