#pragma once
// Runs the registered benchmarks and, after the table, prints each of our measurements against its floor
// (or a peer library) from the same run, as a ratio of CPU time per iteration. Pairs whose benchmarks were
// filtered out are reported as not run.
//
//   int main(int argc, char** argv) {
//       return bench_support::RunWithRatios(argc, argv, {{"BM_Ours/1000", "BM_Floor/1000", 2.0}});
//   }

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

struct Ratio {
    std::string ours;
    std::string floor;
    double target = 0;  // the most ours may cost, in multiples of the floor; 0 when there is none
    // Divides the ratio, for a check of growth: the same benchmark at 100 times the items, scale 100,
    // reads 1 when the cost per item stays the same.
    double scale = 1;
};

// Remembers the CPU seconds per iteration of every plain run (the median when repetitions are asked for;
// the timed region's real time for benchmarks that time themselves).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) {
                std::string name = run.run_name.str();
                if (median || seconds_.find(name) == seconds_.end()) {
                    // A benchmark that times itself (UseManualTime) reports that time as real time.
                    const bool manual = name.ends_with("/manual_time");
                    seconds_[name] = (manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
                                     benchmark::GetTimeUnitMultiplier(run.time_unit);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const double* Seconds(const std::string& name) const {
        auto it = seconds_.find(name);
        return it != seconds_.end() ? &it->second : nullptr;
    }

  private:
    std::map<std::string, double> seconds_;
};

inline int RunWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    for (const Ratio& r : ratios) {
        const double* ours = reporter.Seconds(r.ours);
        const double* floor = reporter.Seconds(r.floor);
        if (ours == nullptr || floor == nullptr || *floor <= 0) {
            std::printf("ratio %s / %s: not run\n", r.ours.c_str(), r.floor.c_str());
            continue;
        }
        const double ratio = *ours / *floor / r.scale;
        if (r.target > 0) {
            std::printf("ratio %s / %s = %.2fx (target <= %.1fx: %s)\n", r.ours.c_str(), r.floor.c_str(),
                        ratio, r.target, ratio <= r.target ? "met" : "MISSED");
        } else {
            std::printf("ratio %s / %s = %.2fx\n", r.ours.c_str(), r.floor.c_str(), ratio);
        }
    }
    return 0;
}

}  // namespace bench_support
