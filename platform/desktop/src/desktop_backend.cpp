/*
 * Connects the engine to a desktop through SDL and OpenGL: it opens the window, paces frames,
 * turns SDL events into engine input, draws the scenes and answers device, network and clock
 * queries. Create builds the parts in dependency order, window first because it brings the GL
 * context, and the destructor takes them down in reverse. In a frame, BeginFrame waits for the
 * schedule, PollEvents drains the queue and Present draws. The screen_ size ties them together:
 * UpdateScreen writes it, and the pointer and touch conversions and the renderer read it. An
 * off-screen run skips sound, the buffer swap and the opening of URLs.
 */
#include <platform/desktop/desktop_backend.h>

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include <engine/core/player.h>
#include <engine/log.h>
#include <engine/ui/rich_text.h>
#include <platform/desktop/font.h>

#include <fstream>
#include <thread>

extern char** environ;

namespace platform::desktop {

namespace {

// Reorders SDL's buttons to the engine's numbering, where right is 1 and middle is 2. Other
// buttons, such as the side ones, give -1, which PollEvents drops while still taking the pointer
// position.
int ButtonIndex(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// Falls back to SDL's platform name when uname fails, so operatingSystem gets a text either way.
engine::DeviceInfo DescribeDevice() {
    engine::DeviceInfo d;
    d.model = "Desktop";
    utsname u{};
    d.operatingSystem =
        uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : std::string(SDL_GetPlatform());
    std::ifstream id("/etc/machine-id");
    std::string machine;
    // Keeps at most 16 characters of the machine id: a 32-character id becomes "desktop-" and its
    // first half, and a shorter one is used whole. Machines without a readable id share the
    // identifier "desktop-0".
    if (id >> machine && !machine.empty()) {
        d.uniqueIdentifier = "desktop-" + machine.substr(0, 16);
    } else {
        d.uniqueIdentifier = "desktop-0";
    }
    return d;
}

}  // namespace

// Returns null with the reason in error when the window, renderer or blitter cannot be made. The
// half-built backend is then destroyed by its unique_ptr, and resetting members that were never
// set does nothing. SDL hints are set before the window exists so that they hold from the first
// event.
std::unique_ptr<DesktopBackend> DesktopBackend::Create(const DesktopOptions& options, std::string& error) {
    // Touches arrive as touches and the mouse as the mouse; the engine's input makes the mouse the first
    // touch itself, so SDL must not synthesise one from the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    std::unique_ptr<DesktopBackend> b(new DesktopBackend());
    b->window_ = GlWindow::Create(options.window, error);
    if (!b->window_) {
        return nullptr;
    }
    b->renderer_ = GlRenderer::Create(b->window_->IsGles(), error);
    if (!b->renderer_) {
        return nullptr;
    }
    b->renderer_->SetDebugLineVisible(options.debugLine);
    b->renderer_->SetMultisample(options.antialiasSamples);
    // The edge filter stands in for multisampling, so it is on only when exactly one sample is
    // asked for.
    b->renderer_->SetEdgeFilter(options.antialiasSamples == 1);
    b->sceneRenderer_ = std::make_unique<SceneRenderer>(*b->renderer_);
    b->warmUp_ = options.warmUp;
    // Material blits draw for real while this backend lives.
    b->blitter_ = GlBlitter::Create(b->window_->IsGles(), error);
    if (!b->blitter_) {
        return nullptr;
    }
    b->blitter_->Install();
    // Rich-text layout (drawing and link hit tests) measures with the font the renderer draws with.
    if (Font* font = b->renderer_->DefaultFont()) {
        engine::ui::SetTextMeasure(
            {[font](std::string_view utf8, float size) { return font->MeasureWidth(utf8, size); },
             [font](float size) { return font->LineHeight(size); },
             [font](float size) { return font->Ascent(size); }});
    }
    b->device_ = DescribeDevice();
    b->start_ = std::chrono::steady_clock::now();
    // The schedule starts at the present moment, so the first BeginFrame finds its slot already
    // due and does not sleep.
    b->nextFrame_ = b->start_;
    // Fills screen_ before the log line below reads the size from it.
    b->UpdateScreen();
    engine::log::Info(std::string("desktop: ") + (b->window_->IsOffscreen() ? "off-screen" : "window") + " " +
                      std::to_string(b->screen_.width) + "x" + std::to_string(b->screen_.height) + ", GL " +
                      b->window_->DriverInfo());
    // Sound is optional: a failure goes into its own string and the log, and Create still succeeds
    // with audioOutput_ null.
    if (options.audio && !b->window_->IsOffscreen()) {
        std::string soundError;
        b->audioOutput_ = AudioOutput::Open(b->Audio(), soundError);
        if (b->audioOutput_) {
            engine::log::Info("desktop: sound through " + b->audioOutput_->DriverName());
        } else {
            engine::log::Info("desktop: playing without sound (" + soundError + ")");
        }
    }
    return b;
}

// Stops audio first, because the output was opened on this backend's mixer and must not pull from
// it during teardown.
DesktopBackend::~DesktopBackend() {
    audioOutput_.reset();  // no more pulls from the mixer
    // GL objects go before the context that owns them.
    blitter_.reset();
    sceneRenderer_.reset();
    renderer_.reset();
    window_.reset();
}

// Seconds since Create on the steady clock, so neither changes to the system time nor wallShift_
// can make it jump.
double DesktopBackend::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// Sleeps until the next slot of a fixed schedule. At 50 frames per second the period is 20 ms:
// waking at 100.1 ms for the slot at 100 sets the next one to 120, not 120.1, so small oversleeps
// do not add up. Reaching the slot at 100 only at 130 is more than a period late, so the next slot
// becomes 150. A target of zero or less means no pacing here.
void DesktopBackend::BeginFrame(int targetFrameRate) {
    // With vsync the swap already paces at the display's rate; sleeping too would halve it.
    if (targetFrameRate <= 0 || (window_->VsyncOn() && targetFrameRate >= window_->RefreshRate())) {
        return;
    }
    using clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / targetFrameRate));
    auto now = clock::now();
    if (nextFrame_ > now) {
        std::this_thread::sleep_until(nextFrame_);
        // Read again after the sleep, so that lateness is judged from the real waking time.
        now = clock::now();
    }
    // A frame that ran late starts the schedule again rather than rushing the next ones.
    nextFrame_ = now - nextFrame_ > period ? now + period : nextFrame_ + period;
}

