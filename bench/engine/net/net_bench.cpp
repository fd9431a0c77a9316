// The web client on loopback: a GET round trip through the worker and the main-thread scheduler (with a
// blocking libcurl transfer on a reused handle beside it, the floor no asynchronous client can beat), and
// what requests in flight cost a frame of the headless Player (time and heap allocations, all threads).
#include <engine/core/player.h>
#include <engine/log.h>
#include <engine/net/web_client.h>
#include <platform/headless/headless_backend.h>
#include <servers/loopback_server.h>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <test_support/alloc_counter.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct BenchServer {
    BenchServer() {
        server.Http().Get("/ping", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("{\"ok\":true}", "application/json");
        });
        server.Http().Get("/hang", [this](const httplib::Request&, httplib::Response& response) {
            for (int i = 0; i < 60000 && !stopping; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            response.status = 503;
        });
        server.Start();
    }
    ~BenchServer() {
        stopping = true;
        server.Stop();
    }
    servers::LoopbackServer server;
    std::atomic<bool> stopping{false};
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// Each iteration: one GET through the client, the frame loop pumping until the answer is in (a busy
// loop, as a game at an unlimited frame rate would). Alternates with the blocking floor.
void BM_LoopbackGetRoundTrip(benchmark::State& state) {
    BenchServer server;
    const std::string url = server.server.BaseUrl() + "/ping";
    engine::MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler current(scheduler);
    engine::net::WebClient client(scheduler);
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DiscardBody);

    std::vector<double> ours;
    std::vector<double> floor;
    bool failed = false;
    for (auto _ : state) {
        const auto start = Clock::now();
        engine::net::WebRequestDef def;
        def.url = url;
        engine::Task<engine::net::WebResponse> task = client.Fetch(std::move(def));
        while (!task.IsDone()) {
            scheduler.RunFrame(0.0);
        }
        ours.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        failed |= !task.Result().Succeeded();

        state.PauseTiming();
        const auto floorStart = Clock::now();
        failed |= curl_easy_perform(easy) != CURLE_OK;
        floor.push_back(std::chrono::duration<double, std::micro>(Clock::now() - floorStart).count());
        state.ResumeTiming();
    }
    curl_easy_cleanup(easy);
    if (failed) {
        state.SkipWithError("a loopback request failed");
    }
    state.counters["median_us"] = Percentile(ours, 0.5);
    state.counters["p99_us"] = Percentile(ours, 0.99);
    state.counters["floor_median_us"] = Percentile(floor, 0.5);
    state.counters["ratio_to_floor"] = Percentile(ours, 0.5) / std::max(Percentile(floor, 0.5), 1e-9);
}
BENCHMARK(BM_LoopbackGetRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A steady headless frame with N requests waiting on a server that does not answer.
void BM_FrameWithRequestsInFlight(benchmark::State& state) {
    BenchServer server;
    platform::headless::HeadlessBackend backend(1.0 / 60.0);
    engine::Player player(backend);
    auto client = std::make_unique<engine::net::WebClient>(player.Scheduler());
    std::vector<engine::net::WebRequest> requests;
    for (int i = 0; i < state.range(0); ++i) {
        engine::net::WebRequestDef def;
        def.url = server.server.BaseUrl() + "/hang";
        def.timeoutSeconds = 120.0;
        requests.push_back(client->Send(std::move(def)));
    }
    // Let the worker connect and send before measuring.
    for (int i = 0; i < 50; ++i) {
        player.RunFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::uint64_t before = test_support::AllocationCount();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        player.RunFrame();
        ++frames;
    }
    const std::uint64_t allocations = test_support::AllocationCount() - before;
    state.counters["allocs/frame"] =
        frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    state.counters["in_flight"] = static_cast<double>(client->InFlight());
    for (auto& request : requests) {
        request.Abort();
    }
    client.reset();
}
BENCHMARK(BM_FrameWithRequestsInFlight)->Arg(0)->Arg(1)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
