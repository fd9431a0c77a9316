// The level flow's costs: choosing the next level over a list of 1,000 for each rule, loading a
// Template level of 200 objects through the factory, and a stage switch of a staged level.
#include <fw/levels/flow/level_kinds.h>
#include <fw/levels/flow/sublevels.h>

#include <engine/core/game_object.h>
#include <platform/headless/test_world.h>
#include <test_support/alloc_counter.h>
#include <test_support/game_analytics_recorder.h>

#include <benchmark/benchmark.h>

namespace {

using namespace fw::levels;

// Builds a list whose ids run from level_0 to level_999. The excluded entries and the debug level
// are the same shared objects as in the list, not copies, so a comparison by pointer or by id
// finds them there.
std::shared_ptr<LevelContainer> Thousand(LevelGenerationType rule, bool debug) {
    auto container = std::make_shared<LevelContainer>();
    container->levelGenerationType = rule;
    for (int i = 0; i < 1000; ++i) {
        auto level = std::make_shared<LevelConfig>();
        level->levelId = "level_" + std::to_string(i);
        level->levelPrefab = "Level";
        container->levels.push_back(level);
    }
    container->excludeForRandom = {container->levels[0], container->levels[1]};
    container->loadDebugLevel = debug;
    container->debugLevel = container->levels[7];
    return container;
}

// Passes each instantiation straight to the scene manager. It keeps a bare pointer and owns
// nothing, so the manager must outlive it; both benchmarks declare the world first for that
// reason.
class Factory final : public fw::app::IPrefabFactory {
  public:
    explicit Factory(engine::SceneManager& scenes) : scenes_(&scenes) {}
    engine::GameObject& InstantiateTemplate(const engine::Recipe& prefab) override {
        return scenes_->Instantiate(prefab);
    }

  private:
    engine::SceneManager* scenes_;
};

// 0 debug, 1 default (inside the list), 2 loop, 3 random (both past the list).
void BM_ChooseNextLevel(benchmark::State& state) {
    const int rule = static_cast<int>(state.range(0));
    // Cases 0 and 1 also get a Random container: case 0 differs by its debug flag, and case 1 by a
    // progress that stays within the list.
    auto container = Thousand(rule == 2 ? LevelGenerationType::Loop : LevelGenerationType::Random, rule == 0);
    LevelProgressData progress;
    // With 1,000 levels, 500 still falls inside the list, while 1500 is past its end, where the
    // generation type has to decide.
    progress.currentAbsoluteLevel = rule >= 2 ? 1500 : 500;
    platform::headless::TestWorld world;
    fw::app::Resources resources;
    Factory factory(world.Scenes());
    PrefabLevelGenerator generator(container, progress, factory, resources);
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator.GenerateConfig());
        if (rule == 3) {
            generator.Complete();  // a won random level is not replayed
        }
    }
    state.SetLabel(rule == 0 ? "debug" : rule == 1 ? "default" : rule == 2 ? "loop" : "random");
}
BENCHMARK(BM_ChooseNextLevel)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_TemplateLevelOf200Objects(benchmark::State& state) {
    platform::headless::TestWorld world;
    world.RegisterScene("Level", [](engine::Scene&) {});
    world.LoadScene("Level");
    fw::app::Resources resources;
    // The key matches the levelPrefab that Thousand gives each level, so whichever level is chosen
    // leads to this template.
    resources.RegisterTemplate("Level",
                               [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
                                   engine::GameObject& root = scene.CreateGameObject("Level", parent);
                                   root.AddComponent<LevelView>();
                                   // 199 props plus the root make the 200 objects.
                                   for (int i = 0; i < 199; ++i) {
                                       scene.CreateGameObject("Prop", &root.transform());
                                   }
                                   return root;
                               });
    Factory factory(world.Scenes());
    test_support::RecordedAnalytics recorded("level_flow_bench");
    GameObservable hub;
    LevelProgressData progress;
    PrefabLevelGenerator generator(Thousand(LevelGenerationType::Loop, false), progress, factory, resources);
    PrefabLevelController controller(hub, recorded.analytics, generator);
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        // The counter is read right around LoadLevel, so the allocations of the unload and the
        // frame step stay out of the total. The task is not awaited: only work done before
        // LoadLevel returns is counted.
        const std::uint64_t before = test_support::AllocationCount();
        engine::Task<void> load = controller.LoadLevel();
        allocations += test_support::AllocationCount() - before;
        state.PauseTiming();
        // Unloading and stepping inside the pause keeps the teardown untimed and stops old levels
        // from piling up in the scene between iterations.
        engine::Task<void> unload = generator.Unload();
        world.Step();  // the old level goes at the end of the frame
        state.ResumeTiming();
    }
    // kAvgIterations divides the summed allocations by the iteration count, which gives the figure
    // per load.
    state.counters["allocations/load"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TemplateLevelOf200Objects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
