// Its own program: it replaces the global allocation functions to count allocations in steady frames.
#include <engine/tasks/tasks.h>

#include <gtest/gtest.h>

#include <test_support/alloc_counter.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

using engine::Task;

Task<void> Ticker(int* ticks, engine::CancellationToken token) {
    while (true) {
        co_await engine::NextFrame(token);
        ++*ticks;
        co_await engine::Delay(0.0, token);
        ++*ticks;
    }
}

// The allocation checks are only as good as the counter: a task frame must show up in it.
TEST(SteadyFrame, TheCounterSeesCoroutineFrames) {
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler current(scheduler);
    engine::CancellationSource source;
    int ticks = 0;
    const std::uint64_t before = test_support::AllocationCount();
    Task<void> flow = Ticker(&ticks, source.Token());
    EXPECT_GT(test_support::AllocationCount() - before, 0u);
}

TEST(SteadyFrame, PumpingLongRunningFlowsAllocatesNothing) {
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler current(scheduler);
    engine::CancellationSource source;
    int ticks = 0;
    Task<void> a = Ticker(&ticks, source.Token());
    Task<void> b = Ticker(&ticks, source.Token());
    for (int i = 0; i < 10; ++i) {
        scheduler.RunFrame(1.0 / 60.0);  // warm-up: the scheduler's lists reach their size
    }
    const std::uint64_t before = test_support::AllocationCount();
    const int ticksBefore = ticks;
    for (int i = 0; i < 100; ++i) {
        scheduler.RunFrame(1.0 / 60.0);
    }
    EXPECT_EQ(test_support::AllocationCount() - before, 0u);
    EXPECT_EQ(ticks - ticksBefore, 200);  // each step waits for its own frame
}

}  // namespace
