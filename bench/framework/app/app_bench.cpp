// Cold start of the application frame: from an empty world to the first frame of the "Game" scene.
// Time is virtual, so the loading bar's designed animation costs only the frames it spans.
#include <fw/app/app_root.h>

#include <engine/log.h>
#include <platform/headless/test_world.h>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

bool InGame(platform::headless::TestWorld& world) {
    engine::SceneManager& scenes = world.Scenes();
    return scenes.SceneCount() == 1 && scenes.GetSceneAt(0).Name() == "Game";
}

void RunToGame(benchmark::State& state, bool withSaves) {
    engine::log::SetConsoleEnabled(false);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "drill-coldstart-bench";
    std::filesystem::remove_all(dir);
    if (withSaves) {
        // One full start leaves every record's file (and its backup) behind.
        platform::headless::TestWorldOptions options;
        options.dataDir = dir;
        platform::headless::TestWorld world(options);
        fw::app::AppRoot root(world.Player());
        root.Start();
        world.StepUntil([&] { return InGame(world); }, 600);
    }
    int frames = 0;
    for (auto _ : state) {
        if (!withSaves) {
            state.PauseTiming();
            std::filesystem::remove_all(dir);
            state.ResumeTiming();
        }
        platform::headless::TestWorldOptions options;
        options.dataDir = dir;
        platform::headless::TestWorld world(options);
        fw::app::AppRoot root(world.Player());
        root.Start();
        frames = 0;
        while (!InGame(world) && frames < 600) {
            world.Step();
            ++frames;
        }
        if (frames >= 600) {
            state.SkipWithError("the game scene was never reached");
        }
    }
    state.counters["frames_to_game"] = frames;
    std::filesystem::remove_all(dir);
}

void BM_ColdStartEmptyDataFolder(benchmark::State& state) {
    RunToGame(state, false);
}
void BM_ColdStartFullDataFolder(benchmark::State& state) {
    RunToGame(state, true);
}

BENCHMARK(BM_ColdStartEmptyDataFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartFullDataFolder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
