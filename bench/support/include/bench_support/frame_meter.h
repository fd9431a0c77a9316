#pragma once
// FrameMeter: the time and the heap allocations of each measured frame, for the steady-frame benchmarks.
// Frame times go into storage reserved up front (frames past it are counted but not timed), so the meter
// itself allocates nothing inside the measurement. Needs a program linked with drill_alloc_counter.
//
//   bench_support::FrameMeter meter(state.max_iterations);
//   for (auto _ : state) {
//       meter.Frame([&] { world.Player().RunFrame(); });
//   }
//   meter.Report(state);

#include <test_support/alloc_counter.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bench_support {

class FrameMeter {
  public:
    explicit FrameMeter(std::size_t timedFrames) { micros_.reserve(timedFrames); }

    template <class RunFrame>
    void Frame(RunFrame&& run) {
        const std::uint64_t before = test_support::AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const auto t1 = std::chrono::steady_clock::now();
        const std::uint64_t made = test_support::AllocationCount() - before;
        allocations_ += made;
        allocatingFrames_ += made != 0 ? 1 : 0;
        ++frames_;
        if (micros_.size() < micros_.capacity()) {
            micros_.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
    }

    std::uint64_t Frames() const { return frames_; }

    // "median_us" (of the timed frames), "allocs/frame" and "alloc_frames" (the frames that allocated at
    // all).
    void Report(benchmark::State& state) {
        std::sort(micros_.begin(), micros_.end());
        state.counters["median_us"] = micros_.empty() ? 0.0 : micros_[micros_.size() / 2];
        state.counters["allocs/frame"] =
            frames_ ? static_cast<double>(allocations_) / static_cast<double>(frames_) : 0.0;
        state.counters["alloc_frames"] = static_cast<double>(allocatingFrames_);
    }

  private:
    std::vector<double> micros_;
    std::uint64_t allocations_ = 0;
    std::uint64_t allocatingFrames_ = 0;
    std::uint64_t frames_ = 0;
};

}  // namespace bench_support
