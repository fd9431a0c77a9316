// Bezier paths: evaluation on the default path, walking, a rotated owner, adding, removing and smoothing
// anchors without reading outside the lists, and steps that would never end.
#include <fw/techart/bezier.h>

#include <engine/core/transform.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using engine::Quaternion;
using engine::Vector3;
using fw::techart::BezierCurve;
using fw::techart::BezierData;
using fw::techart::BezierPath;

// Drives Bezier paths through their scene component and judges the results by geometry. Path puts
// a path on a new object, the default one unless a test passes its own, and Walk turns the
// MoveThrough callbacks into a list of samples. The tests share one layout rule: the points hold
// three entries per segment plus a closing anchor, while rotations and scales hold one entry per
// anchor. A segment is named by the index of its first point, so the default path of seven points
// has segments 0 and 3.
class BezierTest : public ::testing::Test {
  protected:
    BezierTest() {
        world_.RegisterScene("Main", [](engine::Scene&) {});
        scene_ = world_.LoadScene("Main");
    }
    BezierData& Path(BezierPath path = BezierPath::Default()) {
        return scene_->CreateGameObject("Path").AddComponent<BezierData>(std::move(path));
    }
    struct Sample {
        int from;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    // MoveThrough reports through a callback, so the lambda appends to a local list by reference.
    // The list is complete once the call returns, and an empty one means that nothing was visited.
    static std::vector<Sample> Walk(const BezierData& data, float step) {
        std::vector<Sample> out;
        data.MoveThrough(step, [&](int from, Vector3 p, Quaternion r, Vector3 s) {
            out.push_back({from, p, r, s});
        });
        return out;
    }

