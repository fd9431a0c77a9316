/*
 * Checks where a layout group puts the children of a panel in rows, columns and grids, and when it
 * does so. Some tests call Apply and read the rectangles at once, while the last leaves the work
 * to the world's step. Expected positions are screen rectangles measured from the bottom left,
 * though the groups fill from the top down.
 */
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace engine::ui {
namespace {

class LayoutGroupTest : public testing::UiWorld {
  protected:
    Canvas* canvas = nullptr;
    RectTransform* panel = nullptr;
    void SetUp() override {
        UiWorld::SetUp();
        canvas = &MakeCanvas("Root");
        panel = &MakeRect(canvas->transform(), "Panel", Rect(100, 100, 400, 300));  // top edge at y = 400
    }
    // The cast relies on UI objects having a RectTransform.
    RectTransform& Child(const char* name, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
        auto& rt = static_cast<RectTransform&>(CreateUiObject(name, *panel).transform());
        rt.SetPivot(pivot);
        rt.SetSizeDelta(size);
        return rt;
    }
    static void ExpectAt(const RectTransform& rt, float x, float y, float w, float h) {
        const Rect r = rt.ScreenRect();
        EXPECT_NEAR(r.x, x, 1e-3f);
        EXPECT_NEAR(r.y, y, 1e-3f);
        EXPECT_NEAR(r.width, w, 1e-3f);
        EXPECT_NEAR(r.height, h, 1e-3f);
    }
};

TEST_F(LayoutGroupTest, RowsAndColumnsStackFromTheTopLeftWithPaddingAndSpacing) {
    RectTransform& a = Child("A", {50, 20});
    RectTransform& b = Child("B", {30, 40}, {0, 0});  // pivots are kept and do not move the boxes
    LayoutGroup& layout = panel->gameObject().AddComponent<LayoutGroup>(LayoutAxis::Vertical);
    // The results show 10 as the left inset and 5 as the top one. A's top is at 400 - 5 = 395 and
    // its bottom at 375; B's bottom is at 375 - 4 - 40 = 331.
    layout.SetPadding({10, 0, 5, 0});
    layout.SetSpacing({0, 4});
    layout.Apply();
    ExpectAt(a, 110, 375, 50, 20);
    ExpectAt(b, 110, 331, 30, 40);
    // Padding counts toward the content: 10 + 50 wide and 5 + 20 + 4 + 40 high.
    EXPECT_EQ(layout.ContentSize(), Vector2(60, 69));

    layout.SetAxis(LayoutAxis::Horizontal);
    layout.Apply();
    ExpectAt(a, 110, 375, 50, 20);
    // The spacing is 0 in x, so B starts right where A ends. Both share the top edge at 395.
    ExpectAt(b, 160, 355, 30, 40);
    EXPECT_EQ(b.Pivot(), Vector2(0, 0));
}

TEST_F(LayoutGroupTest, GridWrapsToTheWidthAndContentFitGrowsTheGroup) {
    LayoutGroup& layout = panel->gameObject().AddComponent<LayoutGroup>(LayoutAxis::Grid);
    layout.SetCellSize({100, 50});
    layout.SetSpacing({20, 10});
    for (const char* name : {"C0", "C1", "C2", "C3", "C4"}) {
        // The tiny size shows that the grid gives each child the cell size instead of its own.
        Child(name, {1, 1});
    }
    layout.SetFitContent(true);
    layout.Apply();
    // 400 wide fits three 100-px cells with 20-px gaps; five cells make two rows.
    EXPECT_EQ(layout.ContentSize(), Vector2(340, 110));
    EXPECT_NEAR(panel->Size().y, 110, 1e-3f);
    auto* c3 = static_cast<RectTransform*>(panel->GetChild(3));
    auto* c2 = static_cast<RectTransform*>(panel->GetChild(2));
    // Read after the fit, because changing the height from 300 to 110 may also move the top edge.
    const float top = panel->ScreenRect().YMax();
    ExpectAt(*c2, 100 + 240, top - 50, 100, 50);
    ExpectAt(*c3, 100, top - 110, 100, 50);

    // Five cells need 580 px, more than the panel's 400. A fixed column count takes precedence
    // over wrapping, so one 50 px row remains.
    layout.SetColumns(5);
    layout.Apply();
    EXPECT_NEAR(panel->Size().y, 50, 1e-3f);
}

TEST_F(LayoutGroupTest, ReLaysOutInTheFrameAfterChildrenChange) {
    RectTransform& a = Child("A", {50, 20});
    RectTransform& b = Child("B", {50, 20});
    panel->gameObject().AddComponent<LayoutGroup>(LayoutAxis::Vertical);
    world.Step();
    ExpectAt(b, 100, 360, 50, 20);
    // An inactive child takes no space, so B moves up from 360 to 380.
    a.gameObject().SetActive(false);
    world.Step();
    ExpectAt(b, 100, 380, 50, 20);
    RectTransform& c = Child("C", {50, 30});
    world.Step();
    ExpectAt(c, 100, 350, 50, 30);
    // Resizing a child is enough to trigger a new layout: C's bottom goes to 400 - 60 - 30 = 310.
    b.SetSizeDelta({50, 60});
    world.Step();
    ExpectAt(c, 100, 310, 50, 30);
}

}  // namespace
}  // namespace engine::ui
