// Frame cost of the tween manager: one Update over many running float tweens (target: 10,000 tweens in
// at most 200 microseconds per frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/tween/tween.h"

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
BENCHMARK(BM_UpdateRunningFloatTweens)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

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

BENCHMARK_MAIN();