// Takes the size from the drawable, in pixels, because on a scaled display it differs from the
// window size that mouse events use. At least 1x1 is kept, so code that divides by the size never
// meets zero.
void DesktopBackend::UpdateScreen() {
    int w = 0;
    int h = 0;
    window_->DrawableSize(w, h);
    int ww = 0;
    int wh = 0;
    window_->WindowSize(ww, wh);
    screen_.width = std::max(w, 1);
    screen_.height = std::max(h, 1);
    float ddpi = 0;
    // The conditions run left to right, so SDL is asked for the display's DPI only when there is a
    // visible window to ask about.
    if (window_->Sdl() == nullptr || IsOffscreen() ||
        SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window_->Sdl()), &ddpi, nullptr, nullptr) != 0 ||
        ddpi <= 0) {
        // Without a usable reading, 96 is scaled by pixels per window unit: a drawable 2880 wide
        // in a window 1440 wide gives 192.
        ddpi = 96.0f * (ww > 0 ? static_cast<float>(w) / static_cast<float>(ww) : 1.0f);
    }
    screen_.dpi = ddpi;
    screen_.safeArea =
        engine::Rect(0, 0, static_cast<float>(screen_.width), static_cast<float>(screen_.height));
}

// Scales window units to pixels and flips y, since SDL counts down from the top and the engine up
// from the bottom. With a window of 800x600 and a drawable of 1600x1200, the point (100, 50)
// becomes (200, 1100).
engine::Vector2 DesktopBackend::ToScreen(float windowX, float windowY) const {
    int ww = 0;
    int wh = 0;
    window_->WindowSize(ww, wh);
    const float sx = ww > 0 ? static_cast<float>(screen_.width) / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? static_cast<float>(screen_.height) / static_cast<float>(wh) : 1.0f;
    return {windowX * sx, static_cast<float>(screen_.height) - windowY * sy};
}

// Maps SDL's 64-bit finger ids to small indices that stay fixed while the finger is down. Known
// fingers are looked up first, so a repeated press reuses its slot instead of taking a second one.
// Only a press passes create; a move or lift of an untracked finger gives -1.
int DesktopBackend::FingerSlot(std::int64_t sdlFinger, bool create) {
    for (std::size_t i = 0; i < fingers_.size(); ++i) {
        if (fingerUsed_[i] && fingers_[i] == sdlFinger) {
            return static_cast<int>(i);
        }
    }
    if (!create) {
        return -1;
    }
    for (std::size_t i = 0; i < fingers_.size(); ++i) {
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingers_[i] = sdlFinger;
            return static_cast<int>(i);
        }
    }
    return -1;  // more fingers than the input keeps: ignored
}

