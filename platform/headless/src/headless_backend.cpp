/*
 * Runs the engine with no window or real time: a virtual clock moves by the frame delta at each
 * BeginFrame, while presented frames and opened URLs are simply recorded. Wall time is computed
 * from that same clock.
 */
#include <platform/headless/headless_backend.h>

#include <algorithm>

namespace platform::headless {

// A negative delta is taken as 0.
HeadlessBackend::HeadlessBackend(double frameDelta) : frameDelta_(frameDelta < 0.0 ? 0.0 : frameDelta) {}

void HeadlessBackend::BeginFrame(int /*targetFrameRate*/) {
    clock_ += frameDelta_;
}

void HeadlessBackend::PollEvents(engine::Input& input, engine::BackendEvents& events) {
    queue_.Drain(input, events);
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
    // Stores an offset, not the time itself, so UtcNow keeps advancing with later frames. Setting
    // start + 60 s when 5 s have elapsed stores 55 s.
    wallShift_ = utc - kWallStart - VirtualElapsed(clock_);
}

}  // namespace platform::headless
