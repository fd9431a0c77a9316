// Analytics costs, each measured on the real path:
//   Track            one event with five parameters through the sink and the five networks (the common
//                    parameters, the conversions, the SDK stand-ins, the collector record appended to the
//                    on-disk queue), beside the floor: the same five SDK calls made directly with the
//                    parameters already in the SDKs' form. Median per event, allocations per event.
//   DurableEnqueue   appending one 200-byte record to the on-disk queue (write before return, flushes
//                    grouped by the worker); memory per queued record.
//   UploadThroughput 20,000 queued events sent to the loopback collector stand-in through the engine's
//                    HTTP client in batches of 500; events per second.
//   UploaderTick     the uploader's frame call while a batch is out and while idle.
#include <fw/analytics/analytics_module.h>
#include <fw/analytics/analytics_service.h>
#include <fw/analytics/analytics_settings.h>
#include <fw/analytics/networks.h>
#include <fw/data/data_container.h>
#include <fw/levels/level_services.h>
#include <fw/profile/user_profile_model.h>
#include <fw/settings/settings_services.h>

#include <engine/di/container.h>
#include <engine/log.h>
#include <engine/net/web_client.h>
#include <engine/tasks/scheduler.h>
#include <servers/standin_services.h>
#include <test_support/alloc_counter.h>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace fw::analytics;

// Sorts its own copy, so the caller's samples keep their order, and picks the element at the
// rounded-down rank without interpolating. With 20,000 samples, p = 0.5 gives 9999.5 and so index
// 9999, and p = 0.99 gives index 19799. p must lie between 0 and 1; an empty input yields 0.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) {
        return 0.0;
    }
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// The process id separates concurrent runs and the counter separates calls within one run.
// Whatever an earlier process with the same id left there is deleted. The folder itself is not
// created here, and callers remove it when they finish.
std::filesystem::path ScratchFolder(const char* what) {
    static int counter = 0;
    auto path =
        std::filesystem::current_path() / ("fw-analytics-bench-" + std::string(what) + "-" +
                                           std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path);
    return path;
}

// The project container of the analytics module over a scratch folder, consent given, every SDK ready.
struct Project {
    Project() : folder(ScratchFolder("project")), scope(scheduler) {
        settings.collector.endpoint = "http://127.0.0.1:9/events";
        settings.collector.apiKey = "fake-collector-key-0000";
        settings.reporter.apiKey = "fake-reporter-key-0000";
        settings.attribution.devKey = "fakeDevKey000000000000";
        // Well above what the benchmark logs: 20,000 iterations, each with one tracked event and
        // one floor event, make about 40,000 records, so the limit does not come into play.
        settings.collector.maxQueuedEvents = 1'000'000;
        // Given before the container is built, so the services find consent already set.
        consent.Set(true);
        container.emplace();
        auto& c = *container;
        c.Bind<fw::data::DataContainer>().FromInstance(std::make_shared<fw::data::DataContainer>(folder));
        fw::settings::RegisterSettingsData(c);
        c.Install<fw::profile::UserProfileInstaller>();
        c.Install<fw::levels::LevelSystemInstaller>();
        // The container gets a copy, so the settings must be complete by this point; later changes
        // to the member do not reach it.
        c.Bind<AnalyticsSettings>().FromInstance(std::make_shared<AnalyticsSettings>(settings));
        c.Bind<IAnalyticsConsent>().FromInstance(consent);
        c.Install<AnalyticsInstaller>();
        c.Build();
        auto& firebase = c.Resolve<FirebaseService>();
        // Waits in real time for at most 5 s, pumping so that completions posted to the scheduler
        // can run. A timeout is not reported here; the benchmark checks readiness itself before
        // measuring.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!firebase.IsFirebaseInitialized() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            scheduler.Pump();
        }
        scheduler.RunFrame(0.1);  // the social SDK's completion
    }
    ~Project() {
        // The container goes first so that the services it owns are gone before their folder is
        // deleted. The error_code overload keeps a failed deletion from throwing out of the
        // destructor.
        container.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The scheduler must be declared before the scope that is constructed from it, and the
    // container comes last because its services depend on the members above.
    std::filesystem::path folder;
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler scope;
    AnalyticsSettings settings;
    PrefsAnalyticsConsent consent{nullptr};
    std::optional<engine::di::Container> container;
};

