// Frame cost of the tween manager: one Update over many running float tweens, beside its floor (the same
// eases over the same values in a plain loop); the ratio is printed after the table (target: at most 2x,
// and the cost per tween the same from 1,000 to 100,000 tweens); and object tweens over a real scene's
// transforms beside the same writes in a plain loop. The *VersusFloor benchmarks run a manager update and
// its floor in turn in every iteration and print their ratio as a counter, which a loaded machine moves
// far less than the ratio of two separate benchmarks.
#include <bench_support/ratios.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/transform.h"
#include "engine/tween/tween.h"
#include "platform/headless/test_world.h"

namespace {

void BM_UpdateRunningFloatTweens(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    engine::TweenManager tweens;
    tweens.Reserve(count);
    std::vector<float> values(count);
    for (int i = 0; i < count; ++i) {
        float* slot = &values[i];
        // Long enough that none finishes while the benchmark runs.
        tweens.Value(0.0f, 1.0f, 1e9f, [slot](float v) { *slot = v; }).SetEase(engine::Ease::InOutCubic);
    }
    for (auto _ : state) {
        tweens.Update(0.016f);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_UpdateRunningFloatTweens)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// What a frame of those tweens must do at least: advance the time, ease it and write the value.
struct PlainTween {
    float from;
    float to;
    float elapsed;
    float duration;
    engine::Ease ease;
};

void BM_FloorPlainEaseLoop(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<PlainTween> tweens(count, PlainTween{0.0f, 1.0f, 0.0f, 1e9f, engine::Ease::InOutCubic});
    std::vector<float> values(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            PlainTween& t = tweens[i];
            t.elapsed += 0.016f;
            values[i] = t.from + (t.to - t.from) * engine::EaseValue(t.ease, t.elapsed / t.duration);
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FloorPlainEaseLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Object tweens: LocalMove over N transforms of a real scene, each checked for life every frame as the
// manager does, beside the same eases written through SetLocalPosition in a plain loop.
struct ObjectWorld {
    platform::headless::TestWorld world;
    std::vector<engine::Transform*> parts;
    explicit ObjectWorld(std::size_t count) {
        world.RegisterScene("S", [](engine::Scene&) {});
        engine::Scene* scene = world.LoadScene("S");
        parts.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            parts.push_back(&scene->CreateGameObject("Part").transform());
        }
    }
};

// Built once per size and role and kept to the program's end (never torn down: a scene of 100,000
// objects takes seconds to tear down, which every repetition would otherwise pay again).
ObjectWorld& SharedWorld(std::size_t count, int role) {
    static auto* worlds = new std::map<std::pair<std::size_t, int>, std::unique_ptr<ObjectWorld>>();
    std::unique_ptr<ObjectWorld>& world = (*worlds)[{count, role}];
    if (!world) {
        world = std::make_unique<ObjectWorld>(count);
    }
    return *world;
}

void BM_UpdateRunningObjectTweens(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    ObjectWorld& objects = SharedWorld(count, 0);
    engine::TweenManager tweens;
    tweens.Reserve(count);
    for (engine::Transform* part : objects.parts) {
        tweens.LocalMove(*part, {1, 2, 3}, 1e9f).SetEase(engine::Ease::InOutCubic);
    }
    for (auto _ : state) {
        tweens.Update(0.016f);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateRunningObjectTweens)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_FloorPlainObjectEaseLoop(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    ObjectWorld& objects = SharedWorld(count, 1);
    std::vector<PlainTween> tweens(count, PlainTween{0.0f, 1.0f, 0.0f, 1e9f, engine::Ease::InOutCubic});
    const engine::Vector3 to{1, 2, 3};
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            PlainTween& t = tweens[i];
            t.elapsed += 0.016f;
            const float k = engine::EaseValue(t.ease, t.elapsed / t.duration);
            objects.parts[i]->SetLocalPosition(to * k);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FloorPlainObjectEaseLoop)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Both in turn in every iteration, each timed on its own, so that the drift of a shared machine falls on
// both alike; the `ratio` counter is the manager's time over the floor's. The separate pairs above show
// each with its data hot in the cache; here each finds part of its data evicted by the other.
using Clock = std::chrono::steady_clock;

void ReportInTurn(benchmark::State& state, Clock::duration ours, Clock::duration floor) {
    const double n = static_cast<double>(state.iterations()) * static_cast<double>(state.range(0));
    state.counters["ns_per_tween"] = std::chrono::duration<double, std::nano>(ours).count() / n;
    state.counters["floor_ns_per_tween"] = std::chrono::duration<double, std::nano>(floor).count() / n;
    state.counters["ratio"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(floor);
}

void BM_FloatTweensVersusFloor(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    engine::TweenManager tweens;
    tweens.Reserve(count);
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        float* slot = &values[i];
        tweens.Value(0.0f, 1.0f, 1e9f, [slot](float v) { *slot = v; }).SetEase(engine::Ease::InOutCubic);
    }
    std::vector<PlainTween> plain(count, PlainTween{0.0f, 1.0f, 0.0f, 1e9f, engine::Ease::InOutCubic});
    std::vector<float> plainValues(count);
    // A third loop, for reading the ratio only: the floor writing through a function pointer per value,
    // the least a manager of type-erased setters pays on top of the plain loop.
    struct CalledSetter {
        void (*call)(float* slot, float v);
        float* slot;
    };
    std::vector<CalledSetter> setters(count);
    std::vector<float> calledValues(count);
    for (std::size_t i = 0; i < count; ++i) {
        setters[i] = {[](float* slot, float v) { *slot = v; }, &calledValues[i]};
    }
    benchmark::DoNotOptimize(setters.data());  // keeps the calls indirect, as the manager's are
    std::vector<PlainTween> called = plain;
    Clock::duration ours{};
    Clock::duration floor{};
    Clock::duration calledFloor{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        tweens.Update(0.016f);
        benchmark::DoNotOptimize(values.data());
        const auto t1 = Clock::now();
        for (std::size_t i = 0; i < count; ++i) {
            PlainTween& t = plain[i];
            t.elapsed += 0.016f;
            plainValues[i] = t.from + (t.to - t.from) * engine::EaseValue(t.ease, t.elapsed / t.duration);
        }
        benchmark::DoNotOptimize(plainValues.data());
        const auto t2 = Clock::now();
        for (std::size_t i = 0; i < count; ++i) {
            PlainTween& t = called[i];
            t.elapsed += 0.016f;
            setters[i].call(setters[i].slot,
                            t.from + (t.to - t.from) * engine::EaseValue(t.ease, t.elapsed / t.duration));
        }
        benchmark::DoNotOptimize(calledValues.data());
        calledFloor += Clock::now() - t2;
        floor += t2 - t1;
        ours += t1 - t0;
    }
    ReportInTurn(state, ours, floor);
    state.counters["ratio_to_called_floor"] =
        std::chrono::duration<double>(ours) / std::chrono::duration<double>(calledFloor);
}
BENCHMARK(BM_FloatTweensVersusFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ObjectTweensVersusFloor(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    ObjectWorld& objects = SharedWorld(count, 0);
    ObjectWorld& plainObjects = SharedWorld(count, 1);
    engine::TweenManager tweens;
    tweens.Reserve(count);
    for (engine::Transform* part : objects.parts) {
        tweens.LocalMove(*part, {1, 2, 3}, 1e9f).SetEase(engine::Ease::InOutCubic);
    }
    std::vector<PlainTween> plain(count, PlainTween{0.0f, 1.0f, 0.0f, 1e9f, engine::Ease::InOutCubic});
    const engine::Vector3 to{1, 2, 3};
    Clock::duration ours{};
    Clock::duration floor{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        tweens.Update(0.016f);
        const auto t1 = Clock::now();
        for (std::size_t i = 0; i < count; ++i) {
            PlainTween& t = plain[i];
            t.elapsed += 0.016f;
            const float k = engine::EaseValue(t.ease, t.elapsed / t.duration);
            plainObjects.parts[i]->SetLocalPosition(to * k);
        }
        floor += Clock::now() - t1;
        ours += t1 - t0;
    }
    ReportInTurn(state, ours, floor);
}
BENCHMARK(BM_ObjectTweensVersusFloor)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Create a short tween and let it run out, as UI code does every few frames.
void BM_CreateAndFinishTweens(benchmark::State& state) {
    engine::TweenManager tweens;
    tweens.Reserve(256);
    float value = 0.0f;
    int done = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            tweens.Value(0.0f, 1.0f, 0.01f, [&value](float v) { value = v; }).OnComplete([&done] { ++done; });
        }
        tweens.Update(0.02f);
    }
    benchmark::DoNotOptimize(done);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_CreateAndFinishTweens)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::RunWithRatios(
        argc, argv,
        {{"BM_UpdateRunningFloatTweens/1000", "BM_FloorPlainEaseLoop/1000", 2.0},
         {"BM_UpdateRunningFloatTweens/10000", "BM_FloorPlainEaseLoop/10000", 2.0},
         {"BM_UpdateRunningFloatTweens/100000", "BM_FloorPlainEaseLoop/100000", 2.0},
         // Growth per tween from 1,000 to 100,000 (1 is linear).
         {"BM_UpdateRunningFloatTweens/100000", "BM_UpdateRunningFloatTweens/1000", 1.5, 100.0},
         {"BM_UpdateRunningObjectTweens/1000", "BM_FloorPlainObjectEaseLoop/1000", 2.0},
         {"BM_UpdateRunningObjectTweens/100000", "BM_FloorPlainObjectEaseLoop/100000", 2.0}});
}
