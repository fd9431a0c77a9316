// gallery: one playable scene per input and tech-art tool. Opens a window when there is a display; with
// --headless it runs on virtual time, and --autoplay plays scripted gestures from --seed.
#include "gallery_scenes.h"
#include "scripted_pointer.h"
#include "techart_scenes.h"

#include <engine/core/player.h>
#include <engine/json/config_assets.h>
#include <engine/log.h>
#include <engine/physics/physics_world.h>
#include <platform/desktop/desktop_backend.h>
#include <platform/desktop/gl_window.h>
#include <platform/desktop/screenshot.h>
#include <platform/headless/headless_backend.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Runs one gallery scene from the command line to an exit code. Options are parsed and checked
// first, then the settings are loaded, then a window or headless backend is created, and the
// player and physics world are built on top of it. The frame loop lets the scripted input act
// between frames, and the closing reports and screenshot read the scene while it is still loaded.
// Later objects borrow earlier ones, so the order of declarations in main is also the order of
// lifetimes.
constexpr int kWidth = 960;
constexpr int kHeight = 640;
// Frames a headless run takes when --frames is not given.
constexpr std::int64_t kHeadlessFrames = 600;

struct Options {
    std::string scene = "movement";
    bool headless = false;
    // Negative means not given. The option's check refuses negative numbers, so the value can only
    // come from this default.
    std::int64_t frames = -1;
    bool autoplay = false;
    std::uint32_t seed = 1;
    std::string screenshot;
    std::string assetsDir = DRILL_ASSETS_DIR;
    std::string logLevel = "info";
};

