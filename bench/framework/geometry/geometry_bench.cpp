// Convex hulls and triangulation on the inputs the tools meet: point clouds of 1k to 100k points (the
// hull's growth should stay near n log n) and a 1,000-vertex star polygon. Where the peer hull library is
// installed it runs on the same points in the same run; compare the two lines' times for the ratio.
#include <fw/geometry/batching.h>
#include <fw/geometry/convexer.h>
#include <fw/geometry/tools.h>

#include <engine/core/game_object.h>
#include <engine/render/material.h>
#include <engine/services/random.h>
#include <platform/headless/test_world.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <bench_support/ratios.h>

#ifdef DRILL_HAVE_CGAL
#include "cgal_peer.h"
#endif

#ifdef DRILL_HAVE_QHULL
extern "C" {
#include <libqhull_r/qhull_ra.h>
}
#endif

namespace {

using engine::Vector3;

// The fixed seed makes the same count and shape give the same points on every call, so both hull
// benchmarks measure identical input. In the cube most points lie inside and drop out of the hull.
// On the sphere of radius 10 nearly every point is a corner, the heavy case: 1,000 corners joined
// by triangles make 2 * 1000 - 4 = 1996 faces.
std::vector<Vector3> Cloud(int count, bool onSphere) {
    engine::Random random(11);
    std::vector<Vector3> points;
    points.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // The braces fix the draw order as x, y, z. Arguments in parentheses could be evaluated in
        // any order, and the cloud could then differ between compilers.
        Vector3 p{random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)};
        points.push_back(onSphere ? p.Normalized() * 10.0f : p * 10.0f);
    }
    return points;
}

void BM_HullOfCloud(benchmark::State& state) {
    const std::vector<Vector3> points = Cloud(static_cast<int>(state.range(0)), state.range(1) != 0);
    std::size_t faces = 0;
    for (auto _ : state) {
        // The hull is built and destroyed within the iteration, so the time includes freeing its
        // memory.
        fw::geometry::Hull hull = fw::geometry::Convexer::Compute(points);
        faces = hull.faces.size();
        benchmark::DoNotOptimize(hull);
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.SetComplexityN(state.range(0));
}
// Two sets of arguments give six runs. The argument names become part of each run's name, as in
// "BM_HullOfCloud/points:10000/sphere:0", and main() looks runs up by that text, so a rename here
// must be repeated there.
BENCHMARK(BM_HullOfCloud)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"points", "sphere"})
    ->Unit(benchmark::kMicrosecond);

