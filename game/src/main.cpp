// drillrun: the game's program. Builds the engine on a backend, the composition root on the engine, and
// runs the scene flow: splash -> "Loading" -> "Game".
#include <drill/autoplayer.h>
#include <drill/game_config.h>
#include <drill/game_scene.h>
#include <fw/app/app_root.h>

#include <engine/core/player.h>
#include <engine/log.h>
#include <platform/headless/headless_backend.h>

#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Drill Run: drill down an endless shaft. Saves live in the data folder."};
    bool headless = false;
    std::int64_t frames = -1;
    std::string dataDir;
    std::string logLevel = "info";
    app.add_flag("--headless", headless, "Run without a window, on virtual time (60 frames per second)");
    app.add_option("--frames", frames, "Stop after this many frames (default: until the game quits)")
        ->check(CLI::NonNegativeNumber);
    app.add_option(
        "--data-dir", dataDir,
        "Persistent data folder for saves and preferences (default: " + DefaultDataDir().string() + ")");
    app.add_option("--log-level", logLevel, "Lowest log level shown: info, error or off")
        ->check(CLI::IsMember({"info", "error", "off"}));
    int autoplay = 0;
    std::uint32_t seed = 0;
    std::string assetsDir = drill::DefaultAssetsDir().string();
    app.add_option(
           "--autoplay", autoplay,
           "Play this many runs with the scripted player (through the UI's own input), print one line "
           "per run and exit")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--seed", seed, "Seed of the scripted player and the traffic (same seed, same runs)");
    app.add_option("--assets", assetsDir, "Folder of the game's configuration assets")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    engine::LogLevel level = engine::LogLevel::Info;
    engine::log::ParseLevel(logLevel, level);
    engine::log::SetLevel(level);

    engine::ApplicationSettings settings;
    settings.persistentDataPath = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);

    if (!headless) {
        engine::log::Info("No window backend in this build: running headless");
        if (frames < 0) {
            frames = 600;
        }
    }

    std::shared_ptr<const drill::GameConfig> gameConfig;
    try {
        gameConfig = std::make_shared<const drill::GameConfig>(drill::LoadGameConfig(assetsDir));
    } catch (const drill::ConfigError& error) {
        engine::log::Error(std::string("Cannot start: ") + error.what());
        return 2;
    }
    drill::GameSceneSetup game = drill::MakeGameSceneSetup(gameConfig, drill::GameSceneOptions{seed});
    fw::app::AppRootOptions options;
    options.buildGameScene = game.build;
    options.gameSceneInstallers = game.installers;

    platform::headless::HeadlessBackend backend(1.0 / 60.0);
    engine::Player player(backend, settings);
    std::int64_t ran = 0;
    bool autoplayFailed = false;
    {
        fw::app::AppRoot root(player, options);
        root.Start();
        if (autoplay > 0) {
            drill::Autoplayer scripted(player, backend, autoplay, seed);
            scripted.RunFinished().Add([](const drill::AutoplayRunReport& r) {
                std::printf("run %d: %llu frames, distance %.2f, drill switches %d\n", r.run,
                            static_cast<unsigned long long>(r.frames), static_cast<double>(r.distance),
                            r.drillSwitches);
                std::fflush(stdout);
            });
            scripted.Attach();
            while (!scripted.Done() && (frames < 0 || ran < frames)) {
                player.RunFrame();
                ++ran;
            }
            autoplayFailed = !scripted.Done() || scripted.Failed();
        } else {
            ran = player.Run(frames);
        }
    }
    engine::log::Info("Stopped after " + std::to_string(ran) + " frames");
    return autoplayFailed ? 1 : 0;
}
