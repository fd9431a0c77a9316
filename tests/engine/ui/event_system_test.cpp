/*
 * Checks how mouse and touch input turns into presses and clicks on buttons, and which event
 * system handles it. The fixture places two buttons apart on one canvas and counts the clicks of
 * each. Input is queued first and takes effect when the world steps, so state such as the pressed
 * object can be read between frames. The tests cover held, dragged, blocked and destroyed buttons,
 * then the attaching and detaching of event systems.
 */
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace engine::ui {
namespace {

// Button A spans x 0 to 100 and B spans 200 to 300, both with y 0 to 100. The gap between them
// serves as empty space in the tests.
class EventSystemTest : public testing::UiWorld {
  protected:
    Canvas* canvas = nullptr;
    Button* a = nullptr;
    Button* b = nullptr;
    int clicksA = 0;
    int clicksB = 0;
    ScopedConnection ca;
    ScopedConnection cb;

    void SetUp() override {
        UiWorld::SetUp();
        canvas = &MakeCanvas("Root");
        a = &MakeControl<Button>(canvas->transform(), "A", Rect(0, 0, 100, 100));
        b = &MakeControl<Button>(canvas->transform(), "B", Rect(200, 0, 100, 100));
        ca = a->OnClick().Connect([this] { ++clicksA; });
        cb = b->OnClick().Connect([this] { ++clicksB; });
    }
};

TEST_F(EventSystemTest, ClickIsDeliveredOnceAndTheButtonShowsPressedWhileHeld) {
    world.MouseDown({50, 50});
    world.Step();
    EXPECT_TRUE(a->IsPressed());
    EXPECT_EQ(a->CurrentState(), SelectionState::Pressed);
    EXPECT_EQ(a->TargetGraphic()->Tint(), a->Colors().pressedColor);
    // Pointer 0 is the mouse here, and the system remembers the object it pressed until the
    // release.
    EXPECT_EQ(events->PressedObject(0), &a->gameObject());
    EXPECT_EQ(clicksA, 0);
    world.Step(3);  // holding does not click
    world.MouseUp({50, 50});
    world.Step();
    EXPECT_EQ(clicksA, 1);
    EXPECT_FALSE(a->IsPressed());
    EXPECT_EQ(a->TargetGraphic()->Tint(), a->Colors().normalColor);
    world.Step(3);
    EXPECT_EQ(clicksA, 1);

    world.Click({60, 60});
    // Both events are queued before a single step. Reading just the final button state of the
    // frame would miss this click.
    world.MouseDown({70, 70});  // press and release inside one frame
    world.MouseUp({70, 70});
    world.Step();
    // One click from the hold, one from the plain click and one from the press and release in a
    // single frame.
    EXPECT_EQ(clicksA, 3);
    EXPECT_EQ(clicksB, 0);
}

TEST_F(EventSystemTest, ClickNeedsDownAndUpOnTheSameButton) {
    // One gesture, with the clicks it should give on A and on B.
    struct Case {
        const char* what;
        Vector2 down;
        Vector2 up;
        int expectA;
        int expectB;
    };
    const Case cases[] = {
        {"down on A, up on B", {50, 50}, {250, 50}, 0, 0},
        {"down on B, up on empty space", {250, 50}, {150, 50}, 0, 0},
        {"down on empty space, up on A", {150, 50}, {50, 50}, 0, 0},
        {"down on B, wander within B, up on B", {210, 10}, {290, 90}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture lives through the whole loop, so the counts must be cleared for each case.
        clicksA = clicksB = 0;
        world.Touch(3, c.down, TouchPhase::Began);
        world.Step();
        // The finger reaches its end point in a frame of its own, so the release happens where the
        // pointer already is.
        world.Touch(3, c.up, TouchPhase::Moved);
        world.Step();
        world.Touch(3, c.up, TouchPhase::Ended);
        world.Step();
        EXPECT_EQ(clicksA, c.expectA);
        EXPECT_EQ(clicksB, c.expectB);
        // Wherever the release lands, no button may stay pressed, or it would affect the next
        // case.
        EXPECT_FALSE(a->IsPressed());
        EXPECT_FALSE(b->IsPressed());
    }
}

TEST_F(EventSystemTest, HitOnAChildGraphicClicksTheButtonAbove) {
    // In screen space the label covers (210, 10) to (230, 30), so the click at (215, 15) hits the
    // label first. It has no click handler, and the click goes up to its parent button.
    MakeImage(b->transform(), "Label", Rect(10, 10, 20, 20));
    world.Click({215, 15});
    EXPECT_EQ(clicksB, 1);
}

TEST_F(EventSystemTest, DisabledOrNonInteractableButtonsAreNotClickableButStillBlock) {
    a->SetInteractable(false);
    world.Click({50, 50});
    EXPECT_EQ(clicksA, 0);
    EXPECT_EQ(a->CurrentState(), SelectionState::Disabled);
    EXPECT_EQ(a->TargetGraphic()->Tint(), a->Colors().disabledColor);
    a->SetInteractable(true);
    world.Click({50, 50});
    EXPECT_EQ(clicksA, 1);

    a->SetEnabled(false);  // the component is off: no handler on the object
    world.Click({50, 50});
    EXPECT_EQ(clicksA, 1);
    a->SetEnabled(true);

    // The button's own flag is on again, so the group alone now makes it non-interactable.
    CanvasGroup& group = a->gameObject().AddComponent<CanvasGroup>();
    group.SetInteractable(false);
    world.Click({50, 50});
    EXPECT_EQ(clicksA, 1);
    EXPECT_FALSE(a->IsInteractable());
    group.SetInteractable(true);

    // A non-interactable button in front swallows the click; the one behind gets nothing.
    Button& cover = MakeControl<Button>(canvas->transform(), "Cover", Rect(0, 0, 100, 100));
    // The cover is a later sibling over the same area, so it is drawn in front of A and hit first.
    cover.SetInteractable(false);
    int coverClicks = 0;
    ScopedConnection cc = cover.OnClick().Connect([&] { ++coverClicks; });
    world.Click({50, 50});
    EXPECT_EQ(clicksA, 1);
    EXPECT_EQ(coverClicks, 0);
    // Letting rays through the cover reaches the button behind it.
    cover.gameObject().AddComponent<CanvasGroup>().SetBlocksRaycasts(false);
    world.Click({50, 50});
    EXPECT_EQ(clicksA, 2);
}

TEST_F(EventSystemTest, ButtonDestroyedWhileHeldIsForgottenSafely) {
    world.MouseDown({50, 50});
    world.Step();
    world.Scenes().Destroy(a->gameObject());
    // Lets the destruction finish before the release arrives, while the pointer is still held
    // down.
    world.Step();
    world.MouseUp({50, 50});
    world.Step();
    // The button is gone, so its pointer must not be used any more. The checks rely on the counter
    // and the event system.
    EXPECT_EQ(clicksA, 0);
    EXPECT_EQ(events->PressedObject(0), nullptr);
}

TEST_F(EventSystemTest, OnlyTheMostRecentEventSystemIsCurrentAndDetachStopsProcessing) {
    EXPECT_EQ(EventSystem::Of(world.Scenes()), events.get());
    {
        auto second = std::make_unique<EventSystem>(world.Scenes());
        auto third = std::make_unique<EventSystem>(world.Scenes());
        EXPECT_EQ(EventSystem::Of(world.Scenes()), third.get());
        // Removing a system that is not current must leave the current one in place. Once the
        // third goes too, the choice falls back to the fixture's system, not to the destroyed
        // second.
        second.reset();  // out of order
        EXPECT_EQ(EventSystem::Of(world.Scenes()), third.get());
        third.reset();
        EXPECT_EQ(EventSystem::Of(world.Scenes()), events.get());
    }
    // Detached, the system gets no input from the world, so the click is lost. It is not kept for
    // the later attach.
    events->Detach();
    world.Click({50, 50});
    EXPECT_EQ(clicksA, 0);
    events->Attach(world.Player());
    world.Click({50, 50});
    EXPECT_EQ(clicksA, 1);
}

}  // namespace
}  // namespace engine::ui
