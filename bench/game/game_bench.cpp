// Costs of the game scene on the headless backend:
//   BM_GameSceneRunFrame   one frame during a run (states, core, scenery, windows, tweens, UI events),
//                          with heap allocations per frame counted by a global operator new
//                          ("allocs/frame"; "alloc_frames" = frames that allocated at all, car launches);
//   BM_GameSceneFirstFramesOfARun
//                          the first 3,600 frames of a run with no warm-up, counting the frames that
//                          allocate (must be 0: the garage is stocked when the scene is built);
//   BM_AutoplayMemory      100,000 frames of the scripted player, with the resident size sampled at
//                          10,000 frames and at the end, and the peak resident size.
#include <drill/autoplayer.h>
#include <drill/drill_model.h>
#include <drill/game_config.h>
#include <drill/game_scene.h>
#include <drill/run_windows.h>

#include <benchmark/benchmark.h>
#include <engine/ui/selectable.h>
#include "game_world.h"

#include <bench_support/frame_meter.h>

#include <sys/resource.h>
#include <unistd.h>

#include <test_support/alloc_counter.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <vector>

namespace {

// The game scene as the composition root wires it, on a headless world (shared with the game tests).
using Game = drill::testing::GameWorld;

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_GameSceneRunFrame(benchmark::State& state) {
    Game game(drill::LoadGameConfig(drill::DefaultAssetsDir()), 7);
    if (state.range(0) == 0) {
        // Without traffic: what is left when no car is launched or retired.
        game.scene->Manager().DestroyImmediate(
            game.scene->FindFirstObjectOfType<drill::CarLouncher>()->gameObject());
    }
    game.world.Log().Clear();
    auto& core = game.context->ForScene(*game.scene)->Resolve<drill::ICoreGameplay>();
    // A run that never ends inside the measurement, at full lever through the run window's control.
    core.GetMover()->SetDistance(1e12f);
    game.scene->FindFirstObjectOfType<drill::LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
    game.world.Step(3600);  // warm: particles sized, the garage stocked with cars, segments recycling

    bench_support::FrameMeter meter(1 << 20);
    for (auto _ : state) {
        meter.Frame([&] { game.world.Player().RunFrame(); });
    }
    meter.Report(state);
    state.counters["frames"] = static_cast<double>(meter.Frames());
    if (auto* traffic = game.scene->FindFirstObjectOfType<drill::CarLouncher>()) {
        state.counters["cars_launched"] = static_cast<double>(traffic->Launched());
        state.counters["cars_built"] = static_cast<double>(traffic->Built());
    }
    state.counters["depth"] =
        -game.scene->FindFirstObjectOfType<drill::DrillContainer>()->MoverTransform()->Position().z;
}
BENCHMARK(BM_GameSceneRunFrame)
    ->ArgName("traffic")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(60000)
    ->Unit(benchmark::kMicrosecond);

// The first minute of a run from the scene's first frame, without the warm-up above: the frames that
// allocate at all ("alloc_frames"; the first one that did is "first_alloc_frame", 0 when none did).
void BM_GameSceneFirstFramesOfARun(benchmark::State& state) {
    for (auto _ : state) {
        Game game(drill::LoadGameConfig(drill::DefaultAssetsDir()), 7);
        auto& core = game.context->ForScene(*game.scene)->Resolve<drill::ICoreGameplay>();
        core.GetMover()->SetDistance(1e12f);
        game.scene->FindFirstObjectOfType<drill::LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
        game.world.Log().Clear();
        std::uint64_t allocatingFrames = 0;
        std::uint64_t firstAllocating = 0;
        for (std::uint64_t frame = 1; frame <= 3600; ++frame) {
            const std::uint64_t before = test_support::AllocationCount();
            game.world.Player().RunFrame();
            if (test_support::AllocationCount() != before) {
                ++allocatingFrames;
                firstAllocating = firstAllocating != 0 ? firstAllocating : frame;
            }
        }
        state.counters["alloc_frames"] = static_cast<double>(allocatingFrames);
        state.counters["first_alloc_frame"] = static_cast<double>(firstAllocating);
        if (auto* traffic = game.scene->FindFirstObjectOfType<drill::CarLouncher>()) {
            state.counters["cars_built"] = static_cast<double>(traffic->Built());
            state.counters["cars_launched"] = static_cast<double>(traffic->Launched());
        }
    }
}
BENCHMARK(BM_GameSceneFirstFramesOfARun)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AutoplayMemory(benchmark::State& state) {
    constexpr std::uint64_t kFrames = 100000;
    for (auto _ : state) {
        Game game(drill::LoadGameConfig(drill::DefaultAssetsDir()), 5);
        // Enough runs to outlast the frames; the world's log capture is cleared as it goes so that it
        // does not stand in for the game's own growth.
        drill::Autoplayer player(game.world.Player(), 1000, 5);
        player.Attach();
        long atTenThousand = 0;
        const long start = ResidentKb();
        for (std::uint64_t frame = 1; frame <= kFrames && !player.Done(); ++frame) {
            game.world.Player().RunFrame();
            if (frame % 1000 == 0) {
                game.world.Log().Clear();
            }
            if (frame == 10000) {
                atTenThousand = ResidentKb();
            }
        }
        state.counters["runs"] = static_cast<double>(player.Reports().size());
        state.counters["failed"] = player.Failed() ? 1.0 : 0.0;
        state.counters["rss_start_kb"] = static_cast<double>(start);
        state.counters["rss_10k_kb"] = static_cast<double>(atTenThousand);
        state.counters["rss_100k_kb"] = static_cast<double>(ResidentKb());
        state.counters["peak_rss_kb"] = static_cast<double>(PeakResidentKb());
    }
}
BENCHMARK(BM_AutoplayMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
