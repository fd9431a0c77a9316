/*
 * Times small engine services one call at a time: noise, random numbers, curve and gradient
 * evaluation, atomic file writes and preferences. The computing benchmarks move their input on or
 * draw from a seeded generator. The file benchmarks share one temporary folder per process, which
 * each creates at its start and removes at its end, so none sees files left by another.
 */
#include <engine/services/curves.h>
#include <engine/services/file_io.h>
#include <engine/services/noise.h>
#include <engine/services/prefs.h>
#include <engine/services/random.h>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_PerlinNoise(benchmark::State& state) {
    float x = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::PerlinNoise(x, x * 0.5f));
        x += 0.013f;
    }
}
BENCHMARK(BM_PerlinNoise);

void BM_RandomFloatRange(benchmark::State& state) {
    // A fixed seed gives the same sequence of draws in every run.
    engine::Random r(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.Range(-1.0f, 1.0f));
    }
}
BENCHMARK(BM_RandomFloatRange);

void BM_RandomIntRange(benchmark::State& state) {
    engine::Random r(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.Range(0, 1000));
    }
}
BENCHMARK(BM_RandomIntRange);

void BM_CurveEvaluate(benchmark::State& state) {
    engine::AnimationCurve curve;
    const int keys = static_cast<int>(state.range(0));
    for (int i = 0; i < keys; ++i) {
        // Keys sit at times 0 to keys - 1, with values cycling through 0, 1, 2.
        curve.AddKey(engine::Keyframe(static_cast<float>(i), static_cast<float>(i % 3), 0.5f, -0.5f));
    }
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        t += 0.37f;
        // Time wraps only past keys, one unit beyond the last key, so the range after it is
        // sampled too. With 2 keys, t runs 0, 0.37, 0.74, 1.11, 1.48, 1.85, and 2.22 wraps to 0.
        if (t > static_cast<float>(keys)) {
            t = 0.0f;
        }
    }
}
BENCHMARK(BM_CurveEvaluate)->Arg(2)->Arg(8)->Arg(64);

void BM_GradientEvaluate(benchmark::State& state) {
    engine::Gradient g(
        {{engine::Color::Red(), 0.0f}, {engine::Color::Green(), 0.5f}, {engine::Color::Blue(), 1.0f}},
        {{1.0f, 0.0f}, {0.0f, 1.0f}});
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.Evaluate(t));
        t = t > 1.0f ? 0.0f : t + 0.01f;
    }
}
BENCHMARK(BM_GradientEvaluate);

// The process id keeps benchmark processes running at once out of each other's folder. An existing
// folder is no error, so repeated calls are fine.
std::filesystem::path BenchFolder() {
    auto dir =
        std::filesystem::temp_directory_path() / ("drill-services-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// A save-sized file, written the crash-safe way (two fsyncs per write dominate).
void BM_WriteFileAtomic(benchmark::State& state) {
    auto dir = BenchFolder();
    std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        // Each iteration writes the same path, so after the first one an existing file is being
        // replaced.
        auto status = engine::WriteFileAtomic(dir / "slot.sav", bytes, true);
        benchmark::DoNotOptimize(status.ok);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteFileAtomic)->Arg(1 << 10)->Arg(64 << 10)->Unit(benchmark::kMicrosecond);

void BM_PrefsGetInt(benchmark::State& state) {
    auto dir = BenchFolder();
    engine::Prefs prefs(dir / "prefs.json");
    for (int i = 0; i < 32; ++i) {
        prefs.SetInt("key_" + std::to_string(i), i);
    }
    for (auto _ : state) {
        // One of the 32 keys set above, so this times a lookup that succeeds.
        benchmark::DoNotOptimize(prefs.GetInt("key_17"));
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsGetInt);

void BM_PrefsSaveAndLoad(benchmark::State& state) {
    auto dir = BenchFolder();
    auto file = dir / "prefs.json";
    int round = 0;
    for (auto _ : state) {
        // A new Prefs each round opens the file the previous round saved, so construction is timed
        // along with the sets and the save.
        engine::Prefs prefs(file);
        ++round;  // new values every round, so each Save really writes
        for (int i = 0; i < 32; ++i) {
            prefs.SetInt("key_" + std::to_string(i), i + round);
        }
        benchmark::DoNotOptimize(prefs.Save().ok);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PrefsSaveAndLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
