/*
 * Opens an OpenGL context for the desktop program and owns it together with its window. An SDL
 * window, visible or hidden, is tried first, and off-screen requests may fall back to an EGL
 * context with no surface at all. Each opening step stores its handle in a member as soon as it
 * succeeds, so the destructor can release a half-opened object as well as a complete one. The
 * size, swap, vsync and title calls check for an SDL window and have a defined answer without one.
 */
#include <platform/desktop/gl_window.h>

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <engine/log.h>

#include <cstdlib>
#include <string>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// SDL's X11 video driver opens a session-bus connection (input methods, screen saver) and never shuts the
// bus library down, which keeps a buffer no one frees at exit. Not ours to fix; without this, every
// windowed run of a sanitized build would end with a leak report and a failing status.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

namespace platform::desktop {

namespace {

// A variable set to an empty string counts as unset, so DISPLAY="" does not pass for a display.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] != '\0';
}

// glGetString gives null when no context is current, and building a std::string from null is
// undefined, hence the placeholder.
std::string GlString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s != nullptr ? std::string(s) : std::string("?");
}

// Requests a context of one kind; true when SDL created it.
SDL_GLContext TryContext(SDL_Window* window, bool gles) {
    // SDL reads these attributes inside SDL_GL_CreateContext, so they must be set before it. Each
    // call sets all three, so the second attempt inherits nothing from the first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    // Gives ES 3.0 or desktop core 3.3.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    return SDL_GL_CreateContext(window);
}

}  // namespace

bool HasDisplay() {
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

// Returns null with a reason in error on failure. EGL is tried only for off-screen use: a caller
// who was to get a visible window is told why there is none instead of silently getting a hidden
// context.
std::unique_ptr<GlWindow> GlWindow::Create(const WindowOptions& options, std::string& error) {
    // Owned from the start, so every early return runs the destructor on whatever was opened so
    // far.
    std::unique_ptr<GlWindow> w(new GlWindow());
    // Auto goes off-screen only when neither display variable is set. With one set but not
    // answering, Auto fails like Window does.
    bool offscreen =
        options.mode == DisplayMode::Offscreen || (options.mode == DisplayMode::Auto && !HasDisplay());
    if (options.mode == DisplayMode::Window && !HasDisplay()) {
        error = "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are unset)";
        return nullptr;
    }
    std::string sdlError;
    if (w->OpenSdl(options, offscreen, sdlError)) {
        return w;
    }
    if (!offscreen) {
        error = sdlError;
        return nullptr;
    }
    std::string eglError;
    if (w->OpenEgl(options, eglError)) {
        return w;
    }
    // Both reasons are kept, since either route would have been enough.
    error = sdlError + "; " + eglError;
    return nullptr;
}

// Starts SDL video, then makes the window, the icon, the context and the vsync setting, in that
// order. On failure it leaves what it opened in the members for the destructor.
bool GlWindow::OpenSdl(const WindowOptions& options, bool offscreen, std::string& error) {
    // The video driver is chosen at SDL_Init; the automatic fallback to off-screen prints errors, so the
    // choice is made here.
    std::string displays;
    if (offscreen) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    } else {
        // Only the window systems the environment names: left to itself, SDL falls back to its
        // off-screen driver when the display does not answer, which opens a window nobody sees.
        std::string drivers;
        // SDL tries a comma-separated list from left to right, so Wayland is preferred. With both
        // variables set the hint is "wayland,x11", and displays lists both with their values for
        // the error message.
        for (const auto& [variable, driver] :
             {std::pair{"WAYLAND_DISPLAY", "wayland"}, std::pair{"DISPLAY", "x11"}}) {
            if (EnvSet(variable)) {
                drivers += (drivers.empty() ? "" : ",") + std::string(driver);
                displays +=
                    (displays.empty() ? "" : ", ") + std::string(variable) + "=" + std::getenv(variable);
            }
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // Works with SDL_WINDOW_ALLOW_HIGHDPI below: the drawable may then have more pixels than the
    // window has units, which is why the two sizes have separate getters.
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = offscreen ? std::string("cannot start SDL video (offscreen driver): ") + SDL_GetError()
                          : "no window system answers on the display (" + displays +
                                "; SDL: " + SDL_GetError() + ")";
        return false;
    }
    // Recorded right after the start, so the destructor stops SDL video even if the window or
    // context fails.
    sdlVideo_ = true;
    // The framebuffer format is picked when the window is created, so these must come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) {
        flags |= SDL_WINDOW_RESIZABLE;
    }
    if (offscreen) {
        flags |= SDL_WINDOW_HIDDEN;
    }
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (window_ == nullptr) {
        error = std::string("cannot create the window: ") + SDL_GetError();
        return false;
    }
    // SDL is handed a bare pointer and reads width * height pixels of 4 bytes, so the count must
    // match. A 32x32 icon needs 1024 pixels, in rows of 128 bytes.
    if (!options.icon.Empty() &&
        options.icon.pixels.size() ==
            static_cast<std::size_t>(options.icon.width) * static_cast<std::size_t>(options.icon.height)) {
        // SDL copies the pixels, so the surface can wrap the options' image for the call.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<Rgba8*>(options.icon.pixels.data()), options.icon.width, options.icon.height, 32,
            options.icon.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon != nullptr) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
            hasIcon_ = true;
        } else {
            // A missing icon is only logged; the window still opens.
            engine::log::Error(std::string("The window icon was not set: ") + SDL_GetError());
        }
    }
    SDL_GLContext ctx = TryContext(window_, false);
    if (ctx == nullptr) {
        // Copied now because the second attempt overwrites SDL's error text.
        std::string coreError = SDL_GetError();
        ctx = TryContext(window_, true);
        if (ctx == nullptr) {
            error = "no OpenGL 3.3 core context (" + coreError + ") and no OpenGL ES 3.0 context (" +
                    SDL_GetError() + ")";
            return false;
        }
        gles_ = true;
    }
    // Stored before anything else can go wrong, so the destructor deletes it.
    glContext_ = ctx;
    SDL_GL_MakeCurrent(window_, ctx);
    kind_ = offscreen ? ContextKind::SdlOffscreen : ContextKind::SdlWindow;
    // Needs the context to be current, as the swap interval belongs to it. Off-screen there is no
    // display refresh to wait for, so vsync stays off.
    SetVsync(options.vsync && !offscreen);
    driverInfo_ = GlString(GL_VERSION) + " / " + GlString(GL_RENDERER);
    return true;
}

