// drillrun: the game's program. Builds the engine on a backend (a window when there is a display, the
// headless one on virtual time otherwise), the composition root on the engine, and runs the scene flow:
// splash -> "Loading" -> "Game".
#include <drill/art/art_kit.h>
#include <drill/autoplayer.h>
#include <drill/campaign.h>
#ifdef DRILL_DEBUG_OVERLAY
#include <drill/ads_panel.h>
#include <drill/debug_overlay.h>
#include <drill/quest_panel.h>
#endif
#include <drill/composition.h>
#include <drill/game_config.h>
#include <drill/mesh_variants.h>
#include <fw/app/app_root.h>

#include <engine/core/player.h>
#include <engine/core/wall_clock.h>
#include <engine/log.h>
#include <engine/render/texture.h>
#include <platform/desktop/desktop_backend.h>
#include <platform/desktop/gl_window.h>
#include <platform/desktop/screenshot.h>
#include <platform/headless/headless_backend.h>

#include <CLI/CLI.hpp>

#include <signal.h>

#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 960;
// Runs the scripted player plays when there is no display to open a window on.
constexpr int kFallbackAutoplayRuns = 3;

// Where saves and preferences live when --data-dir is not given: the user's data folder.
std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return std::filesystem::path(xdg) / "DrillRun";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "DrillRun";
    }
    return std::filesystem::current_path() / "DrillRunData";
}

struct Options {
    bool headless = false;
    bool debugLine = false;
    // The edge filter: it smooths the 3D edges for about a fifth of the frame on software GL, where
    // multisampling costs the frame again (bench/README.md).
    std::int64_t antialias = 1;
    std::int64_t frames = -1;
    std::string dataDir;
    std::string logLevel = "info";
    int autoplay = 0;
    std::uint32_t seed = 0;
    std::string assetsDir;
    std::string screenshot;
    bool offline = false;
    double offlineAfter = -1.0;
    std::string startTime;
    bool campaign = false;
    bool adsDebug = false;
    bool questsDebug = false;
    std::string shopScript;
    int killAfterPay = 0;
};

// Set by SIGINT and SIGTERM. A frame hook turns it into a quit, so the program stops the way a quit from
// the game does: scenes unload and every record is saved before it exits with 0.
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int signal) {
    gStopSignal = signal;
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// A whole number of `what` from `min` to `max`; CLI11's own range check prints its bounds as doubles.
CLI::Validator WholeNumber(std::int64_t min, std::int64_t max, std::string what) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            std::int64_t value = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (ec == std::errc::invalid_argument || end != text.data() + text.size()) {
                return "'" + text + "' is not a whole number of " + what;
            }
            if (ec == std::errc::result_out_of_range) {
                value = text.starts_with('-') ? std::numeric_limits<std::int64_t>::min()
                                              : std::numeric_limits<std::int64_t>::max();
            }
            if (value > max) {
                return "'" + text + "': the number of " + what + " must be at most " + std::to_string(max);
            }
            if (value < min) {
                return "'" + text + "': the number of " + what + " must be at least " + std::to_string(min);
            }
            return {};
        },
        "", "");
}

