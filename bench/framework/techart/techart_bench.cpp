// Walking a 1,000-segment Bezier path at step 0.01 (MoveThrough: position, world rotation and scale per
// sample) beside its floor (the cubic evaluations alone, same samples); closest-point queries on paths of
// 10 and 1,000 segments (101 samples a segment) beside a brute-force pass over precomputed samples; the
// cone clamp of the eyes.
#include <fw/techart/bezier.h>
#include <fw/techart/eyes.h>

#include <engine/core/player.h>
#include <engine/core/transform.h>
#include <engine/log.h>
#include <platform/headless/headless_backend.h>

#include <bench_support/ratios.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>

namespace {

using engine::Quaternion;
using engine::Vector3;
using fw::techart::BezierData;
using fw::techart::BezierPath;

// Builds a chain of cubic segments that share their end knots: 3 * segments + 1 points, but one
// rotation and one scale per knot, so segments + 1 of each. Two segments give 7 points and 3
// rotations. Handles sit at equal offsets on both sides of a knot, which keeps the path smooth
// across the joint.
BezierPath Wavy(int segments) {
    BezierPath path;
    for (int s = 0; s <= segments; ++s) {
        const float z = static_cast<float>(s) * 3.0f;
        const float x = std::sin(static_cast<float>(s) * 0.7f) * 2.0f;
        // The first knot has no incoming handle and the last no outgoing one; an extra point at
        // either end would break the step of 3 by which the loops below find each segment.
        if (s > 0) {
            path.points.push_back({x - 0.5f, 0.0f, z - 1.0f});
        }
        path.points.push_back({x, 0.0f, z});
        if (s < segments) {
            path.points.push_back({x + 0.5f, 0.0f, z + 1.0f});
        }
        path.rotations.push_back(Quaternion::AngleAxis(static_cast<float>(s * 5), Vector3::Forward()));
        path.scales.push_back({1.0f, 1.0f + 0.1f * static_cast<float>(s % 3), 1.0f});
    }
    return path;
}

// The scene builder fills in data, so it is null until LoadScene has run in the constructor. The
// builder keeps this, so the struct must stay where it was made, and backend is declared before
// player because player is built on it.
struct PathScene {
    platform::headless::HeadlessBackend backend{1.0 / 60.0};
    engine::Player player{backend};
    BezierData* data = nullptr;
    explicit PathScene(int segments) {
        player.Scenes().RegisterScene("Bench", [this, segments](engine::Scene& scene) {
            engine::GameObject& o = scene.CreateGameObject("Path");
            // A turned object makes the path's world rotations differ from its own ones.
            o.transform().SetRotation(Quaternion::AngleAxis(20.0f, Vector3::Up()));
            data = &o.AddComponent<BezierData>(Wavy(segments));
        });
        player.Scenes().LoadScene("Bench");
    }
};

void BM_MoveThrough1000Segments(benchmark::State& state) {
    PathScene scene(1000);
    std::size_t samples = 0;
    // Made once, outside the timed loop. It adds up the samples of all iterations, and the counter
    // divides by their number to give the samples of one walk.
    const BezierData::MoveHandler handler = [&samples](int, Vector3 p, Quaternion r, Vector3 s) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(s);
        ++samples;
    };
    for (auto _ : state) {
        scene.data->MoveThrough(0.01f, handler);
    }
    state.counters["samples"] = static_cast<double>(samples) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MoveThrough1000Segments)->Unit(benchmark::kMillisecond);

// The positions alone, the same samples: what any walk must at least compute.
void BM_FloorCubeSamples1000Segments(benchmark::State& state) {
    const BezierPath path = Wavy(1000);
    const auto& p = path.points;
    for (auto _ : state) {
        // Neighbouring segments share a knot, hence the step of 3: with 3,001 points the last
        // segment starts at 2997 and ends at 3000.
        for (std::size_t i = 0; i + 3 < p.size(); i += 3) {
            // t starts one step in, as the knot at 0 is the previous segment's end. Rounding
            // leaves the hundredth value just under 1, so a segment gives 100 samples and the path
            // 100,000.
            for (float t = 0.01f; t <= 1.0f; t += 0.01f) {
                benchmark::DoNotOptimize(
                    fw::techart::BezierCurve::Cube(p[i], p[i + 1], p[i + 2], p[i + 3], t));
            }
        }
    }
}
BENCHMARK(BM_FloorCubeSamples1000Segments)->Unit(benchmark::kMillisecond);

