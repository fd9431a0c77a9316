// Frame costs of the engine loop on the headless backend, and heap allocations per steady frame
// (counted by a global operator new; reported as the "allocs/frame" counter, which must be 0).
// Update dispatch runs beside its floor (the same virtual calls in a plain loop) and the ratio is
// printed after the table; GetComponent is measured for a present and an absent type; world placement
// reads are measured in a steady frame and right after an ancestor moved.
#include <benchmark/benchmark.h>
#include <engine/core/player.h>
#include <engine/log.h>
#include <platform/headless/headless_backend.h>

#include <bench_support/ratios.h>
#include <test_support/alloc_counter.h>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

struct Filler : engine::Component {};
struct Absent : engine::Component {};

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

// The floor of BM_FrameWithUpdatingObjects: the same number of virtual Update calls with the same body,
// on objects allocated one by one as components are, in a plain loop.
struct PlainBase {
    virtual ~PlainBase() = default;
    virtual void Update() = 0;
};
struct PlainSpinner : PlainBase {
    float angle = 0.0f;
    void Update() override { angle += 1.0f; }
};

// Every call stays an indirect call through the table, as the engine's are (it cannot see the
// component classes): without this GCC sees the one override here and inlines it behind a test.
__attribute__((optimize("no-devirtualize-speculatively", "no-devirtualize"))) void BM_FloorVirtualUpdates(
    benchmark::State& state) {
    std::vector<std::unique_ptr<PlainBase>> objects;
    for (int i = 0; i < state.range(0); ++i) {
        objects.push_back(std::make_unique<PlainSpinner>());
    }
    for (auto _ : state) {
        for (const auto& o : objects) {
            o->Update();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorVirtualUpdates)->Arg(1000)->Arg(10000);

// Hooks of every phase, as the task, tween, UI and DI modules install them.
void BM_FrameWithHooks(benchmark::State& state) {
    platform::headless::HeadlessBackend backend(1.0 / 60.0);
    engine::Player player(backend);
    int calls = 0;
    std::vector<engine::ScopedConnection> hooks;
    for (std::size_t p = 0; p < engine::kFramePhaseCount; ++p) {
        hooks.push_back(player.AddFrameHook(static_cast<engine::FramePhase>(p), [&calls] { ++calls; }));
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

// The same object asked for a type it does not carry, as "if (auto* x = GetComponent<X>())" does.
void BM_GetComponentAbsent(benchmark::State& state) {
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
        benchmark::DoNotOptimize(go.GetComponent<Absent>());
    }
}
BENCHMARK(BM_GetComponentAbsent);

// Alternating present and absent lookups on one object, so neither can live off the other's memo.
void BM_GetComponentHitThenMiss(benchmark::State& state) {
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
        benchmark::DoNotOptimize(go.GetComponent<Absent>());
    }
}
BENCHMARK(BM_GetComponentHitThenMiss);

// A car-like hierarchy: a body under a root, four wheels with a hub and a tyre each, and a chain six
// deep (a mast with parts on it): 17 transforms whose world positions are read every frame.
struct CarLike {
    std::vector<engine::Transform*> all;
    engine::Transform* root = nullptr;
};
CarLike MakeCarLike(engine::Scene& scene) {
    CarLike car;
    car.root = &scene.CreateGameObject("Car").transform();
    car.root->SetPosition({3, 0, 40});
    car.root->SetEulerAngles({0, 15, 0});
    auto& body = scene.CreateGameObject("Body", car.root).transform();
    body.SetLocalPosition({0, 0.5f, 0});
    car.all = {car.root, &body};
    for (int w = 0; w < 4; ++w) {
        auto& wheel = scene.CreateGameObject("Wheel", &body).transform();
        wheel.SetLocalPosition({w % 2 ? 1.0f : -1.0f, -0.3f, w < 2 ? 1.5f : -1.5f});
        auto& hub = scene.CreateGameObject("Hub", &wheel).transform();
        hub.SetLocalEulerAngles({0, 0, 90});
        auto& tyre = scene.CreateGameObject("Tyre", &wheel).transform();
        tyre.SetLocalScale({1, 0.4f, 1});
        car.all.insert(car.all.end(), {&wheel, &hub, &tyre});
    }
    engine::Transform* parent = &body;
    for (int d = 0; d < 3; ++d) {
        parent = &scene.CreateGameObject("Mast", parent).transform();
        parent->SetLocalPosition({0, 0.7f, 0});
        car.all.push_back(parent);
    }
    return car;
}

void BM_WorldPositionReadSteady(benchmark::State& state) {
    platform::headless::HeadlessBackend backend;
    engine::Player player(backend);
    player.Scenes().RegisterScene("Bench", [](engine::Scene&) {});
    engine::Scene* scene = player.Scenes().LoadScene("Bench");
    CarLike car = MakeCarLike(*scene);
    for (auto _ : state) {
        for (engine::Transform* t : car.all) {
            benchmark::DoNotOptimize(t->Position());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(car.all.size()));
}
BENCHMARK(BM_WorldPositionReadSteady);

// The frame of a moving car: the root moves, then every part's position and rotation is read.
void BM_WorldPlacementReadAfterRootMove(benchmark::State& state) {
    platform::headless::HeadlessBackend backend;
    engine::Player player(backend);
    player.Scenes().RegisterScene("Bench", [](engine::Scene&) {});
    engine::Scene* scene = player.Scenes().LoadScene("Bench");
    CarLike car = MakeCarLike(*scene);
    float z = 0;
    for (auto _ : state) {
        car.root->SetLocalPosition({3, 0, z += 0.01f});
        for (engine::Transform* t : car.all) {
            benchmark::DoNotOptimize(t->Position());
            benchmark::DoNotOptimize(t->Rotation());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(car.all.size()));
}
BENCHMARK(BM_WorldPlacementReadAfterRootMove);

}  // namespace

int main(int argc, char** argv) {
    engine::log::SetLevel(
        engine::LogLevel::Error);  // the players' start-up info lines would clutter the table
    return bench_support::RunWithRatios(
        argc, argv,
        {{"BM_FrameWithUpdatingObjects/1000", "BM_FloorVirtualUpdates/1000", 2.0},
         {"BM_FrameWithUpdatingObjects/10000", "BM_FloorVirtualUpdates/10000", 2.0}});
}