// Runs the loop; with a scripted player, until its runs are played (or the frame limit). False when the
// scripted player could not finish.
bool RunLoop(engine::Player& player, const Options& o, drill::CampaignJournal* campaign, std::int64_t& ran) {
    if (o.autoplay <= 0) {
        ran = player.Run(o.frames);
        return true;
    }
    drill::Autoplayer scripted(player, o.autoplay, o.seed);
    engine::ScopedConnection runLines;
    engine::ScopedConnection levelLines;
    if (campaign != nullptr) {
        // A campaign run is a level: one line per level played.
        levelLines = campaign->LevelPlayed().Connect([&o](const drill::CampaignLevelReport& r) {
            std::printf("level %d: %s, %d stages, paid %d %s, coins %.0f\n", r.level, r.levelId.c_str(),
                        r.stages, r.rewardPaid, r.rewardItem.empty() ? "coins" : r.rewardItem.c_str(),
                        r.coinsAfter);
            std::fflush(stdout);
            if (r.level == o.killAfterPay) {
                // The payment and its save are done, the next level not begun: the moment a crash must
                // neither lose nor repeat.
                std::raise(SIGKILL);
            }
        });
    } else {
        runLines = scripted.RunFinished().Connect([](const drill::AutoplayRunReport& r) {
            std::printf("run %d: %llu frames, distance %.2f, drill switches %d\n", r.run,
                        static_cast<unsigned long long>(r.frames), static_cast<double>(r.distance),
                        r.drillSwitches);
            std::fflush(stdout);
        });
    }
    scripted.Attach();
    while (!scripted.Done() && (o.frames < 0 || ran < o.frames) && !player.App().QuitRequested()) {
        player.RunFrame();
        ++ran;
    }

    if (scripted.Failed()) {
        engine::log::Error("Autoplay failed: " + scripted.Failure());
        return false;
    }
    // Stopping at --frames, or on a signal, before the runs are played is what was asked for.
    return scripted.Done() || o.frames >= 0 || gStopSignal != 0;
}

// UI sprites by name ("art/lever", ...) from the game's art kit.
platform::desktop::Sprite FindSprite(const std::string& name) {
    return platform::desktop::Sprite{drill::art::ArtKit::Shared().FindTexture(name)};
}