void BM_ClosestPointOnPath(benchmark::State& state) {
    const int segments = static_cast<int>(state.range(0));
    PathScene scene(segments);
    const auto& path = scene.data->GetBezierTransform();
    float z = 0.0f;
    for (auto _ : state) {
        // Each knot is 3 further along z, so the query point sweeps the whole length and wraps: on
        // 10 segments it passes 30 at the 82nd query and goes on from about 0.34. This spreads the
        // queries over all segments.
        z = std::fmod(z + 0.37f, static_cast<float>(segments) * 3.0f);
        int from = 0;
        float t = 0.0f;
        benchmark::DoNotOptimize(path.ClosestPoint({1.0f, 0.0f, z}, from, t));
    }
}
BENCHMARK(BM_ClosestPointOnPath)->Arg(10)->Arg(1000);

// Brute force over the same 101 samples a segment, computed once beforehand.
void BM_FloorNearestPrecomputedSample(benchmark::State& state) {
    const int segments = static_cast<int>(state.range(0));
    const BezierPath path = Wavy(segments);
    std::vector<Vector3> samples;
    for (std::size_t i = 0; i + 3 < path.points.size(); i += 3) {
        // The float sum matters here: a hundred additions of 0.01f give about 0.9999993, still
        // below 1, so the loop takes 101 samples, the last almost on the segment's end. A change
        // of type or step can change that count.
        for (float t = 0.0f; t < 1.0f; t += 0.01f) {
            samples.push_back(fw::techart::BezierCurve::Cube(path.points[i], path.points[i + 1],
                                                             path.points[i + 2], path.points[i + 3], t));
        }
    }
    float z = 0.0f;
    for (auto _ : state) {
        // The same sequence of query points as in BM_ClosestPointOnPath, so both answer the same
        // questions.
        z = std::fmod(z + 0.37f, static_cast<float>(segments) * 3.0f);
        const Vector3 q{1.0f, 0.0f, z};
        float best = std::numeric_limits<float>::max();
        // Every sample is visited, 101,000 of them for 1,000 segments, and only the smallest
        // distance is kept, not its segment or t.
        for (const Vector3& s : samples) {
            best = std::min(best, (s - q).Magnitude());
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_FloorNearestPrecomputedSample)->Arg(10)->Arg(1000);

void BM_EyeConeClamp(benchmark::State& state) {
    platform::headless::HeadlessBackend backend(1.0 / 60.0);
    engine::Player player(backend);
    fw::techart::BaseEyePostProcessor* post = nullptr;
    player.Scenes().RegisterScene("Bench", [&](engine::Scene& scene) {
        engine::GameObject& head = scene.CreateGameObject("Head");
        auto& left = scene.CreateGameObject("L", &head.transform()).transform();
        auto& right = scene.CreateGameObject("R", &head.transform()).transform();
        auto& handler = head.AddComponent<fw::techart::EyesHandler>(&head.transform(), &left, &right);
        post = &head.AddComponent<fw::techart::BaseEyePostProcessor>();
        // The two components refer to each other, so both must exist before they are linked.
        post->Init(handler);
        handler.SetPostProcessor(post);
    });
    player.Scenes().LoadScene("Bench");
    float a = 0.0f;
    for (auto _ : state) {
        // The y term runs at 0.7 of the others' rate, so the directions do not just repeat one
        // loop. They are not unit length: near a = 0 the vector is about (0, 1, 1).
        a += 0.01f;
        benchmark::DoNotOptimize(post->ClampDirection(Vector3{std::sin(a), std::cos(a * 0.7f), std::cos(a)}));
    }
}
BENCHMARK(BM_EyeConeClamp);

}  // namespace

int main(int argc, char** argv) {
    // Set before any benchmark runs, since the scenes are built inside them.
    engine::log::SetLevel(engine::LogLevel::Error);
    return bench_support::RunWithRatios(
        argc, argv,
        {{"BM_MoveThrough1000Segments", "BM_FloorCubeSamples1000Segments", 0.0},
         {"BM_ClosestPointOnPath/1000", "BM_FloorNearestPrecomputedSample/1000", 0.0}});
}
