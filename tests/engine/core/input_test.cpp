#include <engine/core/input.h>
#include <engine/core/input_queue.h>
#include <engine/core/player.h>
#include <gtest/gtest.h>
#include <platform/headless/test_world.h>

#include <vector>

namespace {

using engine::Input;
using engine::TouchPhase;
using engine::Vector2;

TEST(Input, TouchesAgeFromBeganToStationaryAndDisappearAfterEnded) {
    Input input;
    input.BeginFrame();
    input.SetTouch(7, {10, 10}, TouchPhase::Began);
    input.EndFrame();
    ASSERT_EQ(input.TouchCount(), 1u);
    EXPECT_EQ(input.GetTouch(0).fingerId, 7);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);

    input.BeginFrame();
    input.EndFrame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);

    input.BeginFrame();
    input.SetTouch(7, {15, 12}, TouchPhase::Moved);
    input.EndFrame();
    EXPECT_EQ(input.GetTouch(0).deltaPosition, (Vector2{5, 2}));

    input.BeginFrame();
    input.SetTouch(7, {15, 12}, TouchPhase::Ended);
    input.EndFrame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    input.BeginFrame();
    input.EndFrame();
    EXPECT_EQ(input.TouchCount(), 0u);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Canceled);  // out of range: harmless default
}

TEST(Input, MouseActsAsFirstTouchOnlyWhileNoRealTouchIsDown) {
    Input input;
    std::vector<TouchPhase> phases;
    auto frame = [&](auto&& feed) {
        input.BeginFrame();
        feed();
        input.EndFrame();
    };
    frame([&] {
        input.SetMousePosition({100, 200});
        input.SetMouseButton(0, true);
    });
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    ASSERT_EQ(input.TouchCount(), 1u);
    EXPECT_EQ(input.GetTouch(0).fingerId, 0);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, (Vector2{100, 200}));

    frame([&] {});
    EXPECT_FALSE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);

    frame([&] { input.SetMousePosition({110, 200}); });
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, (Vector2{10, 0}));

    frame([&] { input.SetTouch(3, {1, 1}, TouchPhase::Began); });  // a real finger takes over
    ASSERT_EQ(input.TouchCount(), 1u);
    EXPECT_EQ(input.GetTouch(0).fingerId, 3);

    frame([&] {
        input.SetTouch(3, {1, 1}, TouchPhase::Ended);
        input.SetMouseButton(0, false);
    });
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_EQ(input.TouchCount(), 1u);  // only the real touch, ending
    frame([&] {});
    EXPECT_EQ(input.TouchCount(), 0u);
    EXPECT_FALSE(input.GetMouseButton(0));
    EXPECT_FALSE(input.GetMouseButton(7));  // unknown buttons are never down
}

TEST(Input, CapacityIsBoundedAndExtraFingersAreIgnored) {
    Input input;
    input.BeginFrame();
    for (int i = 0; i < 20; ++i) {
        input.SetTouch(i, {0, 0}, TouchPhase::Began);
    }
    input.EndFrame();
    EXPECT_EQ(input.TouchCount(), Input::kMaxTouches);
}

// A press counts as "down" in its frame only; holding is not pressing again; a scripted key arrives the
// same way as a device's; keys outside 7-bit ASCII are ignored.
TEST(Input, KeysAreHeldUntilReleasedAndDownOnlyInTheirFrame) {
    platform::headless::TestWorld world;
    engine::InputQueue& scripted = world.Player().ScriptedInput();
    scripted.QueueKey('f', true);
    scripted.QueueKey(static_cast<char>(-56), true);
    scripted.QueueNextFrame();
    scripted.QueueKey('f', true);
    scripted.QueueNextFrame();
    scripted.QueueKey('f', false);
    world.Step();
    const Input& in = world.Input();
    EXPECT_TRUE(in.GetKeyDown('f'));
    EXPECT_TRUE(in.GetKey('f'));
    EXPECT_FALSE(in.GetKey('g'));
    EXPECT_FALSE(in.GetKey(static_cast<char>(-56)));
    world.Step();
    EXPECT_FALSE(in.GetKeyDown('f')) << "a second press while held is no new press";
    EXPECT_TRUE(in.GetKey('f'));
    world.Step();
    EXPECT_FALSE(in.GetKey('f'));
    EXPECT_FALSE(in.GetKeyDown('f'));
}

// The Player's scripted queue is drained after the backend's own events of the same frame, one frame
// group at a time, and focus changes it carries reach the application like a device's.
TEST(ScriptedInput, FollowsTheBackendsEventsFrameByFrame) {
    platform::headless::TestWorld world;
    engine::InputQueue& scripted = world.Player().ScriptedInput();
    world.Backend().QueueTouch(3, {10, 10}, TouchPhase::Began);
    scripted.QueueTouch(3, {40, 20}, TouchPhase::Moved);  // same finger, same frame: applied second
    scripted.QueueMouseButton(0, true, {5, 5});
    scripted.QueueNextFrame();
    scripted.QueueMouseButton(0, false, {6, 5});
    scripted.QueueFocus(false);

    world.Step();
    const Input& in = world.Input();
    ASSERT_EQ(in.TouchCount(), 1u);  // a real touch is down: the mouse makes no touch
    EXPECT_EQ(in.GetTouch(0).position, (Vector2{40, 20}));
    EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_TRUE(world.App().IsFocused()) << "the focus change waits for its frame";
    EXPECT_FALSE(scripted.Empty());

    world.Step();
    EXPECT_TRUE(in.GetMouseButtonUp(0));
    EXPECT_EQ(in.MousePosition(), (Vector2{6, 5}));
    EXPECT_FALSE(world.App().IsFocused());
    EXPECT_TRUE(scripted.Empty());

    world.Step();
    EXPECT_FALSE(in.GetMouseButtonUp(0));
}

}  // namespace