// The window's icon: the game's drill picture, top row first as the window system wants it.
platform::desktop::Image WindowIcon() {
    const engine::Texture2D& texture = *drill::art::ArtKit::Shared().DrillIconTexture();
    const std::vector<engine::Color32>& pixels = texture.Pixels32();
    platform::desktop::Image icon;
    icon.width = texture.Width();
    icon.height = texture.Height();
    icon.pixels.resize(pixels.size());
    for (int y = 0; y < icon.height; ++y) {
        for (int x = 0; x < icon.width; ++x) {
            const engine::Color32 c = pixels[static_cast<std::size_t>(y * icon.width + x)];
            icon.pixels[static_cast<std::size_t>((icon.height - 1 - y) * icon.width + x)] = {c.r, c.g, c.b,
                                                                                             c.a};
        }
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Drill Run: drill down an endless shaft. Opens a window when there is a display; without one it "
        "plays headless with the scripted player. Saves live in the data folder."};
    Options o;
    o.assetsDir = drill::DefaultAssetsDir().string();
    app.add_flag("--headless", o.headless, "Run without a window, on virtual time (60 frames per second)");
    app.add_option("--frames", o.frames,
                   "Stop after this many frames (default: until the game quits, or SIGINT or SIGTERM, "
                   "which save and exit like a quit)")
        ->check(WholeNumber(0, std::numeric_limits<std::int64_t>::max(), "frames"));
    app.add_option(
        "--data-dir", o.dataDir,
        "Persistent data folder for saves and preferences (default: " + DefaultDataDir().string() + ")");
    app.add_option("--log-level", o.logLevel, "Lowest log level shown: info, error or off")
        ->check(CLI::IsMember({"info", "error", "off"}));
    app.add_option(
           "--autoplay", o.autoplay,
           "Play this many runs with the scripted player (through the UI's own input), print one line "
           "per run and exit; in the window it plays on real time for you to watch")
        ->check(WholeNumber(1, std::numeric_limits<int>::max(), "runs"));
    app.add_option("--seed", o.seed, "Seed of the scripted player and the traffic (same seed, same runs)");
    app.add_option("--assets", o.assetsDir, "Folder of the game's configuration assets")
        ->capture_default_str();
    app.add_option(
        "--screenshot", o.screenshot,
        "Write the last frame as a PNG when the program ends (headless runs render it off-screen)");
    app.add_flag("--offline", o.offline, "Start with no network: every request fails as it would offline");
    app.add_option(
        "--offline-after", o.offlineAfter,
        "Lose the network this many seconds after the start (headless: virtual time), to watch what "
        "follows it");
    app.add_option(
        "--start-time", o.startTime,
        "Start the wall clock at this UTC time, e.g. 2026-01-01T10:00:00Z (default: the system clock)");
    app.add_flag(
        "--ads-debug", o.adsDebug,
        "In the window, open the ads debug panel (F4 toggles it; with --campaign, where the ads are)");
    app.add_flag("--quests-debug", o.questsDebug,
                 "In the window, draw the quests' debug controller (open the windows, report test events, "
                 "the coins; with --campaign, where the quests are)");
    app.add_flag("--campaign", o.campaign,
                 "Play the campaign: the level system chooses each run's level (depth, stages, reward) and a "
                 "won level pays its reward; with --autoplay, one line per level");
    app.add_option("--shop-script", o.shopScript,
                   "With --campaign: a scripted shop session, steps separated by commas: open, close, "
                   "section:ID, select:ID, buy:ID (coins, keys or a rewarded ad), page:N, wait:FRAMES; one "
                   "line per step");
    app.add_option("--kill-after-pay", o.killAfterPay,
                   "With --campaign --autoplay: die by SIGKILL right after level N's reward is paid and "
                   "saved, before the next level starts (a check that the saves survive a crash there)")
        ->check(WholeNumber(1, std::numeric_limits<int>::max(), "levels"));
    app.add_option("--antialias", o.antialias,
                   "Anti-aliasing in the window: 0 off, 1 the edge filter over the 3D picture (default), 2 "
                   "or more multisampling with that many samples per pixel (on software GL about twice "
                   "the frame)")
        ->check(WholeNumber(0, 16, "samples"));
    app.add_flag("--debug-line", o.debugLine,
                 "Show the frame time and draw calls (F3 toggles it in the window)");
    CLI11_PARSE(app, argc, argv);
    CatchStopSignals();

    engine::LogLevel level = engine::LogLevel::Info;
    engine::log::ParseLevel(o.logLevel, level);
    engine::log::SetLevel(level);

    if (!o.headless && !platform::desktop::HasDisplay()) {
        engine::log::Info("No display found: playing " + std::to_string(kFallbackAutoplayRuns) +
                          " runs headless with the scripted player instead of opening a window");
        o.headless = true;
        if (o.autoplay <= 0) {
            o.autoplay = kFallbackAutoplayRuns;
        }
    }
    std::optional<std::chrono::system_clock::time_point> startTime;
    if (!o.startTime.empty()) {
        startTime = engine::ParseUtcTimestamp(o.startTime);
        if (!startTime) {
            engine::log::Error("--start-time '" + o.startTime + "' is not a time like 2026-01-01T10:00:00Z");
            return 2;
        }
    }

    auto assets = std::make_shared<engine::json::ConfigAssets>(o.assetsDir);
    fw::app::AppRootOptions options =
        o.campaign ? drill::MakeCampaignComposition(assets, drill::GameSceneOptions{o.seed}, o.shopScript)
                   : drill::MakeComposition(assets, drill::GameSceneOptions{o.seed});

    engine::ApplicationSettings settings;
    settings.persistentDataPath = o.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(o.dataDir);

    std::unique_ptr<platform::headless::HeadlessBackend> headless;
    std::unique_ptr<platform::desktop::DesktopBackend> desktop;
    engine::Backend* backend = nullptr;
    if (!o.headless) {
        platform::desktop::DesktopOptions desktopOptions;
        desktopOptions.window.width = kWindowWidth;
        desktopOptions.window.height = kWindowHeight;
        // A real window or none: a display that cannot take one must not end in a hidden window.
        desktopOptions.window.mode = platform::desktop::DisplayMode::Window;
        desktopOptions.window.icon = WindowIcon();
        desktopOptions.debugLine = o.debugLine;
        desktopOptions.antialiasSamples = static_cast<int>(o.antialias);
        desktopOptions.warmUp = drill::GameMeshVariants();
        std::string error;
        desktop = platform::desktop::DesktopBackend::Create(desktopOptions, error);
        if (desktop) {
            // The GL driver and SDL's helpers stay mapped to the end, so a leak checker can still see what
            // they keep reachable.
            platform::desktop::KeepLoadedLibrariesMapped();
            desktop->Scenes().SetSpriteResolver(FindSprite);
            desktop->SetForcedOffline(o.offline);
            if (startTime) {
                desktop->SetUtcStart(*startTime);
            }
            backend = desktop.get();
        } else {
            engine::log::Error("Cannot open the game window (" + error + "): playing " +
                               std::to_string(kFallbackAutoplayRuns) +
                               " runs headless with the scripted player instead");
            o.headless = true;
            if (o.autoplay <= 0) {
                o.autoplay = kFallbackAutoplayRuns;
            }
        }
    }
    if (o.headless) {
        headless = std::make_unique<platform::headless::HeadlessBackend>(1.0 / 60.0);
        if (!o.screenshot.empty()) {
            // The picture is taken at the window's size, so lay the UI out for it from the start.
            headless->SetScreen({kWindowWidth, kWindowHeight, 160.0f, {0, 0, kWindowWidth, kWindowHeight}});
        }
        headless->SetOnline(!o.offline);
        headless->SetUtcNow(startTime.value_or(std::chrono::system_clock::now()));
        backend = headless.get();
    }

    engine::Player player(*backend, settings);
    const engine::ScopedConnection stopOnSignal = player.AddFrameHook(engine::FramePhase::Input, [&player] {
        if (gStopSignal != 0 && !player.App().QuitRequested()) {
            engine::log::Info(std::string("Stopping on ") + (gStopSignal == SIGINT ? "SIGINT" : "SIGTERM") +
                              ": saving every record");
            player.App().Quit();
        }
    });
    const engine::ScopedConnection loseNetwork =
        player.AddFrameHook(engine::FramePhase::Input, [&player, &o, &headless, &desktop] {
            if (o.offlineAfter >= 0.0 && player.GetTime().UnscaledTime() >= o.offlineAfter) {
                o.offlineAfter = -1.0;
                engine::log::Info("The network goes away (--offline-after)");
                headless ? headless->SetOnline(false) : desktop->SetForcedOffline(true);
            }
        });
    std::int64_t ran = 0;
    bool ok = true;
    {
        fw::app::AppRoot root(player, options);
        if (std::optional<std::string> error = root.Start()) {
            engine::log::Error("Cannot start: " + *error);
            return 2;
        }
#ifdef DRILL_DEBUG_OVERLAY
        // The window's ads layer; the debug panel only in development builds or when asked for.
#ifdef NDEBUG
        constexpr bool kDevelopmentBuild = false;
#else
        constexpr bool kDevelopmentBuild = true;
#endif
        std::unique_ptr<drill::DebugOverlayHost> overlay =
            desktop ? drill::DebugOverlayHost::Create(*desktop) : nullptr;
        std::unique_ptr<drill::AdsPanelHost> adsPanel =
            overlay ? drill::AdsPanelHost::Create(*overlay, root.Context().Project(),
                                                  kDevelopmentBuild || o.adsDebug, o.adsDebug)
                    : nullptr;
        if (auto* sdk = root.Context().Project().TryResolve<sdk::mediation::MediationSdk>();
            sdk != nullptr && adsPanel != nullptr && o.autoplay > 0) {
            // The scripted player's touches never reach the overlay's close button: its ads close by
            // themselves, as headless ones do, instead of staying over the run.
            sdk->Settings().autoClose = true;
        }
        std::unique_ptr<drill::QuestPanel> questPanel =
            overlay && o.questsDebug ? drill::QuestPanel::Create(*overlay, root.Context().Project())
                                     : nullptr;
#endif
        ok = RunLoop(player, o, root.Context().Project().TryResolve<drill::CampaignJournal>(), ran);
        if (!o.screenshot.empty()) {
            std::string error;
            const bool written =
                desktop ? desktop->SaveScreenshot(o.screenshot, error)
                        : platform::desktop::RenderScreenshot(player.Scenes(), kWindowWidth, kWindowHeight,
                                                              o.screenshot, error, FindSprite);
            if (!written) {
                engine::log::Error(error);
                ok = false;
            }
        }
    }
    engine::log::Info("Stopped after " + std::to_string(ran) + " frames");
    return ok ? 0 : 1;
}