void DesktopBackend::PollEvents(engine::Input& input, engine::BackendEvents& events) {
    if (window_->Sdl() == nullptr) {
        return;  // the surfaceless context has no window and no events
    }
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        // The overlay sees an event first and can keep it from the game, except a quit, which must
        // get through whatever the overlay does.
        if (overlay_ != nullptr && e.type != SDL_QUIT && overlay_->HandleEvent(e)) {
            continue;
        }
        switch (e.type) {
            case SDL_QUIT:
                events.OnQuitRequested();
                break;
            case SDL_MOUSEMOTION:
                // Mouse events that SDL derives from a touch are skipped, as the finger cases
                // below already report that touch.
                if (e.motion.which != SDL_TOUCH_MOUSEID) {
                    input.SetMousePosition(
                        ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID) {
                    // The position goes in before the button, so a click lands where it happened
                    // even if no motion event came first.
                    input.SetMousePosition(
                        ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                    if (int b = ButtonIndex(e.button.button); b >= 0) {
                        input.SetMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN);
                    }
                }
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are normalised to the window.
                const engine::Vector2 pos{e.tfinger.x * static_cast<float>(screen_.width),
                                          (1.0f - e.tfinger.y) * static_cast<float>(screen_.height)};
                const int slot = FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (slot < 0) {
                    break;
                }
                engine::TouchPhase phase = e.type == SDL_FINGERDOWN ? engine::TouchPhase::Began
                                           : e.type == SDL_FINGERUP ? engine::TouchPhase::Ended
                                                                    : engine::TouchPhase::Moved;
                // Finger ids above the mouse's 0, so a real first touch and the mouse never share one.
                input.SetTouch(slot + 1, pos, phase);
                fingerPos_[static_cast<std::size_t>(slot)] = pos;
                if (phase == engine::TouchPhase::Ended) {
                    // Freed only after the Ended phase was passed on under this slot's id; the
                    // next finger down may then take it.
                    fingerUsed_[static_cast<std::size_t>(slot)] = false;
                }
                break;
            }
            case SDL_KEYUP:
                // Keys without a character have SDL codes far above 127, so the range check drops
                // them and keeps the cast to char from folding them onto unrelated letters.
                if (e.key.keysym.sym > 0 && e.key.keysym.sym < 128) {
                    input.SetKey(static_cast<char>(e.key.keysym.sym), false);
                }
                break;
            case SDL_KEYDOWN:
                // SDL names printable keys by their lower-case character, as the engine's Input does.
                if (e.key.keysym.sym > 0 && e.key.keysym.sym < 128 && e.key.repeat == 0) {
                    input.SetKey(static_cast<char>(e.key.keysym.sym), true);
                }
                // F3 lies outside the range above and so never reaches the game's input, whereas
                // Escape (27) does and also asks to quit.
                if (e.key.keysym.sym == SDLK_F3 && e.key.repeat == 0) {
                    renderer_->SetDebugLineVisible(!renderer_->DebugLineVisible());
                }
                // Escape leaves the game as the window's close button does (the application saves).
                if (e.key.keysym.sym == SDLK_ESCAPE && e.key.repeat == 0) {
                    events.OnQuitRequested();
                }
                break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        // SDL sends its quit only when the last window closes; this is the only one.
                        events.OnQuitRequested();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        events.OnFocusChanged(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        events.OnFocusChanged(false);
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        if (!minimized_) {
                            minimized_ = true;
                            events.OnPauseChanged(true);
                        }
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                        // SHOWN also comes when the window first appears. The flag pairs each
                        // resume with an earlier pause and drops repeats.
                        if (minimized_) {
                            minimized_ = false;
                            events.OnPauseChanged(false);
                        }
                        break;
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        // Done at once, so later events in the same drain are converted with the
                        // new size.
                        UpdateScreen();
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
}

// Draws in a fixed order: scenes, then the overlay on top, then EndFrame, and last the swap when a
// window is shown.
void DesktopBackend::Present(engine::Player& player) {
    const auto t0 = std::chrono::steady_clock::now();
    UpdateScreen();
    // The time shown belongs to the previous frame, as this one is not finished yet.
    renderer_->SetDebugFrameMs(lastRenderMs_);
    sceneRenderer_->Render(player.Scenes(), screen_.width, screen_.height);
    if (overlay_ != nullptr) {
        overlay_->Draw(screen_.width, screen_.height);
    }
    // Off-screen nobody sees the window's buffer: the frame stays in the renderer's own framebuffer,
    // which screenshots read, and the copy and swap are saved.
    const bool shown = window_->Kind() == ContextKind::SdlWindow;
    renderer_->EndFrame(shown);
    if (shown) {
        window_->Swap();
    }
    ++presentedFrames_;
    // Measured after the swap, so any wait for vsync inside it counts too.
    lastRenderMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    // The first frame is exempt, because warmedUp_ is still false here while it builds its
    // programs.
    if (const int built = renderer_->LastFrameStats().programsBuilt; built > 0 && warmedUp_) {
        // Each one is a hitch the player sees: a combination the warm-up list lacks.
        engine::log::Info("renderer: frame " + std::to_string(presentedFrames_) + " built " +
                          std::to_string(built) + " shader program(s) not warmed up");
    }
    // Warm-up runs once, after the first frame has been presented, so the picture is not held back
    // by it. The flag is set even for an empty list, which makes programs built from the second
    // frame on show up in the log.
    if (!warmedUp_) {
        warmedUp_ = true;
        if (!warmUp_.empty()) {
            const auto w0 = std::chrono::steady_clock::now();
            const int built = renderer_->WarmUp(warmUp_);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
            engine::log::Info("renderer: warmed up " + std::to_string(built) + " shader program(s) in " +
                              std::to_string(static_cast<int>(ms)) + " ms");
        }
    }
}

// Reads the renderer's own framebuffer, so it works off-screen too. False comes with the reason in
// error, either from here or from WritePng.
bool DesktopBackend::SaveScreenshot(const std::string& path, std::string& error) {
    Image frame = renderer_->ReadFrame();
    if (frame.Empty()) {
        error = "cannot write the screenshot " + path + ": no frame was rendered yet";
        return false;
    }
    if (!WritePng(path, frame, error)) {
        return false;
    }
    engine::log::Info("screenshot written: " + path);
    return true;
}

namespace {

// The scheme, lower-cased, when it is one we hand to the desktop; empty otherwise. URLs may carry the
// player's details (a support mail), so logs name only the scheme.
std::string OpenableScheme(std::string_view url) {
    // The scheme is what precedes the first colon: "MailTo:someone" yields "mailto", while a text
    // with no colon or one that starts with it yields empty.
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return {};
    }
    std::string scheme;
    for (const char c : url.substr(0, colon)) {
        // The cast matters because tolower is undefined for negative values, which a plain char
        // above 127 can be.
        scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    for (const char c : url) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return {};  // a control character has no business in a URL
        }
    }
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        return scheme;
    }
    return {};
}

}  // namespace

