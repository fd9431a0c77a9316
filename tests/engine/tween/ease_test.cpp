/*
 * Checks the easing functions as plain maps from time to progress, through EaseValue, EaseName and
 * ParseEase. Loops over the enum's integer values apply the shared rules to the whole set: fixed
 * ends, clamped time, mirrored families and name round trips. A table of hand-computed points pins
 * single curves, since a wrong exponent would still pass the end checks.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/ease.h"

namespace engine {
namespace {

// The cast is unchecked, so callers keep i within 0 to kEaseCount - 1, and the loops need
// enumerators numbered without gaps.
Ease EaseAt(int i) {
    return static_cast<Ease>(i);
}

TEST(Ease, EveryEaseStartsAtZeroAndEndsAtOneAndClampsTime) {
    for (int i = 0; i < kEaseCount; ++i) {
        SCOPED_TRACE(EaseName(EaseAt(i)));
        EXPECT_FLOAT_EQ(EaseValue(EaseAt(i), 0.0f), 0.0f);
        EXPECT_FLOAT_EQ(EaseValue(EaseAt(i), 1.0f), 1.0f);
        EXPECT_FLOAT_EQ(EaseValue(EaseAt(i), -0.5f), 0.0f);
        EXPECT_FLOAT_EQ(EaseValue(EaseAt(i), 2.0f), 1.0f);
        // NaN compares false with everything, so a clamp built only from less-than and
        // greater-than tests would let it through.
        EXPECT_FLOAT_EQ(EaseValue(EaseAt(i), std::nanf("")), 0.0f);
        // Continuous at both ends: no jump right after the start or right before the end.
        EXPECT_NEAR(EaseValue(EaseAt(i), 1e-6f), 0.0f, 0.01f);
        EXPECT_NEAR(EaseValue(EaseAt(i), 1.0f - 1e-6f), 1.0f, 0.01f);
    }
}

TEST(Ease, MidpointsMatchTheCurves) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Worked values: OutQuad at 0.5 is 1 - 0.5^2 = 0.75, and InOutCubic at 0.25 is 4 * 0.25^3 =
    // 0.0625.
    const Case cases[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InExpo, 0.5f, 1.0f / 32.0f},
        {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 1.0f / 2.75f, 1.0f},  // first bounce touches the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EaseName(c.ease));
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f);
    }
}

TEST(Ease, InOutIsSymmetricAndInMirrorsOut) {
    // Out(t) = 1 - In(1 - t) and InOut(0.5) = 0.5 for every family; catches a swapped or mistyped formula.
    for (int family = 0; family < (kEaseCount - 1) / 3; ++family) {
        // Value 0 belongs to no family. From 1 on the enum must run In, Out, InOut, so family 1
        // covers values 4, 5 and 6.
        const Ease in = EaseAt(1 + family * 3);
        const Ease out = EaseAt(2 + family * 3);
        const Ease inOut = EaseAt(3 + family * 3);
        SCOPED_TRACE(EaseName(in));
        EXPECT_NEAR(EaseValue(inOut, 0.5f), 0.5f, 1e-4f);
        for (float t : {0.1f, 0.3f, 0.45f, 0.7f, 0.9f}) {
            EXPECT_NEAR(EaseValue(out, t), 1.0f - EaseValue(in, 1.0f - t), 1e-4f) << "t=" << t;
            EXPECT_NEAR(EaseValue(inOut, t), 1.0f - EaseValue(inOut, 1.0f - t), 1e-4f) << "t=" << t;
        }
    }
}

TEST(Ease, OvershootingEasesLeaveTheUnitRangeOthersDoNot) {
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease e = EaseAt(i);
        const std::string_view name = EaseName(e);
        const bool overshoots = name.find("Back") != name.npos || name.find("Elastic") != name.npos;
        float lo = 0.0f;
        float hi = 1.0f;
        // Samples run from 0.005 to 0.995; lo and hi start at 0 and 1, so they move only when a
        // curve leaves the unit range.
        for (int k = 1; k < 200; ++k) {
            const float v = EaseValue(e, k / 200.0f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        EXPECT_EQ(overshoots, lo < -1e-4f || hi > 1.0f + 1e-4f) << name;
    }
}

TEST(Ease, NamesRoundTripAndUnknownNamesAreRejected) {
    for (int i = 0; i < kEaseCount; ++i) {
        Ease parsed = Ease::Linear;
        ASSERT_TRUE(ParseEase(EaseName(EaseAt(i)), parsed));
        EXPECT_EQ(parsed, EaseAt(i));
    }
    // InBack is a marker: a failed parse must leave the output as it was. The lower-case spelling
    // fails because matching is case-sensitive.
    Ease untouched = Ease::InBack;
    EXPECT_FALSE(ParseEase("outquad", untouched));
    EXPECT_EQ(untouched, Ease::InBack);
    EXPECT_EQ(EaseName(kDefaultEase), "OutQuad");
}

}  // namespace
}  // namespace engine
