// The player-data part of a project start (profile and level-system installers over existing save files,
// the pending-reward check included), and one level event through the hub to a few listeners.
// Targets: the start well under 5 ms on the real disk (it runs once, before the first frame); an event
// well under a microsecond. The folder is made next to the program.
#include <fw/data/data_container.h>
#include <fw/levels/game_events.h>
#include <fw/levels/level_progress.h>
#include <fw/levels/level_services.h>
#include <fw/profile/user_profile_model.h>

#include <engine/di/container.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

const char* const kPendingReward = R"({
  "$type": "Core.LevelSystem.Saves.LevelProgressData, DrillRun",
  "current_level": 3,
  "current_level_id": "cave_03",
  "load_last_level": false,
  "last_level_completed": true,
  "last_level_reward_data": {
    "$type": "Core.LevelSystem.Saves.LevelRewardData, DrillRun",
    "ItemId": "coins",
    "Count": 50,
    "Multiplier": 1
  }
})";

void BM_PlayerDataStartWithPendingReward(benchmark::State& state) {
    const auto folder = std::filesystem::current_path() / ("fw-levels-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Saves");
    double coins = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(folder / "Saves" / "LevelProgressData.sav", std::ios::binary) << kPendingReward;
        state.ResumeTiming();

        engine::di::Container container;
        container.Bind<fw::data::DataContainer>().FromInstance(
            std::make_shared<fw::data::DataContainer>(folder));
        container.Install<fw::profile::UserProfileInstaller>();
        container.Install<fw::levels::LevelSystemInstaller>();
        container.Build();
        coins = container.Resolve<fw::profile::BaseUserProfileModel>().GetCurrencyCount("coins");
    }
    benchmark::DoNotOptimize(coins);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_PlayerDataStartWithPendingReward)->Unit(benchmark::kMicrosecond);

struct Counter final : fw::levels::IGameEventsListener {
    int count = 0;
    void LevelCompleted() override { ++count; }
    void LevelFailed() override { ++count; }
    void StageCompleted() override { ++count; }
};

void BM_FireStageCompleted(benchmark::State& state) {
    fw::levels::GameObservable hub;
    Counter listeners[4];
    for (Counter& listener : listeners) {
        hub.SubscribeGameEvents(listener);
    }
    for (auto _ : state) {
        hub.FireStageCompleted();
    }
    benchmark::DoNotOptimize(listeners[0].count);
}
BENCHMARK(BM_FireStageCompleted);

}  // namespace

BENCHMARK_MAIN();