// Hands the URL to the desktop's opener without waiting for it. The URL is recorded before the
// checks, so openedUrls_ also holds refused ones and those of off-screen runs.
void DesktopBackend::OpenURL(std::string_view url) {
    openedUrls_.emplace_back(url);
    const std::string scheme = OpenableScheme(url);
    if (scheme.empty()) {
        engine::log::Error("desktop: refusing to open a URL that is not http, https or mailto");
        return;
    }
    if (IsOffscreen()) {
        engine::log::Info("desktop: not opening a " + scheme + " URL (off-screen run)");
        return;
    }
    // argv needs writable strings, hence the copies. The URL travels as a single argument with no
    // shell in between, so characters such as & or ; are not interpreted on the way.
    std::string argument(url);
    char program[] = "xdg-open";
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    // posix_spawnp returns the error number instead of setting errno, so that result is what
    // strerror gets.
    if (const int failed = posix_spawnp(&child, program, nullptr, nullptr, argv, environ); failed != 0) {
        engine::log::Error(std::string("desktop: cannot start xdg-open: ") + std::strerror(failed));
        return;
    }
    // Reap the opener when it ends, so no zombie is left behind.
    std::thread([child] {
        int status = 0;
        // Blocks until the opener exits, which is why it has a thread of its own; child is
        // captured by value because OpenURL has returned by then.
        waitpid(child, &status, 0);
    }).detach();
}

// Judges by the local interfaces alone and sends nothing: one that is up, is not loopback and has
// an IPv4 or IPv6 address counts as reachable. The kind of link is not examined, so the answer is
// the local-network value even over mobile data. A failed query counts as offline.
engine::NetworkReachability DesktopBackend::InternetReachability() const {
    if (forcedOffline_) {
        return engine::NetworkReachability::NotReachable;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return engine::NetworkReachability::NotReachable;
    }
    bool up = false;
    for (const ifaddrs* entry = list; entry != nullptr && !up; entry = entry->ifa_next) {
        // getifaddrs may list an interface without an address, so the null check has to come
        // before the family is read.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        const int family = entry->ifa_addr->sa_family;
        up = family == AF_INET || family == AF_INET6;
    }
    freeifaddrs(list);
    return up ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
              : engine::NetworkReachability::NotReachable;
}

// wallShift_ moves only the calendar time; Now and the frame pacing keep to the steady clock.
std::chrono::system_clock::time_point DesktopBackend::UtcNow() const {
    return std::chrono::system_clock::now() + wallShift_;
}

// Uses the shifted time, so daylight saving follows the date the game believes in. Zones east of
// Greenwich are positive: two hours ahead gives 7200.
int DesktopBackend::UtcOffsetSeconds() const {
    const std::time_t now = std::chrono::system_clock::to_time_t(UtcNow());
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int>(local.tm_gmtoff);
}

}  // namespace platform::desktop
