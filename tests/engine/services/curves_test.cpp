/*
 * Checks animation curves and colour gradients against tables of times and expected values. A
 * curve orders its keys by time, finds the segment around the requested time and blends with cubic
 * Hermite weights; outside the keys it holds the end value. The editing test follows the returned
 * indices, where -1 means the edit was refused. Gradients keep colour and alpha keys apart, so the
 * two can change at different times.
 */
#include <engine/services/curves.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using engine::AnimationCurve;
using engine::Color;
using engine::Gradient;
using engine::GradientMode;
using engine::Keyframe;

// Used as an outgoing tangent, it turns a segment into a step that holds the first key's value
// until the next key's time.
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(AnimationCurve, EvaluatesHermiteSegmentsAndClamps) {
    struct Case {
        const char* name;
        AnimationCurve curve;
        float time;
        float expected;
    };
    // The offset span runs from 4 to -4 over times 2 to 6, so time 5 gives 4 - 8 * 0.75 = -2.
    // Smoothstep at 0.25 is 3 * 0.0625 - 2 * 0.015625 = 0.15625. In "tangents shape" the first
    // key's tangent adds 0.125 * 2 and the end value 0.5 * 1, together 0.75.
    const Case cases[] = {
        {"linear mid", AnimationCurve::Linear(0, 0, 1, 10), 0.5f, 5.0f},
        {"linear quarter", AnimationCurve::Linear(0, 0, 1, 10), 0.25f, 2.5f},
        {"linear before start", AnimationCurve::Linear(0, 0, 1, 10), -1.0f, 0.0f},
        {"linear after end", AnimationCurve::Linear(0, 0, 1, 10), 3.0f, 10.0f},
        {"linear offset span", AnimationCurve::Linear(2, 4, 6, -4), 5.0f, -2.0f},
        {"ease mid", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        {"ease quarter is smoothstep", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        {"constant", AnimationCurve::Constant(0, 1, 3), 0.7f, 3.0f},
        // Hermite basis at s = 0.5: h00 = h01 = 0.5, h10 = 0.125, h11 = -0.125.
        {"tangents shape", AnimationCurve{Keyframe(0, 0, 0, 2), Keyframe(1, 1, 0, 0)}, 0.5f, 0.75f},
        {"wide segment scales tangents", AnimationCurve{Keyframe(0, 0, 0, 1), Keyframe(4, 0, 1, 0)}, 2.0f,
         0.0f},
        {"step holds", AnimationCurve{Keyframe(0, 1, 0, kInf), Keyframe(1, 5)}, 0.99f, 1.0f},
        {"step reaches next key", AnimationCurve{Keyframe(0, 1, 0, kInf), Keyframe(1, 5)}, 1.0f, 5.0f},
        {"keys given out of order",
         AnimationCurve{Keyframe(3, -10, -10, -10), Keyframe(0, 0, 10, 10), Keyframe(1, 10, 10, -10)}, 2.0f,
         0.0f},
        {"single key", AnimationCurve{Keyframe(2, 7)}, -50.0f, 7.0f},
        {"empty", AnimationCurve{}, 0.5f, 0.0f},
        {"nan time", AnimationCurve::Linear(0, 3, 1, 4), std::nanf(""), 3.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f) << c.name;
    }
}

TEST(AnimationCurve, KeyEditingKeepsTimeOrder) {
    AnimationCurve curve;
    // The result is the key's index after sorting: time 0 goes in front of time 1 and gets 0, then
    // 0.5 lands between them at 1.
    EXPECT_EQ(curve.AddKey(1.0f, 10.0f), 0);
    EXPECT_EQ(curve.AddKey(0.0f, 0.0f), 0);
    EXPECT_EQ(curve.AddKey(0.5f, 3.0f), 1);
    EXPECT_EQ(curve.AddKey(0.5f, 9.0f), -1);  // time taken
    EXPECT_EQ(curve[1].value, 3.0f);

    // Key 0 moves from time 0 past 0.5 and 1, so it ends up last, at index 2.
    EXPECT_EQ(curve.MoveKey(0, Keyframe(2.0f, 20.0f)), 2);
    EXPECT_EQ(curve[0].time, 0.5f);
    EXPECT_EQ(curve.MoveKey(0, Keyframe(1.0f, 0.0f)), -1);  // collides: the key stays where it was
    EXPECT_EQ(curve[0], Keyframe(0.5f, 3.0f));
    EXPECT_EQ(curve.MoveKey(7, Keyframe(9.0f, 0.0f)), -1);

    // Removes the key at time 1. The next two calls give indices outside the curve and change
    // nothing.
    curve.RemoveKey(1);
    curve.RemoveKey(-1);
    curve.RemoveKey(5);
    ASSERT_EQ(curve.Length(), 2);
    EXPECT_EQ(curve[1].time, 2.0f);

    AnimationCurve duplicates{Keyframe(1, 1), Keyframe(1, 2), Keyframe(0, 0)};
    EXPECT_EQ(duplicates.Length(), 2);  // the first of two keys at one time wins
    EXPECT_EQ(duplicates.Evaluate(1.0f), 1.0f);
}

TEST(Gradient, BlendAndFixedModesOverClampedTime) {
    // The colour keys arrive in reverse time order, and alpha reaches 1 at time 0.5. At 0.25 the
    // colour is a quarter of the way to blue while alpha is already halfway, 0.5.
    Gradient blend({{Color::Blue(), 1.0f}, {Color::Red(), 0.0f}}, {{0.0f, 0.0f}, {1.0f, 0.5f}});
    struct Case {
        float time;
        Color expected;
    };
    const Case blendCases[] = {
        {0.5f, {0.5f, 0.0f, 0.5f, 1.0f}},  // alpha ramp ends at 0.5
        {0.25f, {0.75f, 0.0f, 0.25f, 0.5f}},
        {-1.0f, {1.0f, 0.0f, 0.0f, 0.0f}},  // clamped to the first keys
        {2.0f, {0.0f, 0.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : blendCases) {
        Color got = blend.Evaluate(c.time);
        EXPECT_NEAR(got.r, c.expected.r, 1e-6f) << c.time;
        EXPECT_NEAR(got.g, c.expected.g, 1e-6f) << c.time;
        EXPECT_NEAR(got.b, c.expected.b, 1e-6f) << c.time;
        EXPECT_NEAR(got.a, c.expected.a, 1e-6f) << c.time;
    }

    // In fixed mode a key's colour covers the times up to and including its own: 0.3 is still red,
    // 0.31 already green.
    Gradient fixed({{Color::Red(), 0.3f}, {Color::Green(), 0.6f}, {Color::Blue(), 1.0f}}, {{1.0f, 0.0f}},
                   GradientMode::Fixed);
    const Case fixedCases[] = {
        {0.1f, Color::Red()},   {0.3f, Color::Red()},  {0.31f, Color::Green()},
        {0.6f, Color::Green()}, {0.9f, Color::Blue()}, {1.0f, Color::Blue()},
    };
    for (const Case& c : fixedCases) {
        EXPECT_EQ(fixed.Evaluate(c.time), c.expected) << c.time;
    }

    EXPECT_EQ(Gradient().Evaluate(0.4f), Color::White());
    EXPECT_EQ(Gradient({}, {}).Evaluate(0.4f), Color::White());
    Color between = Gradient::Between(Color::Clear(), Color::White()).Evaluate(0.5f);
    EXPECT_FLOAT_EQ(between.a, 0.5f);
    EXPECT_FLOAT_EQ(between.g, 0.5f);
}

}  // namespace
