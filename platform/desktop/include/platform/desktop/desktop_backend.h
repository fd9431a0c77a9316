#pragma once
// The desktop backend: the engine's Backend on an SDL2 window with OpenGL. Real clock and frame pacing
// to the target frame rate (plus vsync), mouse and touch events into the engine's input (the mouse acts
// as the first touch), window focus into application focus and minimising into pause, the window's quit
// into the player's quit, and the frame drawn by the SceneRenderer. F3 toggles the debug line.
//
// Without a display (or with DisplayMode::Offscreen) it renders off-screen with the same pictures, so
// screenshots and tests work anywhere a GL driver does.
//
// Ownership: owns the window, the GL context, the renderers and the event state; must outlive the Player
// it drives (the engine's rule for backends). Main thread only.

#include <engine/core/backend.h>
#include <platform/desktop/audio_output.h>
#include <platform/desktop/gl_blit.h>
#include <platform/desktop/gl_renderer.h>
#include <platform/desktop/gl_window.h>
#include <platform/desktop/image.h>
#include <platform/desktop/scene_renderer.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace platform::desktop {

// A layer drawn over each frame that may take input before the engine does (a full-screen ad, a debug
// panel). Draw runs after the scenes, into the same frame, so screenshots show it.
class Overlay {
  public:
    virtual ~Overlay() = default;
    // True when the event is taken and the engine must not see it.
    virtual bool HandleEvent(const SDL_Event& event) = 0;
    virtual void Draw(int width, int height) = 0;
};

struct DesktopOptions {
    WindowOptions window;
    bool debugLine = false;
    // Play the mixer through a sound device when the backend has a real window (never off-screen).
    bool audio = true;
    // Anti-aliasing: 0 off, 1 the edge filter over the 3D picture, 2 and more multisampling with that
    // many samples per pixel.
    int antialiasSamples = 0;
    // Shader combinations built (and run once over no pixel) right after the first frame is shown, so
    // the splash or loading screen covers the wait instead of the first frames that draw them.
    std::vector<MeshVariant> warmUp;
};

class DesktopBackend final : public engine::Backend {
  public:
    // Opens the window (or the off-screen context) and the renderer. Null with `error` saying what failed.
    static std::unique_ptr<DesktopBackend> Create(const DesktopOptions& options, std::string& error);
    ~DesktopBackend() override;
    DesktopBackend(const DesktopBackend&) = delete;
    DesktopBackend& operator=(const DesktopBackend&) = delete;

    GlWindow& Window() { return *window_; }
    GlRenderer& Renderer() { return *renderer_; }
    SceneRenderer& Scenes() { return *sceneRenderer_; }
    bool IsOffscreen() const { return window_->IsOffscreen(); }

    // Writes the last presented frame as a PNG. False (with `error`) before the first frame or when the
    // file cannot be written.
    bool SaveScreenshot(const std::string& path, std::string& error);
    const FrameStats& LastFrameStats() const { return renderer_->LastFrameStats(); }
    // Milliseconds Present spent drawing the last frame (CPU side, including the driver's work for
    // software GL).
    double LastRenderMs() const { return lastRenderMs_; }
    std::uint64_t PresentedFrames() const { return presentedFrames_; }
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }
    // Whether the mixer plays through a sound device.
    bool HasSoundDevice() const { return audioOutput_ != nullptr; }

    // engine::Backend
    engine::RuntimePlatform Platform() const override { return engine::RuntimePlatform::LinuxDesktop; }
    double Now() const override;
    void BeginFrame(int targetFrameRate) override;
    void PollEvents(engine::Input& input, engine::BackendEvents& events) override;
    void Present(engine::Player& player) override;
    const engine::ScreenInfo& Screen() const override { return screen_; }
    const engine::DeviceInfo& Device() const override { return device_; }
    // Opens http, https and mailto URLs with the desktop's opener (xdg-open, started directly with the URL
    // as its one argument: no shell sees it); other schemes are refused with an error. Off-screen runs only
    // record the URL.
    void OpenURL(std::string_view url) override;
    // The network is reachable when an interface other than loopback is up with an address, unless forced
    // off.
    engine::NetworkReachability InternetReachability() const override;
    void SetForcedOffline(bool offline) { forcedOffline_ = offline; }
    // The overlay must outlive its use; null removes it.
    void SetOverlay(Overlay* overlay) { overlay_ = overlay; }
    std::chrono::system_clock::time_point UtcNow() const override;
    int UtcOffsetSeconds() const override;
    // Starts the wall clock at `utc` (it runs on in real time); for trying day-based rules by hand.
    void SetUtcStart(std::chrono::system_clock::time_point utc) {
        wallShift_ = utc - std::chrono::system_clock::now();
    }

  private:
    DesktopBackend() = default;
    void UpdateScreen();
    // Window coordinates (top-left origin) to screen pixels (bottom-left origin).
    engine::Vector2 ToScreen(float windowX, float windowY) const;
    int FingerSlot(std::int64_t sdlFinger, bool create);

    bool forcedOffline_ = false;
    Overlay* overlay_ = nullptr;
    std::chrono::system_clock::duration wallShift_{};
    std::unique_ptr<GlWindow> window_;
    std::unique_ptr<AudioOutput> audioOutput_;
    std::unique_ptr<GlRenderer> renderer_;
    std::unique_ptr<SceneRenderer> sceneRenderer_;
    std::unique_ptr<GlBlitter> blitter_;
    engine::ScreenInfo screen_;
    engine::DeviceInfo device_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point nextFrame_;
    bool minimized_ = false;
    std::array<std::int64_t, engine::Input::kMaxTouches> fingers_{};  // SDL finger id per slot
    std::array<bool, engine::Input::kMaxTouches> fingerUsed_{};
    std::array<engine::Vector2, engine::Input::kMaxTouches> fingerPos_{};
    std::uint64_t presentedFrames_ = 0;
    std::vector<MeshVariant> warmUp_;
    bool warmedUp_ = false;
    double lastRenderMs_ = 0.0;
    std::vector<std::string> openedUrls_;
};

}  // namespace platform::desktop