// Makes a desktop OpenGL 3.3 core context without a window system. There is no OpenGL ES attempt
// here, unlike in OpenSdl.
bool GlWindow::OpenEgl(const WindowOptions& options, std::string& error) {
    if (!epoxy_has_egl()) {
        error = "no EGL library for a surfaceless context";
        return false;
    }
    EGLDisplay display = EGL_NO_DISPLAY;
    // Passing EGL_NO_DISPLAY asks for client extensions, which can be queried before any display
    // exists.
    if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY) {
        error = "no surfaceless EGL display";
        return false;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (eglInitialize(display, &major, &minor) == EGL_FALSE) {
        error = "cannot initialise the surfaceless EGL display";
        return false;
    }
    // Set only after eglInitialize succeeded, so the destructor terminates only a display that was
    // started.
    eglDisplay_ = display;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The result is judged by count, which stays 0 if the call fails.
    eglChooseConfig(display, configAttribs, &config, 1, &count);
    // Surfaceless contexts need no config when EGL_KHR_no_config_context is there.
    if (count == 0) {
        config = nullptr;
    }
    // Must precede eglCreateContext: EGL starts out bound to OpenGL ES, and the context is made
    // for the API that is bound.
    if (eglBindAPI(EGL_OPENGL_API) == EGL_FALSE) {
        error = "EGL has no desktop OpenGL API";
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        error = "cannot create a surfaceless OpenGL 3.3 context";
        return false;
    }
    eglContext_ = context;
    // With no surface there is no default framebuffer to draw to, so rendering has to go to
    // framebuffer objects.
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_FALSE) {
        error = "cannot make the surfaceless context current";
        return false;
    }
    kind_ = ContextKind::EglSurfaceless;
    // No window can be asked for its size, so the requested one is kept for WindowSize and
    // DrawableSize.
    eglWidth_ = options.width;
    eglHeight_ = options.height;
    driverInfo_ = GlString(GL_VERSION) + " / " + GlString(GL_RENDERER);
    return true;
}

// Releases in reverse order of creation: the context is unbound and deleted while its window
// exists, and the window goes before SDL video stops. Each part is checked on its own because
// opening may have stopped anywhere.
GlWindow::~GlWindow() {
    if (glContext_ != nullptr) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    if (sdlVideo_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (eglDisplay_ != nullptr) {
        eglMakeCurrent(eglDisplay_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (eglContext_ != nullptr) {
            eglDestroyContext(eglDisplay_, eglContext_);
        }
        eglTerminate(eglDisplay_);
    }
}

// Size in window units, which is what SDL reports for the window.
void GlWindow::WindowSize(int& width, int& height) const {
    if (window_ != nullptr) {
        SDL_GetWindowSize(window_, &width, &height);
    } else {
        width = eglWidth_;
        height = eglHeight_;
    }
}

// Size in pixels, the one to use for the viewport. On a display scaled to 200% a 1280x720 window
// can have a 2560x1440 drawable.
void GlWindow::DrawableSize(int& width, int& height) const {
    if (window_ != nullptr) {
        SDL_GL_GetDrawableSize(window_, &width, &height);
    } else {
        width = eglWidth_;
        height = eglHeight_;
    }
}

void GlWindow::Swap() {
    if (window_ != nullptr) {
        SDL_GL_SwapWindow(window_);
    }
}

// When turning vsync on, the result says whether it is on; when turning it off, whether the driver
// accepted the request. Without a window nothing changes and the result is false.
bool GlWindow::SetVsync(bool on) {
    if (window_ == nullptr) {
        return false;
    }
    if (!on) {
        vsync_ = false;
        return SDL_GL_SetSwapInterval(0) == 0;
    }
    // Adaptive vsync first, plain vsync when the driver has none.
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync_) {
        engine::log::Info(std::string("vsync unavailable: ") + SDL_GetError());
    }
    return vsync_;
}

// Falls back to 60 when there is no visible window, the query fails, or SDL reports 0 for an
// unknown rate, so callers can divide by the result.
int GlWindow::RefreshRate() const {
    SDL_DisplayMode mode{};
    if (window_ == nullptr || IsOffscreen() || SDL_GetWindowDisplayMode(window_, &mode) != 0 ||
        mode.refresh_rate <= 0) {
        return 60;
    }
    return mode.refresh_rate;
}

void GlWindow::SetTitle(const std::string& title) {
    if (window_ != nullptr) {
        SDL_SetWindowTitle(window_, title.c_str());
    }
}

}  // namespace platform::desktop
