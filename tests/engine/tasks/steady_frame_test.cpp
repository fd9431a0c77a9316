// Its own program: it replaces the global allocation functions to count allocations in steady frames.
#include <engine/tasks/tasks.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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
    const long before = g_allocations.load();
    const int ticksBefore = ticks;
    for (int i = 0; i < 100; ++i) {
        scheduler.RunFrame(1.0 / 60.0);
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
    EXPECT_EQ(ticks - ticksBefore, 200);  // each step waits for its own frame
}

}  // namespace