void BM_TrackFiveParametersThroughSinkAndFiveNetworks(benchmark::State& state) {
    // Stays off after this benchmark returns, so it also covers those that run later in the same
    // process.
    engine::log::SetConsoleEnabled(false);
    Project project;
    auto& c = *project.container;
    IAnalyticsService& sink = c.Resolve<IAnalyticsService>();
    auto& amplitude = c.Resolve<AmplitudeAnalyticsNetwork>();
    auto& metrica = c.Resolve<AppMetricaAnalyticsNetwork>();
    auto& facebook = c.Resolve<FacebookAnalyticsNetwork>();
    auto& firebase = c.Resolve<FirebaseService>();
    // Without this check the row could be timing SDKs that are not ready to take events, which
    // would not be the real path.
    if (!firebase.IsFirebaseInitialized() || !facebook.Sdk().IsInitialized() ||
        !amplitude.Client().IsInitialized()) {
        state.SkipWithError("an SDK did not become ready");
        return;
    }
    // One parameter of each kind, so every conversion from the library's types to an SDK's is
    // exercised.
    const EventParameters event{{"placement", std::string("victory")},
                                {"amount", std::int32_t{150}},
                                {"duration_ms", std::int64_t{12345}},
                                {"ratio", 0.75},
                                {"first_time", true}};
    // The floor: the five SDK calls with the parameters (and the common five) already in each SDK's form.
    const sdk::collector::Property collectorProps[] = {{"placement", std::string_view("victory")},
                                                       {"amount", std::int64_t{150}},
                                                       {"duration_ms", std::int64_t{12345}},
                                                       {"ratio", 0.75},
                                                       {"first_time", true},
                                                       {"event_timestamp", std::int64_t{1'800'000'000'000}},
                                                       {"coins", 0.0},
                                                       {"level_number", std::int64_t{1}},
                                                       {"level_id", std::string_view("")},
                                                       {"sublevel_number", std::int64_t{1}}};
    // Sized by hand from the ten properties above. The platform array has nine because the one
    // bool is left out, so adding or removing a property means changing these sizes and the loop
    // bound.
    sdk::event_reporter::Param reporterProps[10];
    sdk::social::Param socialProps[10];
    sdk::app_platform::Parameter platformProps[9];
    // i walks all ten properties while j advances only when one is stored: first_time at index 4
    // is skipped, so event_timestamp at index 5 lands in slot 4 and the last property in slot 8.
    for (int i = 0, j = 0; i < 10; ++i) {
        std::visit([&](auto v) { reporterProps[i] = {collectorProps[i].name, v}; }, collectorProps[i].value);
        std::visit([&](auto v) { socialProps[i] = {collectorProps[i].name, v}; }, collectorProps[i].value);
        std::visit(
            [&](auto v) {
                // Decided at compile time for each type the variant can hold, so the assignment is
                // never instantiated for bool.
                if constexpr (!std::is_same_v<decltype(v), bool>) {
                    platformProps[j++] = {collectorProps[i].name, v};
                }
            },
            collectorProps[i].value);
    }

    std::vector<double> ours;
    std::vector<double> floor;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = test_support::AllocationCount();
        const auto start = Clock::now();
        sink.Track("game_bench_event", event);
        // The elapsed time is computed as the argument, before push_back runs, so growth of the
        // vector is not part of the sample.
        ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        allocations += test_support::AllocationCount() - before;

        // The library's timer is paused for the floor, which is timed by its own clock.
        // Alternating the two in every iteration lets slow spells of the machine fall on both.
        state.PauseTiming();
        const auto floorStart = Clock::now();
        // Uses the same SDK objects as the tracked event, so both paths end in the same queues and
        // differ by the work done before the SDK calls.
        amplitude.Client().LogEvent("game_bench_event", collectorProps, 1'800'000'000'000);
        metrica.Sdk().ReportEvent("game_bench_event", reporterProps);
        facebook.Sdk().LogAppEvent("game_bench_event", std::nullopt, socialProps);
        firebase.LogEvent("game_bench_event", platformProps);
        floor.push_back(std::chrono::duration<double, std::micro>(Clock::now() - floorStart).count());
        state.ResumeTiming();
    }
    state.counters["median_us"] = Percentile(ours, 0.5);
    state.counters["p99_us"] = Percentile(ours, 0.99);
    state.counters["floor_median_us"] = Percentile(floor, 0.5);
    // The lower bound prevents a division by zero when the floor's median is 0.
    state.counters["ratio_to_floor"] = Percentile(ours, 0.5) / std::max(Percentile(floor, 0.5), 1e-9);
    state.counters["allocs_per_event"] = static_cast<double>(allocations) / static_cast<double>(ours.size());
}
// A fixed count gives the percentiles a known base: about 200 samples lie above the 99th.
BENCHMARK(BM_TrackFiveParametersThroughSinkAndFiveNetworks)->Unit(benchmark::kMicrosecond)->Iterations(20000);

