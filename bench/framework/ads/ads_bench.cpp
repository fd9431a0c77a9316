// The ads library's per-frame and per-call costs: the connectivity loop's share of a frame (a frame of the
// same scheduler without a tracker beside it), its heap allocations per frame, one HEAD probe round trip
// to a loopback endpoint; an availability check per placement (beside the bare placement lookup, the
// floor) and its allocations; frames from a rewarded request to the reward with a 0-latency SDK stand-in.
#include <fw/ads/ads_service.h>
#include <fw/ads/connectivity.h>
#include <fw/ads/mopub_adapter.h>

#include <engine/services/prefs.h>
#include <sdk/mediation/mediation_sdk.h>

#include <engine/log.h>
#include <servers/loopback_server.h>

#include <benchmark/benchmark.h>
#include <test_support/alloc_counter.h>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// The route is registered before Start, so it exists when the first request arrives; httplib also
// answers a HEAD request through the matching GET handler. Both connectivity benchmarks declare
// this server ahead of the client and tracker, so it is destroyed after them.
struct ProbeServer {
    ProbeServer() {
        server.Http().Get(
            "/", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
        server.Start();
    }
    servers::LoopbackServer server;
};

// Appends the "/" that the server's only route listens on; the other settings keep their defaults.
fw::ads::ConnectivitySettings Settings(const ProbeServer& probe) {
    fw::ads::ConnectivitySettings settings;
    settings.probeUrl = probe.server.BaseUrl() + "/";
    return settings;
}

// Frames of 1/60 s with the tracker running: 300 paused frames between each probe, the real mix.
void BM_ConnectivityLoopPerFrame(benchmark::State& state) {
    // Keeps lower-level log output out of the timings. The end of the function sets Info outright
    // instead of restoring the level found here.
    engine::log::SetLevel(engine::LogLevel::Error);
    ProbeServer probe;
    // Declaration order matters: the tracker is destroyed first, while the client and scheduler it
    // was given still exist.
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler current(scheduler);
    engine::net::WebClient client(scheduler);
    // Left empty for Arg(0), so both rows share one setup and differ only by the tracker.
    std::optional<fw::ads::NetworkConnectionTracker> tracker;
    if (state.range(0) != 0) {
        tracker.emplace(
            scheduler, client, [] { return true; }, Settings(probe));
        tracker->Start();
        // Finishes the first probe before anything is measured. RunFrame is told that 1/60 s has
        // passed without really waiting, so the short sleep gives the threads serving the request
        // real time to run.
        while (tracker->ProbeCount() < 1) {
            scheduler.RunFrame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    std::uint64_t frames = 0;
    // Read after the warm-up, so setup and the first probe stay out of the per-frame figure.
    const std::uint64_t allocsBefore = test_support::AllocationCount();
    for (auto _ : state) {
        scheduler.RunFrame(1.0 / 60.0);
        ++frames;
    }
    // An average that may fall below one: 30 allocations over 600 frames show as 0.05.
    state.counters["allocs/frame"] =
        static_cast<double>(test_support::AllocationCount() - allocsBefore) / static_cast<double>(frames);
    if (tracker) {
        // Includes the warm-up probe, so a value of 1 means that none was added during the
        // measured frames.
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
        // A new tracker per iteration gives each probe its own count to wait for. Its
        // construction, start and destruction are timed too, while the server and client are
        // shared and stay outside.
        fw::ads::NetworkConnectionTracker tracker(
            scheduler, client, [] { return true; }, Settings(probe));
        tracker.Start();
        while (tracker.ProbeCount() < 1) {
            // Pump takes no time step, and yielding instead of sleeping avoids adding a sleep
            // interval to the measured round trip.
            scheduler.Pump();
            std::this_thread::yield();
        }
        benchmark::DoNotOptimize(tracker.HasConnection());
    }
    engine::log::SetLevel(engine::LogLevel::Info);
}
BENCHMARK(BM_ProbeRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Constant connectivity, so that no probe or network traffic enters the library's figures. Nothing
// emits the signal, so subscribers get no change event.
class Online final : public fw::ads::IConnectivity {
  public:
    bool HasConnection() override { return true; }
    engine::Sink<bool> OnConnectivityChangedEvent() override { return changed_; }

  private:
    engine::Signal<bool> changed_;
};

// The whole library over the SDK stand-in with every ad loaded.
struct Library {
    // Builds in dependency order: the SDK settings are filled before the SDK takes them, the
    // adapter wraps the SDK, and the model receives config, adapter and analytics before the
    // services run.
    explicit Library(double latency) {
        sdkSettings.initLatencySeconds = latency;
        sdkSettings.loadLatencySeconds = latency;
        // Zero-length ads, so the reward benchmark counts the library's own frames and not playing
        // time.
        sdkSettings.adSeconds = 0.0;
        sdk.emplace(scheduler, sdkSettings);
        fw::ads::MoPubAdsSettings units;
        units.interUnit = "i";
        units.rewardUnit = "r";
        units.bannerUnitPhone = "b";
        adapter = std::make_shared<fw::ads::MoPubAdsAdapter>(*sdk, units, false);
        auto config = std::make_shared<fw::ads::AdsConfig>();
        config->isInterEnabled = config->isRewardedEnable = config->isBannerEnabled = true;
        // All three ad kinds share this list, so the floor's lookup among the interstitial
        // placements stands for each of them. The benchmark's "unlisted" name is absent on purpose
        // to exercise a miss.
        config->interPlacements = R"({"value":["main_screen","victory_screen","restart_screen"]})";
        config->rewardPlacements = config->interPlacements;
        config->bannerPlacements = config->interPlacements;
        // Must follow the placement strings it parses.
        config->ParsePlacements();
        model.InstallAdsConfig(config);
        model.InstallAdsAdapter(adapter);
        model.InstallAdsAnalytics(std::make_shared<Quiet>());
        display.emplace(model, time, counters, permissions, online, scheduler);
        available.emplace(model, time, online);
        display->Initialize();
        display->RunSDK();
        // Stops as soon as both ad kinds are ready, or after 120 frames, which is 2 s of scheduler
        // time. Banners are not waited for.
        for (int i = 0; i < 120 && !(adapter->IsInterstitialReady() && adapter->IsRewardedReady()); ++i) {
            scheduler.RunFrame(1.0 / 60.0);
        }
    }
    struct Quiet final : fw::ads::IAdsAnalytics {
        void Track(std::string_view, const fw::ads::AdsParameters*) override {}
    };
    // Members are destroyed in reverse order, so the services go before the trackers and model,
    // and those before the SDK and scheduler.
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler current{scheduler};
    engine::Prefs prefs{""};
    sdk::mediation::MediationSettings sdkSettings;
    std::optional<sdk::mediation::MediationSdk> sdk;
    std::shared_ptr<fw::ads::MoPubAdsAdapter> adapter;
    fw::ads::InternalAdsServiceModel model;
    // Captures this, so a Library must stay at the address where it was built.
    fw::ads::AdsTimeTracker time{[this] { return scheduler.Now(); }};
    fw::ads::AdsPerformTracker counters{prefs};
    fw::ads::AdsPermissionTracker permissions;
    Online online;
    std::optional<fw::ads::AdsDisplayService> display;
    std::optional<fw::ads::AdsAvailableService> available;
};

void BM_AvailabilityPerPlacement(benchmark::State& state) {
    Library library(0.0);
    const char* placements[] = {"main_screen", "victory_screen", "restart_screen", "unlisted"};
    std::size_t i = 0;
    const std::uint64_t allocsBefore = test_support::AllocationCount();
    for (auto _ : state) {
        // The mask cycles through indices 0, 1, 2, 3, 0, so one call in four asks for the unlisted
        // placement.
        const char* placement = placements[i++ & 3];
        bool any = false;
        switch (state.range(0)) {
            case 0:
                any = library.available->IsInterstitialAvailable(placement);
                break;
            case 1:
                any = library.available->IsRewardedAvailable(placement);
                break;
            case 2:
                any = library.available->IsBannerAvailable(placement);
                break;
            default:  // the floor: the placement lookup alone
                any = library.model.Config().InterPlacements.HasPlacement(placement);
                break;
        }
        benchmark::DoNotOptimize(any);
    }
    state.counters["allocs/call"] = static_cast<double>(test_support::AllocationCount() - allocsBefore) /
                                    static_cast<double>(state.iterations());
    const char* labels[] = {"interstitial", "rewarded", "banner", "placement lookup alone (floor)"};
    // The labels are indexed by the benchmark argument, so they must stay in step with the switch
    // cases and DenseRange(0, 3).
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_AvailabilityPerPlacement)->DenseRange(0, 3);

// Frames of 1/60 s from ShowRewardedAsync to the reward and to the call's result (the result waits out
// the grace period in which a late reward still counts).
void BM_RewardedRequestToRewardFrames(benchmark::State& state) {
    engine::log::SetLevel(engine::LogLevel::Error);
    Library library(0.0);
    double toReward = 0;
    double toResult = 0;
    for (auto _ : state) {
        // The counter keeps growing across iterations, so a reward is recognised by a rise above
        // this starting value.
        const int before = library.counters.RewardedCounter();
        engine::Task<bool> show = library.display->ShowRewardedAsync("victory_screen");
        int frames = 0;
        int rewardFrame = -1;
        // Gives up after 1000 frames, about 16.7 s of scheduler time.
        while (!show.IsDone() && frames < 1000) {
            library.scheduler.RunFrame(1.0 / 60.0);
            ++frames;
            if (rewardFrame < 0 && library.counters.RewardedCounter() > before) {
                rewardFrame = frames;
            }
        }
        // IsDone is tested first so that Result is read only from a finished task. SkipWithError
        // does not leave the loop by itself, hence the break.
        if (!show.IsDone() || !show.Result()) {
            state.SkipWithError("the rewarded ad did not pay");
            break;
        }
        toReward += rewardFrame;
        toResult += frames;
        // These reload frames count towards neither frame counter, though they do fall within the
        // iteration's measured time.
        for (int i = 0; i < 10 && !library.adapter->IsRewardedReady(); ++i) {
            library.scheduler.RunFrame(1.0 / 60.0);  // the next one loads
        }
    }
    state.counters["frames_to_reward"] = toReward / static_cast<double>(state.iterations());
    state.counters["frames_to_result"] = toResult / static_cast<double>(state.iterations());
    engine::log::SetLevel(engine::LogLevel::Info);
}
BENCHMARK(BM_RewardedRequestToRewardFrames)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