// Looks the controller up in the player's loaded scenes, so it has to run before Shutdown. A scene
// without a branch here, or one whose controller is not found, prints nothing.
void Report(engine::Player& player, const std::string& scene, std::int64_t frames) {
    if (scene == "movement") {
        if (const auto* m = player.Scenes().FindFirstObjectOfType<gallery::MovementController>()) {
            const engine::Vector3 p = m->BodyPosition();
            const engine::Vector3 far = m->Farthest();
            // How far the body's surface got past a wall's inner face: contacts resolve over a step or two,
            // so a few centimetres of give; going through would take the wall's whole half metre.
            const float depth = std::max(far.x, far.z) + 0.4f - gallery::kArenaHalf;
            // With kArenaHalf at 8.0, a farthest value of 7.65 gives a depth of 0.05 and prints
            // "held", while 7.75 gives 0.15 and prints "CROSSED". A body that stayed clear of the
            // walls has a negative depth, which is printed as 0.
            std::printf(
                "movement: %lld frames, trace %016llx, at (%.3f, %.3f), farthest |x| %.3f |z| %.3f, "
                "deepest into a wall %.3f, walls %s\n",
                static_cast<long long>(frames), static_cast<unsigned long long>(m->TraceDigest()),
                static_cast<double>(p.x), static_cast<double>(p.z), static_cast<double>(far.x),
                static_cast<double>(far.z), static_cast<double>(std::max(depth, 0.0f)),
                depth < 0.1f ? "held" : "CROSSED");
        }
    } else if (scene == "paths") {
        if (const auto* p = player.Scenes().FindFirstObjectOfType<gallery::PathsController>()) {
            const engine::Vector3 w = p->WalkerPosition();
            std::printf("paths: %lld frames, %zu points, %d drags, walker at (%.3f, %.3f)\n",
                        static_cast<long long>(frames), p->PointCount(), p->Drags(), static_cast<double>(w.x),
                        static_cast<double>(w.z));
        }
    } else if (scene == "eyes") {
        if (const auto* e = player.Scenes().FindFirstObjectOfType<gallery::EyesController>()) {
            std::printf("eyes: %lld frames, %d switches between following and wandering, now %s\n",
                        static_cast<long long>(frames), e->Switches(),
                        e->Following() ? "following" : "wandering");
        }
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::string sceneList;
    for (const std::string& name : gallery::SceneNames()) {
        // The separator goes in front of every name but the first, so "a" and "b" become "a, b".
        // The list serves both the --scene help and the unknown scene error.
        sceneList += (sceneList.empty() ? "" : ", ") + name;
    }
    CLI::App app{
        "Gallery: one playable scene per input and tech-art tool. Opens a window when there is a display "
        "(the mouse is the finger); --headless runs on virtual time."};
    Options o;
    app.add_option("--scene", o.scene, "Scene to open: " + sceneList)->capture_default_str();
    app.add_flag("--headless", o.headless, "Run without a window, on virtual time (60 frames per second)");
    // Zero is accepted and means that no frame runs, though the scene is still loaded and
    // reported.
    app.add_option("--frames", o.frames,
                   "Stop after this many frames (default: until the window closes; headless: " +
                       std::to_string(kHeadlessFrames) + ")")
        ->check(CLI::NonNegativeNumber);
    app.add_flag("--autoplay", o.autoplay,
                 "Play scripted gestures (drags, holds, releases, pointer drifts; key presses in shading and "
                 "batching, point drags in geometry) from --seed through the engine's input, in the window "
                 "or headless. Prints one line "
                 "about the scene at the end");
    app.add_option("--seed", o.seed, "Seed of the scripted gestures and the eyes' wandering")
        ->capture_default_str();
    app.add_option(
        "--screenshot", o.screenshot,
        "Write the last frame as a PNG when the program ends (headless runs render it off-screen)");
    app.add_option("--assets", o.assetsDir, "Folder of the configuration assets")->capture_default_str();
    app.add_option("--log-level", o.logLevel, "Lowest log level shown: info, error or off")
        ->check(CLI::IsMember({"info", "error", "off"}));
    // On --help or a bad option this macro prints the message and returns from main with CLI11's
    // own exit code, so the code below sees only options that passed their checks.
    CLI11_PARSE(app, argc, argv);

    engine::LogLevel level = engine::LogLevel::Info;
    engine::log::ParseLevel(o.logLevel, level);
    engine::log::SetLevel(level);

    // The result of RegisterScene is not looked at further down, so this test is what stops an
    // unknown name, and it does so before any window opens.
    bool known = false;
    for (const std::string& name : gallery::SceneNames()) {
        known = known || name == o.scene;
    }
    if (!known) {
        engine::log::Error("Unknown scene \"" + o.scene + "\": the gallery has " + sceneList);
        return 2;
    }
    // Has to come before the frame default below: a run that falls back to headless here then gets
    // its frame limit too, instead of looping with no window to close.
    if (!o.headless && !platform::desktop::HasDisplay()) {
        engine::log::Info("No display found: running headless");
        o.headless = true;
    }
    if (o.headless && o.frames < 0) {
        o.frames = kHeadlessFrames;
    }

    // Kept at function scope because the scenes borrow these settings for the whole run. Loading
    // them before the backend means a missing or bad asset ends the program without a window
    // flashing up.
    gallery::GallerySettings settings;
    try {
        engine::json::ConfigAssets assets(o.assetsDir);
        settings.input =
            assets.Get<fw::input::PlayerInputSettings>(fw::input::PlayerInputSettings::kAssetName);
        settings.movement = assets.Get<fw::input::MovementSettings>(fw::input::MovementSettings::kAssetName);
        settings.eyes =
            assets.Get<fw::techart::EyesMovementSettings>(fw::techart::EyesMovementSettings::kAssetName);
    } catch (const engine::json::AssetError& error) {
        engine::log::Error(std::string("Cannot start: ") + error.what());
        return 2;
    }

    // Exactly one of these two gets filled. Both are declared ahead of the player, so the backend
    // it refers to is destroyed after it.
    std::unique_ptr<platform::headless::HeadlessBackend> headless;
    std::unique_ptr<platform::desktop::DesktopBackend> desktop;
    engine::Backend* backend = nullptr;
    if (o.headless) {
        // Each frame advances the clock by a sixtieth of a second however long it really takes, so
        // the default 600 frames cover ten virtual seconds.
        headless = std::make_unique<platform::headless::HeadlessBackend>(1.0 / 60.0);
        headless->SetScreen({kWidth, kHeight, 96.0f, {0, 0, kWidth, kHeight}});
        backend = headless.get();
    } else {
        platform::desktop::DesktopOptions desktopOptions;
        desktopOptions.window.title = "Gallery: " + o.scene;
        desktopOptions.window.width = kWidth;
        desktopOptions.window.height = kHeight;
        desktopOptions.debugLine = o.scene == "batching";  // its point is the draw calls
        std::string error;
        desktop = platform::desktop::DesktopBackend::Create(desktopOptions, error);
        if (!desktop) {
            engine::log::Error("Cannot open the gallery window: " + error + " (run with --headless)");
            return 2;
        }
        // The driver's own allocations stay reachable for the leak checker of debug builds.
        platform::desktop::KeepLoadedLibrariesMapped();
        backend = desktop.get();
    }

    engine::Player player(*backend);
    // Physics steps at the frame rate, so bodies move as smoothly as the frames that show them.
    player.GetTime().SetFixedDeltaTime(1.0f / 60.0f);
    bool ok = true;
    std::int64_t ran = 0;
    {
        // The inner block ends the physics world before the player it is attached to. The scripted
        // input objects are declared later in the block and so go before both.
        engine::physics::PhysicsWorld physics;
        physics.AttachTo(player);
        // The scene must be registered before LoadScene can find it by name. The same seed also
        // goes to the scripted pointer.
        gallery::RegisterScene(o.scene, player, physics, settings, o.seed);
        player.Scenes().LoadScene(o.scene);
        std::unique_ptr<gallery::ScriptedPointer> scripted;
        std::unique_ptr<gallery::ScriptedKeys> keys;
        // At most one script is created: keys for the tech-art scenes, the pointer for the others.
        // Without --autoplay both stay null and the loop skips them.
        if (o.autoplay && gallery::IsTechartScene(o.scene)) {
            keys = std::make_unique<gallery::ScriptedKeys>(player, o.scene);
        } else if (o.autoplay) {
            scripted = std::make_unique<gallery::ScriptedPointer>(player, o.scene, o.seed);
        }
        // The limit is tested before each frame, so --frames 3 runs exactly three and leaves ran
        // at 3. A quit request ends the loop earlier, and the reports then show the frames really
        // run.
        while ((o.frames < 0 || ran < o.frames) && !player.App().QuitRequested()) {
            player.RunFrame();
            ++ran;
            // Scripts step after the frame, so what they do can first affect the next RunFrame.
            // The step after the last frame has no frame left to act on.
            if (scripted) {
                scripted->Step();
            }
            if (keys) {
                keys->Step();
            }
        }
        Report(player, o.scene, ran);
        gallery::ReportTechart(player, o.scene, ran);
        if (!o.screenshot.empty()) {
            std::string error;
            // A window run saves through its backend, while a headless run has to draw the loaded
            // scenes now, which is why this comes before Shutdown.
            const bool written = desktop ? desktop->SaveScreenshot(o.screenshot, error)
                                         : platform::desktop::RenderScreenshot(player.Scenes(), kWidth,
                                                                               kHeight, o.screenshot, error);
            if (!written) {
                engine::log::Error(error);
                // Only the exit code records the failure. Returning here would skip the Shutdown
                // below.
                ok = false;
            }
        }
        player.Shutdown();  // the scenes go while the physics world they use is still there
    }
    // A failed screenshot gives 1, which sets it apart from the 2 returned when the program could
    // not start.
    return ok ? 0 : 1;
}
