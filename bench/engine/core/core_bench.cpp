// Frame costs of the engine loop on the headless backend, and heap allocations per steady frame
// (counted by a global operator new; reported as the "allocs/frame" counter, which must be 0).
#include <benchmark/benchmark.h>
#include <engine/core/player.h>
#include <engine/log.h>
#include <platform/headless/headless_backend.h>

#include <test_support/alloc_counter.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

struct Filler : engine::Component {};

struct Spinner : engine::Component {
    float angle = 0.0f;
    void Update() override { angle += 1.0f; }
};

// Runs warm-up frames, then the timed frames, and reports allocations per timed frame.
void RunFrames(benchmark::State& state, engine::Player& player) {
    for (int i = 0; i < 10; ++i) {
        player.RunFrame();
    }
    const std::uint64_t before = test_support::AllocationCount();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        player.RunFrame();
        ++frames;
    }
    const std::uint64_t allocations = test_support::AllocationCount() - before;
    state.counters["allocs/frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
}

void BM_IdleFrame(benchmark::State& state) {
    platform::headless::HeadlessBackend backend(1.0 / 60.0);
    engine::Player player(backend);
    RunFrames(state, player);
}
BENCHMARK(BM_IdleFrame);

void BM_FrameWithUpdatingObjects(benchmark::State& state) {
    platform::headless::HeadlessBackend backend(1.0 / 60.0);
    engine::Player player(backend);
    const auto count = static_cast<int>(state.range(0));
    player.Scenes().RegisterScene("Bench", [count](engine::Scene& scene) {
        for (int i = 0; i < count; ++i) {
            scene.CreateGameObject("Spinner").AddComponent<Spinner>();
        }
    });
    player.Scenes().LoadScene("Bench");
    RunFrames(state, player);
}
BENCHMARK(BM_FrameWithUpdatingObjects)->Arg(1000)->Arg(10000);

// Hooks of every phase, as the task, tween, UI and DI modules install them.
void BM_FrameWithHooks(benchmark::State& state) {
    platform::headless::HeadlessBackend backend(1.0 / 60.0);
    engine::Player player(backend);
    int calls = 0;
    for (std::size_t p = 0; p < engine::kFramePhaseCount; ++p) {
        player.AddFrameHook(static_cast<engine::FramePhase>(p), [&calls] { ++calls; });
    }
    RunFrames(state, player);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_FrameWithHooks);

void BM_GetComponent(benchmark::State& state) {
    platform::headless::HeadlessBackend backend;
    engine::Player player(backend);
    player.Scenes().RegisterScene("Bench", [](engine::Scene&) {});
    engine::Scene* scene = player.Scenes().LoadScene("Bench");
    auto& go = scene->CreateGameObject("Many");
    for (int i = 0; i < 4; ++i) {
        go.AddComponent<Filler>();
    }
    go.AddComponent<Spinner>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(go.GetComponent<Spinner>());
    }
}
BENCHMARK(BM_GetComponent);

}  // namespace

int main(int argc, char** argv) {
    engine::log::SetLevel(
        engine::LogLevel::Error);  // the players' start-up info lines would clutter the table
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
