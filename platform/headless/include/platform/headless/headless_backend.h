#pragma once
// Headless backend: no window, a virtual clock, scripted input and application events. What tests, CI
// and simulations run on.
//
// Supports: virtual clock advanced by a chosen delta per frame (BeginFrame), queued touches, mouse
// moves and buttons applied at the next frame's poll, queued focus/pause/quit changes, settable screen
// and device descriptions, a record of opened URLs and of presented frames, switchable reachability
// (online by default), and a wall clock that runs with the virtual clock from a settable start (by default
// 2026-01-01T00:00:00Z, UTC offset 0) and can be set or jumped. Target frame rate is ignored: a frame takes
// exactly the chosen delta of virtual time.
//
// Ownership: owns its queues; must outlive the Player it drives. Main thread only.

#include <engine/core/backend.h>
#include <engine/core/input_queue.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::headless {

class HeadlessBackend final : public engine::Backend {
  public:
    explicit HeadlessBackend(double frameDelta = 1.0 / 60.0);

    // Virtual seconds each frame advances the clock by (negative values count as 0).
    void SetFrameDelta(double seconds) { frameDelta_ = seconds < 0.0 ? 0.0 : seconds; }
    double FrameDelta() const { return frameDelta_; }
    // Moves the clock without a frame (time passing while the app is in the background, say).
    void AdvanceClock(double seconds) { clock_ += seconds < 0.0 ? 0.0 : seconds; }

    // ---- scripted input, applied at the next frame ----
    // The backend's own events, drained at its poll (before the Player's scripted input): what a device
    // would send. Same format as engine::InputQueue, which it is.
    void QueueTouch(int fingerId, engine::Vector2 position, engine::TouchPhase phase) {
        queue_.QueueTouch(fingerId, position, phase);
    }
    void QueueMouseMove(engine::Vector2 position) { queue_.QueueMouseMove(position); }
    void QueueMouseButton(int button, bool down, engine::Vector2 position) {
        queue_.QueueMouseButton(button, down, position);
    }
    void QueueFocus(bool hasFocus) { queue_.QueueFocus(hasFocus); }
    void QueuePause(bool paused) { queue_.QueuePause(paused); }
    void QueueQuit() { queue_.QueueQuit(); }
    // Events queued after this call wait for the frame after (TestWorld::Click: press, break, release).
    void QueueNextFrame() { queue_.QueueNextFrame(); }

    // ---- network and wall clock ----
    void SetReachability(engine::NetworkReachability reachability) { reachability_ = reachability; }
    void SetOnline(bool online) {
        reachability_ = online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                               : engine::NetworkReachability::NotReachable;
    }
    // Sets the wall clock; it then runs on with the virtual clock.
    void SetUtcNow(std::chrono::system_clock::time_point utc);
    // Moves the wall clock alone (a day, a week), leaving the virtual clock and frame timing as they are.
    void AdvanceWallClock(std::chrono::system_clock::duration by) { wallShift_ += by; }
    void SetUtcOffsetSeconds(int seconds) { utcOffsetSeconds_ = seconds; }

    // ---- descriptions ----
    void SetScreen(const engine::ScreenInfo& screen) { screen_ = screen; }
    void SetDevice(const engine::DeviceInfo& device) { device_ = device; }
    void SetPlatform(engine::RuntimePlatform platform) { platform_ = platform; }

    // ---- records ----
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
    std::uint64_t PresentedFrames() const { return presentedFrames_; }

    // engine::Backend
    engine::RuntimePlatform Platform() const override { return platform_; }
    double Now() const override { return clock_; }
    void BeginFrame(int targetFrameRate) override;
    void PollEvents(engine::Input& input, engine::BackendEvents& events) override;
    void Present(engine::Player& player) override;
    const engine::ScreenInfo& Screen() const override { return screen_; }
    const engine::DeviceInfo& Device() const override { return device_; }
    void OpenURL(std::string_view url) override;
    engine::NetworkReachability InternetReachability() const override { return reachability_; }
    std::chrono::system_clock::time_point UtcNow() const override;
    int UtcOffsetSeconds() const override { return utcOffsetSeconds_; }

  private:
    double frameDelta_;
    double clock_ = 0.0;
    engine::RuntimePlatform platform_ = engine::RuntimePlatform::Headless;
    engine::ScreenInfo screen_;
    engine::DeviceInfo device_;
    engine::InputQueue queue_;
    std::vector<std::string> openedUrls_;
    engine::NetworkReachability reachability_ = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    std::chrono::system_clock::duration wallShift_{};
    int utcOffsetSeconds_ = 0;
    std::uint64_t presentedFrames_ = 0;
};

}  // namespace platform::headless
