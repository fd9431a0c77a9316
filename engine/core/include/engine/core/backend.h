#pragma once
// The one interface every platform backend implements (headless for tests and CI, desktop with a window
// later): clock and frame pacing, input and application events, presenting a frame, screen and device
// description, URL opening, network reachability, the wall clock and the audio mixer. Only platform/ knows
// about windows; the engine talks to this.
//
// Ownership: the backend must outlive the Player that drives it.

#include <engine/core/application.h>
#include <engine/core/audio.h>
#include <engine/core/input.h>

#include <chrono>
#include <string_view>

namespace engine {

class Player;

// What a backend reports while polling; the Player implements it.
class BackendEvents {
  public:
    virtual void OnFocusChanged(bool hasFocus) = 0;
    virtual void OnPauseChanged(bool paused) = 0;
    virtual void OnQuitRequested() = 0;

  protected:
    ~BackendEvents() = default;
};

class Backend {
  public:
    virtual ~Backend() = default;

    virtual RuntimePlatform Platform() const = 0;
    // Seconds on the backend's clock (monotonic; virtual in headless).
    virtual double Now() const = 0;
    // Start of a frame: waits for (desktop) or moves the clock to (headless) the next frame.
    virtual void BeginFrame(int targetFrameRate) = 0;
    // Fills this frame's input (between input.BeginFrame() and input.EndFrame(), which the Player calls)
    // and reports focus, pause and quit changes. The Player applies its scripted InputQueue right after.
    virtual void PollEvents(Input& input, BackendEvents& events) = 0;
    // Draws the frame (the desktop backend) or records that one was presented (headless).
    virtual void Present(Player& player) = 0;
    virtual const ScreenInfo& Screen() const = 0;
    virtual const DeviceInfo& Device() const = 0;
    virtual void OpenURL(std::string_view url) = 0;
    // Whether the device has a network (not whether a given server answers).
    virtual NetworkReachability InternetReachability() const = 0;
    // Wall clock: UTC now, and the local zone's offset from UTC in seconds at that moment. Unlike Now(),
    // it may jump (the user sets the clock; headless tests move it by days).
    virtual std::chrono::system_clock::time_point UtcNow() const = 0;
    virtual int UtcOffsetSeconds() const = 0;

    // What the game plays. A backend with a sound device drains it; one without leaves it silent, with
    // the same record of what was played.
    AudioMixer& Audio() { return audio_; }

  private:
    AudioMixer audio_;
};

}  // namespace engine
