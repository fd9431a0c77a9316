// Raising a signal with 0, 1 and 8 subscribers, beside a floor: a plain loop over the same number of
// std::function calls. Target: at most 5 ns per subscriber. The program prints the signal/floor ratio
// and the cost per subscriber after the table.
#include <engine/signal.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// What a subscriber does: enough work that the call cannot be folded away.
struct Counter {
    long total = 0;
    void Add(int v) { total += v; }
};

void BM_FunctionFloor(benchmark::State& state) {
    Counter counter;
    std::vector<std::function<void(int)>> handlers;
    for (int i = 0; i < state.range(0); ++i) {
        handlers.emplace_back([&counter](int v) { counter.Add(v); });
    }
    for (auto _ : state) {
        for (const auto& h : handlers) {
            h(1);
        }
        benchmark::DoNotOptimize(counter.total);
    }
}
BENCHMARK(BM_FunctionFloor)->Arg(0)->Arg(1)->Arg(8);

void BM_SignalRaise(benchmark::State& state) {
    Counter counter;
    engine::Signal<int> signal;
    engine::Sink<int> sink = signal;
    std::vector<engine::ScopedConnection> connections;
    for (int i = 0; i < state.range(0); ++i) {
        connections.push_back(sink.Connect([&counter](int v) { counter.Add(v); }));
    }
    for (auto _ : state) {
        signal.Raise(1);
        benchmark::DoNotOptimize(counter.total);
    }
}
BENCHMARK(BM_SignalRaise)->Arg(0)->Arg(1)->Arg(8);

// Keeps the console table and remembers each run's time per iteration for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                nanos_[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            }
        }
    }

    void PrintSummary(const char* name) const {
        for (int n : {0, 1, 8}) {
            const std::string suffix = "/" + std::to_string(n);
            const double floor = Find("BM_FunctionFloor" + suffix);
            const double ours = Find(name + suffix);
            if (floor < 0 || ours < 0) {
                continue;
            }
            std::printf("%s/%d: %.2f ns, floor %.2f ns, ratio %.2f", name, n, ours, floor,
                        floor > 0.05 ? ours / floor : 0.0);
            if (n > 0) {
                std::printf(", %.2f ns per subscriber (target <= 5)", ours / n);
            }
            std::printf("\n");
        }
    }

  private:
    double Find(const std::string& key) const {
        auto it = nanos_.find(key);
        return it == nanos_.end() ? -1.0 : it->second;
    }
    std::map<std::string, double> nanos_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintSummary("BM_SignalRaise");
    return 0;
}
