// A steady connectivity probe must not touch the heap on the main thread. This binary counts every
// global operator new, so it lives apart from the other tests. Offline, the client answers without its
// worker, so every allocation counted here is the main thread's.
#include <fw/ads/connectivity.h>

#include <gtest/gtest.h>

#include <test_support/alloc_counter.h>

namespace {

TEST(ConnectivityProbe, SteadyProbesAllocateNothingOnTheMainThread) {
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler current(scheduler);
    engine::net::WebClient client(scheduler, [] { return false; });
    fw::ads::ConnectivitySettings settings;
    // Longer than any short-string buffer, as real endpoints are.
    settings.probeUrl = "https://connectivity-probe.example.invalid/generate_204";
    settings.caFile = "/nonexistent/ca-bundle-for-the-probe-endpoint.pem";
    fw::ads::NetworkConnectionTracker tracker(
        scheduler, client, [] { return true; }, settings);
    tracker.Start();

    // 20 frames a probe; the first probes grow the lists and the client's reused state.
    auto runFrames = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            scheduler.RunFrame(0.25);
        }
    };
    runFrames(60);
    const int probesBefore = tracker.ProbeCount();
    const std::uint64_t before = test_support::AllocationCount();
    runFrames(200);
    const std::uint64_t made = test_support::AllocationCount() - before;
    EXPECT_GE(tracker.ProbeCount() - probesBefore, 9) << "the probes must keep going while counted";
    EXPECT_EQ(made, 0u) << "over " << tracker.ProbeCount() - probesBefore << " probes";
    EXPECT_FALSE(tracker.HasConnection());
    EXPECT_EQ(client.InFlight(), 0u);
}

}  // namespace
