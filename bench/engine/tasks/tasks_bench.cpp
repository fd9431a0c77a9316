#include <engine/tasks/tasks.h>

#include <benchmark/benchmark.h>

namespace {

using engine::Task;

Task<int> Produce(int value) {
    co_return value + 1;
}

Task<int> Consume(int value) {
    co_return co_await Produce(value);
}

// Create a Task<int>, complete it and await it from another task.
void BM_CreateCompleteAwaitTask(benchmark::State& state) {
    int value = 0;
    for (auto _ : state) {
        Task<int> task = Consume(value);
        value = task.Result();
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_CreateCompleteAwaitTask);

Task<void> FrameLoop(long* resumes) {
    while (true) {
        co_await engine::NextFrame();
        ++*resumes;
    }
}

// One coroutine parked on NextFrame, resumed by each Pump and parked again.
void BM_NextFrameRoundTrip(benchmark::State& state) {
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler current(scheduler);
    long resumes = 0;
    Task<void> loop = FrameLoop(&resumes);
    for (auto _ : state) {
        scheduler.Pump();
    }
    benchmark::DoNotOptimize(resumes);
    state.counters["resumes"] = static_cast<double>(resumes);
}
BENCHMARK(BM_NextFrameRoundTrip);

// A completion source finished by hand with one awaiting task.
void BM_CompletionSourceRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        engine::TaskCompletionSource<int> source;
        Task<int> task = source.GetTask();
        source.SetResult(3);
        benchmark::DoNotOptimize(task.Result());
    }
}
BENCHMARK(BM_CompletionSourceRoundTrip);

}  // namespace

BENCHMARK_MAIN();
