/*
 * Drives sliders, toggles and scroll rects through a simulated world and checks the values,
 * rectangles and callbacks that result. A test queues touches or clicks, steps the world so that a
 * frame handles them, then reads the control. Signal callbacks append to local vectors, so both
 * the number and the order of reports are checked. The scroll tests build on the same canvas
 * fixture and add a list with one button in it. Screen y grows upward throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ui_fixture.h"

namespace engine::ui {
namespace {

class ControlsTest : public testing::UiWorld {
  protected:
    Canvas* canvas = nullptr;
    void SetUp() override {
        UiWorld::SetUp();
        canvas = &MakeCanvas("Root");
    }
    // A slider over (100, 100)-(300, 120) with a fill area and a handle area covering it.
    Slider& MakeSlider() {
        Slider& slider = MakeControl<Slider>(canvas->transform(), "Slider", Rect(100, 100, 200, 20));
        RectTransform& fillArea = MakeRect(slider.transform(), "FillArea", Rect(0, 0, 200, 20));
        RectTransform& fill = MakeRect(fillArea, "Fill", Rect(0, 0, 0, 0));
        RectTransform& handleArea = MakeRect(slider.transform(), "HandleArea", Rect(0, 0, 200, 20));
        RectTransform& handle = MakeRect(handleArea, "Handle", Rect(0, 0, 0, 0));
        // The handle has a fixed width of 20 and a centred pivot, so its centre lies on the anchor
        // that the slider moves. With the pivot at an edge, the expected centres below would be
        // off by 10.
        handle.SetSizeDelta({20, 0});
        handle.SetPivot({0.5f, 0.5f});
        handle.SetAnchoredPosition({0, 0});
        // With no size of its own the fill is exactly as large as its anchors span, so its width
        // follows from the value alone.
        fill.SetSizeDelta({0, 0});
        slider.SetFillRect(&fill);
        slider.SetHandleRect(&handle);
        return slider;
    }
};

TEST_F(ControlsTest, SliderClampsNormalizesAndReportsOnlyChanges) {
    Slider& slider = MakeSlider();
    std::vector<float> reported;
    // Declared after the vector its callback writes to, so it is destroyed first and the callback
    // cannot outlive its target.
    ScopedConnection c = slider.OnValueChanged().Connect([&](float v) { reported.push_back(v); });
    // Raising the maximum leaves the value alone and reports nothing. Raising the minimum to 10
    // then pushes the value up, which gives the first reported entry.
    slider.SetMaxValue(20);
    slider.SetMinValue(10);
    EXPECT_FLOAT_EQ(slider.Value(), 10);  // re-clamped into the new range
    slider.SetValue(15);
    EXPECT_FLOAT_EQ(slider.NormalizedValue(), 0.5f);
    slider.SetValue(15);  // unchanged: not reported
    slider.SetValue(99);
    EXPECT_FLOAT_EQ(slider.Value(), 20);
    slider.SetNormalizedValue(-3);
    EXPECT_FLOAT_EQ(slider.Value(), 10);
    // A quarter of the way from 10 to 20 is 12.5.
    slider.SetNormalizedValue(0.25f);
    slider.SetValue(std::nanf(""));  // ignored
    slider.SetValueWithoutNotify(11);
    // The entries come from the new minimum, 15, 99 clamped to 20, -3 clamped to the minimum, and
    // 12.5. The repeated 15, the NaN and the silent 11 leave no entry.
    EXPECT_EQ(reported, (std::vector<float>{10, 15, 20, 10, 12.5f}));
    EXPECT_FLOAT_EQ(slider.Value(), 11);

    slider.SetWholeNumbers(true);
    // Whole numbers round to the nearest, so 13.6 becomes 14 rather than being cut to 13.
    slider.SetValue(13.6f);
    EXPECT_FLOAT_EQ(slider.Value(), 14);
    slider.SetMinValue(5);
    slider.SetMaxValue(5);
    // Dividing by the range would be 0 / 0 here, so the slider has to answer 0 without dividing.
    EXPECT_FLOAT_EQ(slider.NormalizedValue(), 0.0f);  // empty range
    slider.SetMinValue(1);
    slider.SetMaxValue(0);  // reversed range: value stays within [0, 1]
    // Whole numbers are still on, so 0.9 rounds to 1, which is also the upper end of the reversed
    // range.
    slider.SetValue(0.9f);
    EXPECT_FLOAT_EQ(slider.Value(), 1);
    EXPECT_FLOAT_EQ(slider.NormalizedValue(), 0.0f);
}

TEST_F(ControlsTest, SliderFillAndHandleFollowTheValue) {
    Slider& slider = MakeSlider();
    slider.SetValue(0.25f);
    // The fill grows by its anchors: at 0.25 they span the first quarter of the 200 px track,
    // which is 50 px. The handle centre is at 100 + 0.25 * 200 = 150.
    EXPECT_EQ(slider.FillRect()->AnchorMax(), Vector2(0.25f, 1));
    EXPECT_NEAR(slider.FillRect()->ScreenRect().width, 50, 1e-3f);
    EXPECT_NEAR(slider.HandleRect()->ScreenRect().Center().x, 150, 1e-3f);
    slider.SetDirection(SliderDirection::RightToLeft);
    // Right to left, the fill covers 0.75 to 1 of the track and the handle sits at 300 - 0.25 *
    // 200 = 250. The value itself is unchanged.
    EXPECT_EQ(slider.FillRect()->AnchorMin(), Vector2(0.75f, 0));
    EXPECT_NEAR(slider.HandleRect()->ScreenRect().Center().x, 250, 1e-3f);
}

TEST_F(ControlsTest, PressingAndDraggingTheSliderSetsItsValue) {
    Slider& slider = MakeSlider();
    std::vector<float> reported;
    ScopedConnection c = slider.OnValueChanged().Connect([&](float v) { reported.push_back(v); });
    world.Touch(1, {150, 110}, TouchPhase::Began);  // a quarter along the track
    world.Step();
    EXPECT_NEAR(slider.Value(), 0.25f, 1e-4f);
    // Two pixels on a 200 px track are worth 0.01. A drag threshold would swallow so small a move
    // and leave 0.25.
    world.Touch(1, {152, 110}, TouchPhase::Moved);  // drags begin at once on a slider
    world.Step();
    EXPECT_NEAR(slider.Value(), 0.26f, 1e-4f);
    // The slider keeps following the finger that pressed it even outside its rectangle, and the
    // value is clamped to 1.
    world.Touch(1, {500, 300}, TouchPhase::Moved);  // far past the end, off the slider
    world.Step();
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f);
    world.Touch(1, {500, 300}, TouchPhase::Ended);
    world.Step();
    world.Touch(1, {100, 110}, TouchPhase::Moved);  // not pressed any more
    world.Step();
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f);
    // The reports are 0.25, 0.26 and 1. Neither the release nor the stray move after it adds one.
    EXPECT_EQ(reported.size(), 3u);

    // Grabbing the handle off-centre does not make it jump; it then moves with the finger.
    slider.SetValue(0.5f);  // handle centre at x = 200, 20 px wide
    // The press is 5 px right of the handle centre, and the slider keeps that offset for the whole
    // drag. At x = 245 the centre is therefore at 240, and (240 - 100) / 200 = 0.7.
    world.Touch(2, {205, 110}, TouchPhase::Began);
    world.Step();
    EXPECT_FLOAT_EQ(slider.Value(), 0.5f);
    world.Touch(2, {245, 110}, TouchPhase::Moved);
    world.Step();
    EXPECT_NEAR(slider.Value(), 0.7f, 1e-4f);
    world.Touch(2, {245, 110}, TouchPhase::Ended);
    world.Step();

    // An accepted press at x = 100 would pull the value down to 0, so an unchanged 0.7 shows that
    // press and drag were both ignored.
    slider.SetInteractable(false);
    world.Touch(2, {100, 110}, TouchPhase::Began);
    world.Step();
    world.Touch(2, {110, 110}, TouchPhase::Moved);
    world.Step();
    world.Touch(2, {110, 110}, TouchPhase::Ended);
    world.Step();
    EXPECT_NEAR(slider.Value(), 0.7f, 1e-4f);
}

TEST_F(ControlsTest, ToggleFlipsOnClickAndReportsChanges) {
    // Counts calls of the virtual hook separately from the signal, because the two differ for a
    // silent change.
    struct Probe : Toggle {
        int shown = 0;
        void OnIsOnChanged(bool) override { ++shown; }
    };
    Probe& toggle = MakeControl<Probe>(canvas->transform(), "Toggle", Rect(0, 0, 50, 50));
    std::vector<bool> reported;
    ScopedConnection c = toggle.OnValueChanged().Connect([&](bool on) { reported.push_back(on); });
    world.Click({25, 25});
    EXPECT_TRUE(toggle.IsOn());
    world.Click({25, 25});
    toggle.SetIsOn(false);  // unchanged
    toggle.SetIsOnWithoutNotify(true);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    // Two clicks and the silent set each run the hook, while the signal saw just the clicks.
    // Setting the state it already has runs neither.
    EXPECT_EQ(toggle.shown, 3);
    toggle.SetInteractable(false);
    world.Click({25, 25});
    EXPECT_TRUE(toggle.IsOn());
}

class ScrollRectTest : public ControlsTest {
  protected:
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    Button* item = nullptr;
    int itemClicks = 0;
    ScopedConnection itemConnection;

    void SetUp() override {
        ControlsTest::SetUp();
        // A 200 x 200 viewport at (100, 100) over a 200 x 600 list aligned to its top.
        Image& viewport = MakeImage(canvas->transform(), "Viewport", Rect(100, 100, 200, 200));
        scroll = &viewport.gameObject().AddComponent<ScrollRect>();
        GameObject& contentObject = CreateUiObject("Content", viewport.transform());
        content = static_cast<RectTransform*>(&contentObject.transform());
        // Anchored to the top edge and stretched across the width, with a top-left pivot. The
        // anchored y is then the distance scrolled, from 0 at the top to 600 - 200 = 400 at the
        // end.
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0, 1});
        content->SetSizeDelta({0, 600});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
        // Without inertia the content stays where the drag left it, so positions can be compared
        // exactly. The glide test turns it back on.
        scroll->SetInertia(false);
        // The item fills the top 100 px of the content, which puts it at screen y 200 to 300 while
        // the list is unscrolled.
        item = &MakeControl<Button>(*content, "Item", Rect(0, 500, 200, 100));
        itemConnection = item->OnClick().Connect([this] { ++itemClicks; });
    }
    void Drag(int finger, Vector2 from, Vector2 to) {
        world.Touch(finger, from, TouchPhase::Began);
        world.Step();
        // Each touch gets its own frame, so the control sees a gradual drag instead of one jump.
        // The float divisor matters: i / 4 in integers would be 0 until the last step.
        for (int i = 1; i <= 4; ++i) {
            world.Touch(finger, from + (to - from) * (i / 4.0f), TouchPhase::Moved);
            world.Step();
        }
        world.Touch(finger, to, TouchPhase::Ended);
        world.Step();
    }
};

TEST_F(ScrollRectTest, NormalizedPositionMapsTheContentRange) {
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.0f);  // at the top
    std::vector<Vector2> reported;
    ScopedConnection c = scroll->OnValueChanged().Connect([&](Vector2 v) { reported.push_back(v); });
    scroll->SetNormalizedPosition({0, 0});
    // Normalized 0 is the bottom of the list and 1 the top, so 0 gives the full 400 px and 0.5
    // gives 200.
    EXPECT_NEAR(content->AnchoredPosition().y, 400, 1e-3f);
    scroll->SetNormalizedPosition({0, 0.5f});
    EXPECT_NEAR(content->AnchoredPosition().y, 200, 1e-3f);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.5f, 1e-5f);
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(ScrollRectTest, DraggingScrollsClampedAndCancelsTheClickUnderneath) {
    // Content follows the finger one to one: 250 - 150 = 100 px.
    Drag(1, {200, 150}, {200, 250});  // finger moves up: the list scrolls toward its end
    EXPECT_NEAR(content->AnchoredPosition().y, 100, 1e-3f);
    EXPECT_EQ(itemClicks, 0);
    EXPECT_FALSE(scroll->IsDragging());

    Drag(1, {200, 120}, {200, 1000});  // far beyond the end: clamped
    EXPECT_NEAR(content->AnchoredPosition().y, 400, 1e-3f);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.0f, 1e-5f);
    // A pull of 790 px downward from the end is clamped at the other limit, 0.
    Drag(1, {200, 290}, {200, -500});
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-3f);
    EXPECT_EQ(itemClicks, 0);

    // The item is at the top of the viewport again; a tap without moving clicks it.
    world.Click({200, 250});
    EXPECT_EQ(itemClicks, 1);
}

TEST_F(ScrollRectTest, ReleasedWithSpeedTheContentGlidesAndStopsAtTheEdge) {
    scroll->SetInertia(true);
    world.Touch(1, {200, 110}, TouchPhase::Began);
    world.Step();
    for (int i = 1; i <= 3; ++i) {
        // The finger climbs 20 px a frame, which gives the content upward speed at release.
        world.Touch(1, {200, 110.0f + 20.0f * i}, TouchPhase::Moved);
        world.Step();
    }
    world.Touch(1, {200, 170}, TouchPhase::Ended);
    world.Step();
    const float released = content->AnchoredPosition().y;
    EXPECT_GT(scroll->Velocity().y, 0.0f);
    world.Step(5);
    const float gliding = content->AnchoredPosition().y;
    EXPECT_GT(gliding, released);
    world.StepSeconds(5);
    // Gliding may end at the edge or run out before it, and both pass. What must hold is that it
    // does not overshoot 400 and that the speed becomes exactly 0.
    EXPECT_LE(content->AnchoredPosition().y, 400.0f + 1e-3f);
    EXPECT_EQ(scroll->Velocity().y, 0.0f);
}

}  // namespace
}  // namespace engine::ui
