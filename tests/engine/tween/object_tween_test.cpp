/*
 * Runs tweens on transforms and UI components inside a headless world, where a TweenManager
 * attached to the player is stepped by the frame loop. Each test starts tweens on scene objects,
 * advances whole frames with world.Step and reads the objects back. Besides the end values, the
 * tests pin down lifetimes: what happens when a target, or the manager itself, goes away while a
 * tween is running. They also cover time scale, detaching, and hit tests made right after a tween
 * moved a UI object.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "platform/headless/test_world.h"

namespace engine {
namespace {

// With 0.1 s frames, Step(5) is half of a one-second tween, and the expected values below count on
// that.
platform::headless::TestWorldOptions TenthSecondFrames() {
    platform::headless::TestWorldOptions options;
    options.frameDelta = 0.1;
    return options;
}

// The member order matters: tweens is declared after world, so it is destroyed first, while the
// player it is attached to still exists.
class ObjectTweenTest : public ::testing::Test {
  protected:
    platform::headless::TestWorld world{TenthSecondFrames()};
    TweenManager tweens;
    Scene* scene = nullptr;
    ui::Canvas* canvas = nullptr;
    int completions = 0;

    void SetUp() override {
        world.RegisterScene("S", [](Scene&) {});
        scene = world.LoadScene("S");
        // From here on world.Step drives the tweens, so most tests need no Update call of their
        // own.
        tweens.Attach(world.Player());
        canvas = &ui::CreateUiObject(*scene, "Canvas").AddComponent<ui::Canvas>();
    }
    // The static_cast is unchecked and relies on CreateUiObject giving its objects a RectTransform
    // as their transform.
    ui::RectTransform& UiChild(const char* name) {
        return static_cast<ui::RectTransform&>(ui::CreateUiObject(name, canvas->transform()).transform());
    }
};

TEST_F(ObjectTweenTest, FrameLoopDrivesObjectTweensToTheirEndValues) {
    Transform& rig = scene->CreateGameObject("Rig").transform();
    rig.SetPosition({0, 0, 10});
    ui::RectTransform& panel = UiChild("Panel");
    ui::CanvasGroup& group = panel.gameObject().AddComponent<ui::CanvasGroup>();
    ui::Image& bar = panel.gameObject().AddComponent<ui::Image>();
    bar.SetFillAmount(0.0f);

    tweens.Move(rig, {0, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([this] { ++completions; });
    tweens.Scale(rig, 2.0f, 1.0f);
    // The 0.5 s delay plus 0.5 s duration ends together with the one-second tweens, yet leaves
    // alpha untouched at the half-way check.
    tweens.Fade(group, 0.0f, 0.5f).SetDelay(0.5f);
    tweens.Fill(bar, 0.9f, 1.0f).SetEase(Ease::InCubic);
    tweens.Size(panel, {300, 40}, 1.0f);
    tweens.AnchorPos(panel, {-20, 60}, 1.0f);
    tweens.ColorTo(bar, Color::Red(), 1.0f);

    world.Step(5);  // half way
    EXPECT_NEAR(rig.Position().z, 5.0f, 1e-3f);
    EXPECT_FLOAT_EQ(group.Alpha(), 1.0f);  // still in its delay
    // In-cubic at half time is 0.5^3 = 0.125, so the fill is 0.9 * 0.125 = 0.1125.
    EXPECT_NEAR(bar.FillAmount(), 0.9f * 0.125f, 1e-3f);
    // Six frames instead of five: ten steps of 0.1 can add up to slightly less than 1.0, and the
    // eleventh puts every tween past its end.
    world.Step(6);
    EXPECT_TRUE(Vector3::Near(rig.Position(), {0, 0, 0}));
    EXPECT_TRUE(Vector3::Near(rig.LocalScale(), {2, 2, 2}));
    EXPECT_FLOAT_EQ(group.Alpha(), 0.0f);
    EXPECT_FLOAT_EQ(bar.FillAmount(), 0.9f);
    EXPECT_EQ(panel.SizeDelta(), Vector2(300, 40));
    EXPECT_EQ(panel.AnchoredPosition(), Vector2(-20, 60));
    EXPECT_EQ(bar.GetColor(), Color::Red());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(ObjectTweenTest, DestroyedTargetStopsSilentlyAndTheObjectIsTheKillKey) {
    Transform& a = scene->CreateGameObject("A").transform();
    Transform& b = scene->CreateGameObject("B").transform();
    TweenHandle ha = tweens.LocalMove(a, {10, 0, 0}, 1.0f).OnComplete([this] { ++completions; });
    TweenHandle hb = tweens.LocalRotate(b, {0, 90, 0}, 1.0f).OnComplete([this] { ++completions; });
    world.Step(2);
    // No tag was set; the object tween is found by the address of its target transform.
    EXPECT_TRUE(tweens.IsTweening(&a));
    world.Scenes().Destroy(a.gameObject());
    // Frame 22 is well past the one-second duration, so a tween on the destroyed object would have
    // completed by now if it were still running.
    world.Step(20);
    EXPECT_FALSE(ha.IsActive());
    EXPECT_FALSE(tweens.IsTweening(&a));
    EXPECT_EQ(completions, 1);  // only b's tween completed
    EXPECT_NEAR(b.LocalEulerAngles().y, 90.0f, 1e-2f);

    tweens.Scale(b, 3.0f, 1.0f).OnComplete([this] { ++completions; });
    // The tween has not been stepped yet, and a plain Kill does not run its callback, so
    // completions stays at 1 below.
    EXPECT_EQ(tweens.Kill(&b), 1);
    world.Step(20);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(hb.IsActive());
}

// An object destroyed by an earlier tween's callback in the same frame must never be written (ASan
// reports it if it is): the frame loop's short path checks the object at the tween's own turn.
TEST_F(ObjectTweenTest, AnObjectDestroyedByAnEarlierCallbackOfTheFrameIsNotWritten) {
    Transform& a = scene->CreateGameObject("A").transform();
    Transform& b = scene->CreateGameObject("B").transform();
    // The 0.2 s duration ends on the second frame. This tween is started before b's, so its
    // callback runs before b's turn.
    tweens.LocalMove(a, {1, 0, 0}, 0.2f).OnComplete([&] { world.Scenes().DestroyImmediate(b.gameObject()); });
    TweenHandle hb = tweens.LocalMove(b, {10, 0, 0}, 1.0f).OnComplete([this] { ++completions; });
    world.Step(1);
    EXPECT_TRUE(hb.IsActive());
    world.Step(1);  // a ends and b goes, before b's step of the frame
    EXPECT_FALSE(hb.IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(Vector3::Near(a.LocalPosition(), {1, 0, 0}));
}

TEST_F(ObjectTweenTest, ScaledTweensPauseWithTimeAndUnscaledOnesRunOn) {
    Transform& scaled = scene->CreateGameObject("Scaled").transform();
    Transform& unscaled = scene->CreateGameObject("Unscaled").transform();
    tweens.LocalMove(scaled, {1, 0, 0}, 1.0f).SetEase(Ease::Linear);
    tweens.LocalMove(unscaled, {1, 0, 0}, 1.0f).SetEase(Ease::Linear).SetUnscaledTime();
    // A time scale of 0 makes the scaled delta 0, while the unscaled one stays 0.1 per frame: 5 *
    // 0.1 = 0.5.
    world.Player().GetTime().SetTimeScale(0.0f);
    world.Step(5);
    EXPECT_FLOAT_EQ(scaled.LocalPosition().x, 0.0f);
    EXPECT_NEAR(unscaled.LocalPosition().x, 0.5f, 1e-3f);
}

TEST_F(ObjectTweenTest, MovingAUiObjectIsSeenByTheNextHitTestOfTheSameFrame) {
    ui::EventSystem events(world.Player());
    ui::RectTransform& button = UiChild("Button");
    button.gameObject().AddComponent<ui::Image>();
    button.SetPosition({100, 100, 0});
    world.Step();
    // Establishes that the button is hit at its old place, so the empty result later can only come
    // from the move.
    ASSERT_EQ(events.RaycastAll({100, 100}).size(), 1u);
    // A zero duration finishes on the next Update even when that Update's delta is 0.
    tweens.Move(button, {700, 100, 0}, 0.0f);
    tweens.Update(0.0f);  // as the frame's tween phase would
    EXPECT_TRUE(events.RaycastAll({100, 100}).empty());
    EXPECT_EQ(events.RaycastAll({700, 100}).size(), 1u);
}

TEST_F(ObjectTweenTest, DetachedOrOrphanedManagersStopStepping) {
    Transform& t = scene->CreateGameObject("T").transform();
    tweens.LocalMove(t, {1, 0, 0}, 1.0f).SetEase(Ease::Linear);
    tweens.Detach();
    world.Step(3);
    EXPECT_FLOAT_EQ(t.LocalPosition().x, 0.0f);
    tweens.Attach(world.Player());
    // Detach keeps the tween but stops its clock: only these three frames count, giving 0.3 and
    // not 0.6.
    world.Step(3);
    EXPECT_NEAR(t.LocalPosition().x, 0.3f, 1e-3f);
}

TEST_F(ObjectTweenTest, DestroyedManagerLeavesThePlayersTweenPhase) {
    Transform& t = scene->CreateGameObject("T").transform();
    {
        // The manager dies with an active tween while the player lives on, so its destructor has
        // to take it out of the frame loop.
        auto attached = std::make_unique<TweenManager>();
        attached->Attach(world.Player());
        attached->LocalMove(t, {1, 0, 0}, 1.0f);
    }
    world.Step(3);  // would step the freed manager
    EXPECT_FLOAT_EQ(t.LocalPosition().x, 0.0f);
}

}  // namespace
}  // namespace engine