    platform::headless::TestWorld world_;
    engine::Scene* scene_ = nullptr;
};

TEST_F(BezierTest, TheDefaultPathEvaluatesAlongZ) {
    const auto& path = Path().GetBezierTransform();
    // The default anchors lie at z = -1, 4 and 9, so halfway through the first segment is (-1 + 4)
    // / 2 = 1.5.
    EXPECT_TRUE(Vector3::Near(path.GetPosition(0, 0.5f), {0, 0, 1.5f}));
    EXPECT_TRUE(Vector3::Near(path.GetPosition(3, 1.0f), {0, 0, 9}));
    // Past the last segment: the last segment at its end.
    const Quaternion beyond = path.GetPathRotation(30, 0.0f);
    EXPECT_TRUE(Vector3::Near(beyond * Vector3::Forward(), Vector3::Forward()));
    // A point beyond the end answers the last of the 101 samples, never 1.
    const auto& p = BezierPath::Default().points;
    float minDist = 0.0f;
    const float t = BezierCurve::CubeInverse(p[3], p[4], p[5], p[6], {0, 0, 20}, minDist);
    EXPECT_LT(t, 1.0f);
    EXPECT_GT(t, 0.99f);
    // The distance is checked against the curve at the returned t and not against the anchor at z
    // = 9, because t stops slightly short of the end.
    EXPECT_NEAR(minDist, (BezierCurve::Cube(p[3], p[4], p[5], p[6], t) - Vector3{0, 0, 20}).Magnitude(),
                1e-5f);
    // No segment has index -1, so the check for 3 below can pass only if the call wrote its
    // result.
    int from = -1;
    float at = -1.0f;
    EXPECT_NEAR(path.ClosestPoint({0.3f, 0, 6.5f}, from, at), 0.3f, 0.05f);
    EXPECT_EQ(from, 3);
}

TEST_F(BezierTest, WalkingVisitsEachSegmentFromStepToOneAndRefusesStepsThatNeverEnd) {
    BezierData& data = Path();
    const auto samples = Walk(data, 0.5f);
    ASSERT_EQ(samples.size(), 4u);
    // A step of 0.5 samples each segment at t = 0.5 and t = 1. The very first anchor at z = -1 is
    // missing because a walk begins one step in, not at 0.
    const std::vector<std::pair<int, float>> expected = {{0, 1.5f}, {0, 4.0f}, {3, 6.5f}, {3, 9.0f}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(samples[i].from, expected[i].first);
        EXPECT_NEAR(samples[i].position.z, expected[i].second, 1e-4f);
    }
    // Zero makes no progress, a negative step moves away from 1, and NaN fails every ordered
    // comparison. 1e-12 is positive but smaller than float spacing near 1, so adding it there
    // changes nothing.
    for (float bad : {0.0f, -0.1f, std::nanf(""), 1e-12f}) {
        SCOPED_TRACE(bad);
        // Without clearing, the error logged for an earlier step would satisfy the check for this
        // one.
        world_.Log().Clear();
        const auto none = Walk(data, bad);
        EXPECT_LE(none.size(), 2u);
        EXPECT_TRUE(world_.Log().Contains("MoveThrough step", engine::LogLevel::Error));
    }
}

TEST_F(BezierTest, ARotatedOwnerTurnsThingsOnItsPathByItsRotationOnce) {
    BezierPath path = BezierPath::Default();
    path.rotations[1] = Quaternion::AngleAxis(30.0f, Vector3::Forward());  // a roll at the middle anchor
    BezierData& data = Path(path);
    data.transform().SetRotation(Quaternion::AngleAxis(90.0f, Vector3::Up()));
    for (const Sample& s : Walk(data, 0.25f)) {
        // The path runs along local +Z, so its things face the owner's forward: world +X.
        EXPECT_TRUE(Vector3::Near(s.rotation * Vector3::Forward(), {1, 0, 0}, 1e-3f));
    }
    // With a step of 1 each segment gives one sample at its end, so the first sample sits on the
    // middle anchor, which carries the roll.
    const Sample atMiddle = Walk(data, 1.0f)[0];
    // Turning the owner about the up axis leaves up alone, so the angle measured here is the 30
    // degree roll only.
    const Vector3 up = atMiddle.rotation * Vector3::Up();
    EXPECT_NEAR(std::acos(std::clamp(Vector3::Dot(up, Vector3::Up()), -1.0f, 1.0f)) * engine::mathf::kRad2Deg,
                30.0f, 0.1f);
}

TEST_F(BezierTest, AddingAnAnchorInAStraightSegmentKeepsItStraightWithQuarterChordHandles) {
    BezierPath path = BezierPath::Default();
    path.scales[0] = {1, 1, 1};
    path.scales[1] = {3, 3, 3};
    BezierData& data = Path(path);
    data.transform().SetPosition({10, 0, 0});
    int changes = 0;
    auto connection = data.SubscribeOnChanges([&] { ++changes; });
    // The position is given in world space. With the owner at x = 10, it is stored as (0, 0, 1.5)
    // in the path's own space.
    data.AddControlPoint(0, {10, 0, 1.5f});
    ASSERT_EQ(data.Points().size(), 10u);
    ASSERT_EQ(data.Rotations().size(), 4u);
    ASSERT_EQ(data.Scales().size(), 4u);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(Vector3::Near(data.Points()[3], {0, 0, 1.5f}, 0.05f));
    // The split segment ran from z = -1 to z = 4, a chord of 5, so each new handle is 1.25 long.
    const float handle = (data.Points()[4] - data.Points()[3]).Magnitude();
    EXPECT_NEAR(handle, 0.25f * 5.0f, 1e-3f);
    EXPECT_TRUE(Vector3::Near(data.Points()[2], data.Points()[3] * 2.0f - data.Points()[4], 1e-4f));
    EXPECT_TRUE(Vector3::Near(data.Scales()[1], {2, 2, 2}));
    for (const Vector3& p : data.Points()) {
        EXPECT_NEAR(p.x, 0.0f, 1e-5f);
        EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    }
    data.AddControlPoint(1, {0, 0, 0});  // not an anchor
    EXPECT_EQ(data.Points().size(), 10u);
}

TEST_F(BezierTest, RemovingAnyAnchorKeepsThreeKPlusOnePointsAndOneEntryPerAnchor) {
    struct Case {
        int index;
        float firstZ;
        float lastZ;
    };
    // Removing an end anchor shortens the path to start or finish at z = 4, while removing the
    // middle one joins its neighbours from -1 to 9.
    for (const Case c : {Case{0, 4, 9}, Case{3, -1, 9}, Case{6, -1, 4}}) {
        SCOPED_TRACE(c.index);
        BezierData& data = Path();
        data.RemoveControlPoint(c.index);
        ASSERT_EQ(data.Points().size(), 4u);
        EXPECT_EQ(data.Rotations().size(), 2u);
        EXPECT_EQ(data.Scales().size(), 2u);
        EXPECT_NEAR(data.Points().front().z, c.firstZ, 1e-5f);
        EXPECT_NEAR(data.Points().back().z, c.lastZ, 1e-5f);
        // The last segment cannot go.
        world_.Log().Clear();
        data.RemoveControlPoint(0);
        EXPECT_EQ(data.Points().size(), 4u);
        EXPECT_TRUE(world_.Log().Contains("only segment", engine::LogLevel::Error));
    }
}

TEST_F(BezierTest, SmoothingAKinkMakesTheTangentContinuousAndShortPathsStayInBounds) {
    BezierPath kinked;
    // The path turns from +Z to +X at point 3 and back to +Z at point 6, so both inner anchors
    // start with a kink.
    kinked.points = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {1, 0, 3},
                     {2, 0, 3}, {3, 0, 3}, {3, 0, 4}, {3, 0, 5}, {3, 0, 6}};
    kinked.rotations.assign(4, Quaternion::Identity());
    kinked.scales = {{1, 1, 1}, {5, 5, 5}, {3, 3, 3}, {1, 1, 1}};
    BezierData& data = Path(kinked);
    data.Butify(3);
    const auto& p = data.Points();
    const Vector3 in = (p[3] - p[2]).Normalized();
    const Vector3 out = (p[4] - p[3]).Normalized();
    EXPECT_TRUE(Vector3::Near(in, out, 1e-4f));
    // The scale of 5 gives way to the mean of the neighbouring anchors, (1 + 3) / 2 = 2.
    EXPECT_TRUE(Vector3::Near(data.Scales()[1], {2, 2, 2}));
    // Continuity kept across the neighbouring anchor too (the mirrored control).
    EXPECT_TRUE(Vector3::Near((p[6] - p[5]).Normalized(), (p[7] - p[6]).Normalized(), 1e-4f));

    BezierPath one;
    one.points = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {3, 0, 0}};
    one.rotations.assign(2, Quaternion::Identity());
    one.scales.assign(2, Vector3::One());
    BezierData& single = Path(one);
    // The path has one segment, so 0 and 3 are end anchors without a neighbour on both sides, 1 is
    // a handle, and 9 and -3 lie outside the list.
    for (int index : {0, 3, 1, 9, -3}) {
        single.Butify(index);
    }
    EXPECT_EQ(single.Points().size(), 4u);
}

}  // namespace