void BM_DurableEnqueue(benchmark::State& state) {
    const auto folder = ScratchFolder("queue");
    {
        sdk::collector::QueueOptions options;
        // Far above the 20,000 iterations, so the queue's limit is not reached while appending.
        options.maxEvents = 1'000'000;
        sdk::collector::DurableQueue queue(folder, options);
        // Built once outside the loop, so creating the record adds neither time nor allocations.
        const std::string record(200, 'x');
        std::uint64_t allocations = 0;
        for (auto _ : state) {
            const std::uint64_t before = test_support::AllocationCount();
            queue.Append(record);
            allocations += test_support::AllocationCount() - before;
        }
        state.counters["allocs_per_event"] =
            static_cast<double>(allocations) / static_cast<double>(state.iterations());
        // Divides by the records still queued, with a minimum of 1 so that an empty queue does not
        // divide by zero.
        state.counters["memory_bytes_per_event"] =
            static_cast<double>(queue.MemoryBytes()) /
            static_cast<double>(std::max<std::size_t>(queue.Size(), 1));
        state.SetItemsProcessed(state.iterations());
    }
    // Runs after the inner block has closed, so the queue is already destroyed when its folder is
    // deleted.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_DurableEnqueue)->Unit(benchmark::kMicrosecond)->Iterations(20000);

// Bridges the uploader's callback interface and the polled web client. Send stores the request and
// its callback, and Poll, called once per frame, invokes the callback when the request is done.
// There is one slot for each, so a second Send before the callback would replace the first; it
// suits one batch at a time.
class WebTransportBench final : public sdk::collector::ITransport {
  public:
    explicit WebTransportBench(engine::net::WebClient& client, std::string url)
        : client_(&client), url_(std::move(url)) {}
    void Send(std::string_view body, std::function<void(sdk::collector::SendResult)> done) override {
        engine::net::WebRequestDef def;
        def.method = engine::net::HttpMethod::Post;
        def.url = url_;
        // Copies the bytes, because the view is only borrowed while the request outlives this
        // call.
        def.body.assign(body);
        request_ = client_->Send(std::move(def));
        done_ = std::move(done);
    }
    void Poll() {
        // A set callback doubles as the mark that a request is pending, so polling before the
        // first Send or after completion does nothing.
        if (done_ && request_.IsDone()) {
            // Moved out and cleared before the call, so the callback may start another Send and
            // its new callback is not wiped. The explicit nullptr is needed because a moved-from
            // std::function is not guaranteed to be empty.
            auto done = std::move(done_);
            done_ = nullptr;
            done(sdk::collector::SendResult::Delivered);
        }
    }

  private:
    engine::net::WebClient* client_;
    std::string url_;
    engine::net::WebRequest request_;
    std::function<void(sdk::collector::SendResult)> done_;
};

void BM_UploadThroughputToLoopbackCollector(benchmark::State& state) {
    servers::StandinServices collector;
    if (!collector.Start()) {
        state.SkipWithError("no loopback server");
        return;
    }
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler scope(scheduler);
    engine::net::WebClient client(scheduler);
    const auto folder = ScratchFolder("upload");
    constexpr int kEvents = 20000;
    std::size_t delivered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from an empty folder, so records of the previous one are not sent
        // again. Filling the queue stays outside the timing.
        std::filesystem::remove_all(folder);
        sdk::collector::QueueOptions queueOptions;
        queueOptions.maxEvents = 100000;
        sdk::collector::DurableQueue queue(folder, queueOptions);
        sdk::collector::Client sdkClient(queue);
        sdkClient.Init(collector.EventsUrl(), "fake-key", 0);
        const sdk::collector::Property props[] = {{"amount", std::int64_t{150}},
                                                  {"placement", std::string_view("victory")}};
        for (int i = 0; i < kEvents; ++i) {
            sdkClient.LogEvent("bench", props, 1'800'000'000'000 + i);
        }
        WebTransportBench transport(client, collector.EventsUrl());
        sdk::collector::UploadOptions options;
        // With 20,000 events this makes at least 40 requests, and the zero interval avoids a
        // configured wait between them.
        options.batchSize = 500;
        options.intervalSeconds = 0.0;
        sdk::collector::Uploader uploader(queue, transport, "fake-key", options);
        state.ResumeTiming();
        double now = 0.0;
        // The deadline uses real time, while now is a made-up clock that moves 1/60 s per pass
        // however fast the loop spins.
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!queue.Empty() && Clock::now() < deadline) {
            now += 1.0 / 60.0;
            // The order lets one pass do the most: the frame runs the client's completions, Poll
            // hands a finished result to the uploader, and Tick can then send the next batch
            // without waiting for another pass.
            scheduler.RunFrame(1.0 / 60.0);
            transport.Poll();
            uploader.Tick(now, true);
        }
        // Adds what the uploader reports instead of kEvents, so a run cut short by the deadline
        // counts only its delivered part.
        delivered += uploader.DeliveredCount();
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    state.SetItemsProcessed(static_cast<std::int64_t>(delivered));
    state.counters["events_per_second"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
}
// Wall time is used because much of the work is waiting for other threads, which the main thread's
// CPU time would miss. It is also the time the events_per_second rate is divided by.
BENCHMARK(BM_UploadThroughputToLoopbackCollector)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Holds the callback without ever invoking it, so the uploader's first batch stays in flight for
// the whole benchmark.
class NeverAnswers final : public sdk::collector::ITransport {
  public:
    void Send(std::string_view, std::function<void(sdk::collector::SendResult)> done) override {
        done_ = std::move(done);
    }
    std::function<void(sdk::collector::SendResult)> done_;
};

void BM_UploaderTick(benchmark::State& state) {
    sdk::collector::DurableQueue queue;
    // Gives the uploader something to send, so the idle row measures waiting for the due time and
    // not an empty queue.
    for (int i = 0; i < 1000; ++i) {
        queue.Append("{\"event_id\":\"x\"}");
    }
    NeverAnswers transport;
    sdk::collector::Uploader uploader(queue, transport, "fake-key");
    const bool inFlight = state.range(0) == 1;
    if (inFlight) {
        // Starts the batch before the loop, so the measured ticks all find it already out.
        uploader.Tick(100.0, true);
    }
    double now = inFlight ? 100.0 : -1e9;  // idle: before the first attempt is due
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = test_support::AllocationCount();
        uploader.Tick(now, true);
        allocations += test_support::AllocationCount() - before;
        // In flight, a billion ticks move the clock by only about one second. When idle the step
        // is lost to rounding, since doubles near 1e9 are about 1.2e-7 apart, so the time stays at
        // -1e9 and the first attempt never comes due.
        now += 1e-9;
    }
    state.SetLabel(inFlight ? "batch in flight" : "idle");
    state.counters["allocs_per_tick"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UploaderTick)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
