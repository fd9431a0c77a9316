#pragma once
// The desktop window and its OpenGL context.
//
// A GlWindow is an SDL2 window with a GL 3.3 core (or GLES 3.0) context made current on the calling
// thread. With no display (or when asked) it runs on SDL's off-screen video driver, which gives a real GL
// context over EGL with nothing shown; if SDL cannot give a context at all, an EGL surfaceless context is
// tried. Whatever the path, the renderer draws into its own framebuffer object, so pictures are the same.
//
// Ownership: the window owns the SDL window, the GL context and its share of SDL's video subsystem; all
// are released by the destructor. Main thread only; one window per process is what is tested.

#include <platform/desktop/image.h>

#include <memory>
#include <string>

struct SDL_Window;

namespace platform::desktop {

enum class DisplayMode {
    Auto,       // a real window when DISPLAY or WAYLAND_DISPLAY is set, off-screen otherwise
    Window,     // a real window; fails without a display
    Offscreen,  // never shows anything
};

struct WindowOptions {
    std::string title = "Drill Run";
    int width = 540;  // logical size; the drawable may be larger on high-DPI screens
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    DisplayMode mode = DisplayMode::Auto;
    // The window's icon (top row first); none when empty.
    Image icon;
};

enum class ContextKind { SdlWindow, SdlOffscreen, EglSurfaceless };

class GlWindow {
  public:
    // Opens the window and makes its context current. Null on failure, with `error` saying what failed
    // and why (no display, no GL 3.3 / GLES 3.0 driver, ...).
    static std::unique_ptr<GlWindow> Create(const WindowOptions& options, std::string& error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    ContextKind Kind() const { return kind_; }
    bool IsOffscreen() const { return kind_ != ContextKind::SdlWindow; }
    bool IsGles() const { return gles_; }

    // Size in window coordinates (what mouse events use) and in pixels (what GL draws).
    void WindowSize(int& width, int& height) const;
    void DrawableSize(int& width, int& height) const;

    // Shows the back buffer. The surfaceless context has none and does nothing.
    void Swap();
    // Vsync on or off; false when the driver refuses.
    bool SetVsync(bool on);
    bool VsyncOn() const { return vsync_; }
    // Refresh rate of the window's display in Hz (60 when unknown or off-screen).
    int RefreshRate() const;
    void SetTitle(const std::string& title);
    // True once an icon has been handed to the window system.
    bool HasIcon() const { return hasIcon_; }

    // The SDL window, for event routing; null for the surfaceless context.
    SDL_Window* Sdl() const { return window_; }
    // A one-line description of the GL driver ("4.5 (Core Profile) Mesa ... / llvmpipe ...").
    const std::string& DriverInfo() const { return driverInfo_; }

  private:
    GlWindow() = default;
    bool OpenSdl(const WindowOptions& options, bool offscreen, std::string& error);
    bool OpenEgl(const WindowOptions& options, std::string& error);

    ContextKind kind_ = ContextKind::SdlWindow;
    bool gles_ = false;
    bool vsync_ = false;
    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;  // SDL_GLContext
    bool sdlVideo_ = false;
    bool hasIcon_ = false;
    // EGL surfaceless state (void* keeps EGL out of this header).
    void* eglDisplay_ = nullptr;
    void* eglContext_ = nullptr;
    int eglWidth_ = 0;
    int eglHeight_ = 0;
    std::string driverInfo_;
};

// True when the process has a display to open a real window on.
bool HasDisplay();

// The GL driver keeps allocations reachable only from its own data, and SDL unloads the driver when the
// last context goes; a leak checker then reports them as lost. Keeping every library loaded so far mapped
// avoids that. Programs that make and drop GL contexts under a leak checker call it once a context exists.
void KeepLoadedLibrariesMapped();

}  // namespace platform::desktop
