/*
 * Checks the arithmetic that turns anchors, pivot, offset and size delta into a rectangle, using
 * plain values and no scene. The forward path goes from a layout and its parent to a rectangle;
 * the later tests go backwards, recovering an offset from a pivot position and anchors from a
 * rectangle. Expected values are worked out by hand, with y growing upward.
 */
#include <gtest/gtest.h>

#include "engine/ui/rect_layout.h"

namespace engine::ui {
namespace {

void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.width, expected.width);
    EXPECT_FLOAT_EQ(actual.height, expected.height);
}

TEST(RectLayout, AnchorsPivotAndOffsetsPlaceTheRectInItsParent) {
    // Parent 400 x 200 with its pivot in the middle, as a child of a centred rectangle sees it.
    const Rect parent(-200, -100, 400, 200);
    struct Case {
        const char* what;
        RectLayout layout;
        Rect expected;
    };
    // Each layout lists lower anchor, upper anchor, pivot, offset and size delta. Size is the
    // anchors' span plus the delta, so the inset case gives 400 - 20 = 380 by 200 - 20 = 180. The
    // pivot sits at the offset from its reference point, so the second case starts at 10 - 50 =
    // -40 and -20 - 25 = -45.
    const Case cases[] = {
        {"centred point anchors",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}},
         {-50, -25, 100, 50}},
        {"offset from centre",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 50}},
         {-40, -45, 100, 50}},
        {"bottom-left corner, pivot bottom-left",
         {{0, 0}, {0, 0}, {0, 0}, {5, 5}, {30, 40}},
         {-195, -95, 30, 40}},
        {"top-right corner, pivot top-right", {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {30, 40}}, {170, 60, 30, 40}},
        {"stretch with a 10 px inset",
         {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}},
         {-190, -90, 380, 180}},
        // Horizontal stretch, pinned to the top: the pivot moves the anchor reference along the span.
        {"top bar, pivot at its top", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 30}}, {-200, 70, 400, 30}},
        {"left half, pivot left", {{0, 0}, {0.5f, 1}, {0, 0.5f}, {0, 0}, {0, 0}}, {-200, -100, 200, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRect(RectInParent(c.layout, parent), c.expected);
    }
}

TEST(RectLayout, PivotPositionAndAnchoredPositionAreInverses) {
    const Rect parent(0, 0, 1080, 1920);
    RectLayout layout{{0.2f, 0.1f}, {0.6f, 0.3f}, {0.25f, 0.75f}, {33, -12}, {8, 4}};
    const Vector2 at = PivotPosition(layout, parent);
    // Reference = anchors' rectangle (216..648, 192..576) at the pivot, then the offset.
    EXPECT_FLOAT_EQ(at.x, 216 + 432 * 0.25f + 33);
    EXPECT_FLOAT_EQ(at.y, 192 + 384 * 0.75f - 12);
    // Feeds the pivot point (357, 468) back in; taking away the reference point (324, 480) must
    // return the offset.
    const Vector2 back = AnchoredPositionFor(at, layout, parent);
    EXPECT_FLOAT_EQ(back.x, 33);
    EXPECT_FLOAT_EQ(back.y, -12);
    // The anchors span 432 x 384, and the size delta (8, 4) is added to that.
    const Vector2 size = LayoutSize(layout, parent);
    EXPECT_FLOAT_EQ(size.x, 440);
    EXPECT_FLOAT_EQ(size.y, 388);
}

TEST(RectLayout, AnchorsForRectNormalizeByTheParentAndSurviveAZeroSize) {
    Vector2 lo;
    Vector2 hi;
    AnchorsForRect(Rect(0, 102, 1125, 2202), Vector2(1125, 2436), lo, hi);
    EXPECT_FLOAT_EQ(lo.x, 0.0f);
    EXPECT_FLOAT_EQ(lo.y, 102.0f / 2436.0f);
    EXPECT_FLOAT_EQ(hi.x, 1.0f);
    EXPECT_FLOAT_EQ(hi.y, 2304.0f / 2436.0f);
    // A zero parent size must leave the edge undivided, 0 + 10 = 10, rather than yield infinity or
    // NaN.
    AnchorsForRect(Rect(0, 0, 10, 10), Vector2(0, 0), lo, hi);
    EXPECT_FLOAT_EQ(hi.x, 10.0f);  // no division by zero
}

}  // namespace
}  // namespace engine::ui
