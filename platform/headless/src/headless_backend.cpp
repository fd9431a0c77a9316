#include <platform/headless/headless_backend.h>

#include <algorithm>

namespace platform::headless {

using engine::TouchPhase;
using engine::Vector2;

HeadlessBackend::HeadlessBackend(double frameDelta) : frameDelta_(frameDelta < 0.0 ? 0.0 : frameDelta) {
    queue_.reserve(32);
    now_.reserve(32);
}

void HeadlessBackend::QueueTouch(int fingerId, Vector2 position, TouchPhase phase) {
    queue_.push_back({Kind::Touch, fingerId, false, position, phase});
}
void HeadlessBackend::QueueMouseMove(Vector2 position) {
    queue_.push_back({Kind::MouseMove, 0, false, position, TouchPhase::Began});
}
void HeadlessBackend::QueueMouseButton(int button, bool down, Vector2 position) {
    queue_.push_back({Kind::MouseButton, button, down, position, TouchPhase::Began});
}
void HeadlessBackend::QueueFocus(bool hasFocus) {
    queue_.push_back({Kind::Focus, 0, hasFocus, {}, TouchPhase::Began});
}
void HeadlessBackend::QueuePause(bool paused) {
    queue_.push_back({Kind::Pause, 0, paused, {}, TouchPhase::Began});
}
void HeadlessBackend::QueueQuit() {
    queue_.push_back({Kind::Quit, 0, false, {}, TouchPhase::Began});
}
void HeadlessBackend::QueueNextFrame() {
    queue_.push_back({Kind::FrameBreak, 0, false, {}, TouchPhase::Began});
}

void HeadlessBackend::BeginFrame(int /*targetFrameRate*/) {
    clock_ += frameDelta_;
}

void HeadlessBackend::PollEvents(engine::Input& input, engine::BackendEvents& events) {
    if (queue_.empty()) {
        return;
    }
    // This frame's events are those before the first frame break; the rest wait.
    auto cut = std::find_if(queue_.begin(), queue_.end(),
                            [](const Scripted& s) { return s.kind == Kind::FrameBreak; });
    now_.assign(queue_.begin(), cut);
    queue_.erase(queue_.begin(), cut == queue_.end() ? cut : cut + 1);
    for (const Scripted& s : now_) {
        switch (s.kind) {
            case Kind::Touch:
                input.SetTouch(s.id, s.position, s.phase);
                break;
            case Kind::MouseMove:
                input.SetMousePosition(s.position);
                break;
            case Kind::MouseButton:
                input.SetMousePosition(s.position);
                input.SetMouseButton(s.id, s.flag);
                break;
            case Kind::Focus:
                events.OnFocusChanged(s.flag);
                break;
            case Kind::Pause:
                events.OnPauseChanged(s.flag);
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

void HeadlessBackend::Present(engine::Player& /*player*/) {
    ++presentedFrames_;
}

void HeadlessBackend::OpenURL(std::string_view url) {
    openedUrls_.emplace_back(url);
}

namespace {
// 2026-01-01T00:00:00Z: a fixed start keeps headless runs reproducible.
constexpr std::chrono::system_clock::time_point kWallStart{std::chrono::seconds(1767225600)};

std::chrono::system_clock::duration VirtualElapsed(double seconds) {
    return std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(seconds));
}
}  // namespace

std::chrono::system_clock::time_point HeadlessBackend::UtcNow() const {
    return kWallStart + wallShift_ + VirtualElapsed(clock_);
}

void HeadlessBackend::SetUtcNow(std::chrono::system_clock::time_point utc) {
    wallShift_ = utc - kWallStart - VirtualElapsed(clock_);
}

}  // namespace platform::headless
