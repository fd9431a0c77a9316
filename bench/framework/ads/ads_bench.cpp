// The ads library's per-frame and per-call costs: the connectivity loop's share of a frame (a frame of the
// same scheduler without a tracker beside it, and the ratio), its heap allocations per frame, and one HEAD
// probe round trip to a loopback endpoint.
#include <fw/ads/connectivity.h>

#include <engine/log.h>
#include <servers/loopback_server.h>

#include <benchmark/benchmark.h>
#include <test_support/alloc_counter.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

struct ProbeServer {
    ProbeServer() {
        server.Http().Get(
            "/", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
        server.Start();
    }
    servers::LoopbackServer server;
};

fw::ads::ConnectivitySettings Settings(const ProbeServer& probe) {
    fw::ads::ConnectivitySettings settings;
    settings.probeUrl = probe.server.BaseUrl() + "/";
    return settings;
}

// Frames of 1/60 s with the tracker running: 300 paused frames between each probe, the real mix.
void BM_ConnectivityLoopPerFrame(benchmark::State& state) {
    engine::log::SetLevel(engine::LogLevel::Error);
    ProbeServer probe;
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler current(scheduler);
    engine::net::WebClient client(scheduler);
    std::optional<fw::ads::NetworkConnectionTracker> tracker;
    if (state.range(0) != 0) {
        tracker.emplace(
            scheduler, client, [] { return true; }, Settings(probe));
        tracker->Start();
        while (tracker->ProbeCount() < 1) {
            scheduler.RunFrame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    std::uint64_t frames = 0;
    const std::uint64_t allocsBefore = test_support::AllocationCount();
    for (auto _ : state) {
        scheduler.RunFrame(1.0 / 60.0);
        ++frames;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(test_support::AllocationCount() - allocsBefore) / static_cast<double>(frames);
    if (tracker) {
        state.counters["probes"] = tracker->ProbeCount();
    }
    state.SetLabel(state.range(0) != 0 ? "with tracker" : "scheduler alone (floor)");
    engine::log::SetLevel(engine::LogLevel::Info);
}
BENCHMARK(BM_ConnectivityLoopPerFrame)->Arg(0)->Arg(1);

// One probe from its start to the flag: HEAD on loopback through the worker and the scheduler.
void BM_ProbeRoundTrip(benchmark::State& state) {
    engine::log::SetLevel(engine::LogLevel::Error);
    ProbeServer probe;
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler current(scheduler);
    engine::net::WebClient client(scheduler);
    for (auto _ : state) {
        fw::ads::NetworkConnectionTracker tracker(
            scheduler, client, [] { return true; }, Settings(probe));
        tracker.Start();
        while (tracker.ProbeCount() < 1) {
            scheduler.Pump();
            std::this_thread::yield();
        }
        benchmark::DoNotOptimize(tracker.HasConnection());
    }
    engine::log::SetLevel(engine::LogLevel::Info);
}
BENCHMARK(BM_ProbeRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