#ifdef DRILL_HAVE_QHULL
void BM_PeerHullOfCloud(benchmark::State& state) {
    const std::vector<Vector3> points = Cloud(static_cast<int>(state.range(0)), state.range(1) != 0);
    // Qhull reads one flat array of x, y, z triples. It is filled before the loop so that the
    // conversion is not timed.
    std::vector<coordT> coords;
    for (const Vector3& p : points) {
        coords.insert(coords.end(), {p.x, p.y, p.z});
    }
    int faces = 0;
    for (auto _ : state) {
        qhT context;
        qhT* qh = &context;
        // The context lives on the stack with no initial values, so it must be zeroed before
        // qh_new_qhull() sees it.
        qh_zero(qh, stderr);
        // "Qt" makes Qhull split facets into triangles. The array is writable because the call
        // takes a plain char pointer.
        char flags[] = "qhull Qt";
        // False tells Qhull that it does not own the coordinates, so the vector keeps them and
        // every iteration can reuse them.
        qh_new_qhull(qh, 3, static_cast<int>(points.size()), coords.data(), False, flags, nullptr, stderr);
        faces = qh->num_facets;
        // The facet count has to be read before this call. Freeing takes two steps, first the long
        // blocks and then the short ones with qh_memfreeshort(); leaving either out would leak on
        // every iteration.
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

// A star: every other vertex pulled in, so every second corner is reflex (clockwise, as ours wants it).
std::vector<Vector3> Star(int points) {
    std::vector<Vector3> star;
    for (int i = 0; i < points; ++i) {
        // The minus sign makes the order clockwise: with 1,000 points, number 250 sits at -90
        // degrees, at (0, -10).
        const float angle = -static_cast<float>(i) / static_cast<float>(points) * 6.2831853f;
        // The count must be even, or the last and first corners would both get radius 10. It must
        // also be at least 8: the chord between two outer corners passes the centre at 10 *
        // cos(360 / count degrees), which is 7.07 for 8, just beyond the inner radius of 7.
        const float radius = i % 2 == 0 ? 10.0f : 7.0f;
        star.push_back({radius * std::cos(angle), radius * std::sin(angle), 0});
    }
    return star;
}

void BM_TriangulateStar(benchmark::State& state) {
    const std::vector<Vector3> star = Star(static_cast<int>(state.range(0)));
    std::size_t triangles = 0;
    for (auto _ : state) {
        fw::geometry::Triangulator::Result result = fw::geometry::Triangulator::ExecuteChecked(star);
        if (!result.complete) {
            // SkipWithError() only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError(result.error.c_str());
            break;
        }
        // Three indices make one triangle. A simple polygon of n corners splits into n - 2
        // triangles, so 1,000 corners should report 998, and the peer's count can be checked
        // against it.
        triangles = result.triangles.size() / 3;
        benchmark::DoNotOptimize(result);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_TriangulateStar)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

#ifdef DRILL_HAVE_CGAL
void BM_PeerTriangulateStar(benchmark::State& state) {
    std::vector<std::array<double, 2>> star;
    for (const Vector3& p : Star(static_cast<int>(state.range(0)))) {
        star.push_back({p.x, p.y});
    }
    int triangles = 0;
    for (auto _ : state) {
        triangles = bench_peer::TriangulatePolygon(star);
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_PeerTriangulateStar)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
#endif

// 2,000 scenery objects (a 24-vertex box each, two materials) over a 4x1x4 grid: the whole Batch(),
// undo included, as the tool runs it. The floor copies the same vertex bytes with memcpy.
void BM_Batch2000Objects(benchmark::State& state) {
    platform::headless::TestWorld world;
    world.RegisterScene("Scenery", [](engine::Scene&) {});
    engine::Scene& scene = *world.LoadScene("Scenery");
    engine::GameObject& root = scene.CreateGameObject("Scenery");
    auto& batcher = root.AddComponent<fw::geometry::AreaBatcher>();
    // With the segment counts below, each cell measures 25 by 10 by 25. The props are placed
    // within 49 units of zero on x and z, just short of half the box's width.
    batcher.boundingBox = {100, 10, 100};
    batcher.segmentCounts = {4, 1, 4};
    auto box = engine::Mesh::Create("box");
    std::vector<Vector3> vertices;
    std::vector<int> tris;
    // Faces share no vertices, which gives 24 vertices and 36 indices. b is the index of the
    // face's first vertex: for face 1 it is 4, and the indices are 4, 5, 6, 4, 6, 7.
    for (int face = 0; face < 6; ++face) {
        const int b = static_cast<int>(vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
            vertices.push_back(
                {static_cast<float>(face), static_cast<float>(corner & 1), static_cast<float>(corner >> 1)});
        }
        tris.insert(tris.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    box->SetVertices(vertices);
    box->SetTriangles(tris);
    box->SetNormals(std::vector<Vector3>(vertices.size(), Vector3{0, 1, 0}));
    box->SetUVs(0, std::vector<engine::Vector2>(vertices.size()));
    auto rock = engine::Material::Create("Standard", "rock");
    auto moss = engine::Material::Create("Standard", "moss");
    engine::Random random(3);
    // All props share one mesh and alternate between the materials, 1,000 each. The fixed seed
    // keeps the layout the same from run to run.
    for (int i = 0; i < 2000; ++i) {
        engine::GameObject& object = scene.CreateGameObject("prop", &root.transform());
        object.transform().SetPosition({random.Range(-49.0f, 49.0f), 0, random.Range(-49.0f, 49.0f)});
        object.AddComponent<engine::MeshFilter>(box);
        object.AddComponent<engine::MeshRenderer>(i % 2 == 0 ? rock : moss);
    }
    // The scene is built once, so from the second pass on Batch() starts from objects it has
    // already batched, and undoing that is part of the measured work.
    for (auto _ : state) {
        batcher.Batch();
    }
    state.counters["patches"] = static_cast<double>(batcher.Patches().size());
    state.counters["vertices/s"] =
        benchmark::Counter(2000.0 * 24, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Batch2000Objects)->Unit(benchmark::kMillisecond);

void BM_Batch2000ObjectsFloor(benchmark::State& state) {
    // Position, normal and one 4D UV per vertex, as the batcher writes them.
    const std::size_t bytes = 2000u * 24u * (sizeof(Vector3) * 2 + sizeof(engine::Vector4));
    // Filling both buffers here touches their memory before timing starts, so first-use page
    // faults stay out of the loop.
    std::vector<char> from(bytes, 1);
    std::vector<char> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.counters["vertices/s"] =
        benchmark::Counter(2000.0 * 24, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Batch2000ObjectsFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Each pair is matched by the full run name, arguments included. The peer runs are registered
    // only when their macros are defined. The third pair compares the hull with itself at 100
    // times the points, where n log n growth predicts about 167 times the time.
    return bench_support::RunWithRatios(
        argc, argv,
        {{"BM_TriangulateStar/1000", "BM_PeerTriangulateStar/1000", 2.0},
         {"BM_HullOfCloud/points:10000/sphere:0", "BM_PeerHullOfCloud/points:10000/sphere:0", 2.0},
         {"BM_HullOfCloud/points:100000/sphere:0", "BM_HullOfCloud/points:1000/sphere:0", 0, 100},
         {"BM_Batch2000Objects", "BM_Batch2000ObjectsFloor"}});
}
