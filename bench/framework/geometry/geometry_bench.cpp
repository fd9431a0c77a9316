// Convex hulls and triangulation on the inputs the tools meet: point clouds of 1k to 100k points (the
// hull's growth should stay near n log n) and a 1,000-vertex star polygon. Where the peer hull library is
// installed it runs on the same points in the same run; compare the two lines' times for the ratio.
#include <fw/geometry/convexer.h>
#include <fw/geometry/tools.h>

#include <engine/services/random.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#ifdef DRILL_HAVE_QHULL
extern "C" {
#include <libqhull_r/qhull_ra.h>
}
#endif

namespace {

using engine::Vector3;

std::vector<Vector3> Cloud(int count, bool onSphere) {
    engine::Random random(11);
    std::vector<Vector3> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Vector3 p{random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)};
        points.push_back(onSphere ? p.Normalized() * 10.0f : p * 10.0f);
    }
    return points;
}

void BM_HullOfCloud(benchmark::State& state) {
    const std::vector<Vector3> points = Cloud(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::size_t faces = 0;
    for (auto _ : state) {
        fw::geometry::Hull hull = fw::geometry::Convexer::Compute(points);
        faces = hull.faces.size();
        benchmark::DoNotOptimize(hull);
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HullOfCloud)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"points", "sphere"})
    ->Unit(benchmark::kMicrosecond);

#ifdef DRILL_HAVE_QHULL
void BM_PeerHullOfCloud(benchmark::State& state) {
    const std::vector<Vector3> points = Cloud(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::vector<coordT> coords;
    for (const Vector3& p : points) {
        coords.insert(coords.end(), {p.x, p.y, p.z});
    }
    int faces = 0;
    for (auto _ : state) {
        qhT context;
        qhT* qh = &context;
        qh_zero(qh, stderr);
        char flags[] = "qhull Qt";
        qh_new_qhull(qh, 3, static_cast<int>(points.size()), coords.data(), False, flags, nullptr, stderr);
        faces = qh->num_facets;
        qh_freeqhull(qh, !qh_ALL);
        int curlong = 0;
        int totlong = 0;
        qh_memfreeshort(qh, &curlong, &totlong);
    }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_PeerHullOfCloud)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"points", "sphere"})
    ->Unit(benchmark::kMicrosecond);
#endif

void BM_TriangulateStar(benchmark::State& state) {
    std::vector<Vector3> star;
    const int points = static_cast<int>(state.range(0));
    for (int i = 0; i < points; ++i) {
        const float angle = -static_cast<float>(i) / static_cast<float>(points) * 6.2831853f;
        const float radius = i % 2 == 0 ? 10.0f : 7.0f;
        star.push_back({radius * std::cos(angle), radius * std::sin(angle), 0});
    }
    for (auto _ : state) {
        fw::geometry::Triangulator::Result result = fw::geometry::Triangulator::ExecuteChecked(star);
        if (!result.complete) {
            state.SkipWithError(result.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_TriangulateStar)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
