/*
 * Tests the engine helpers inside one scene of a headless world: awaiting an animator state,
 * reparenting a transform, switching an object on and off, and scrolling an item into view. The
 * animation tests count stepped frames or cancel through the scene's token. The others set up a
 * placement and compare the result with values worked out by hand.
 */
#include <engine/core/game_object.h>
#include <engine/ui/canvas.h>
#include <engine/ui/ui_system.h>
#include <fw/app/tasks/engine_extensions.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using engine::Task;
namespace ee = fw::app::EngineExtensions;

class EngineExtensionsTest : public ::testing::Test {
  protected:
    EngineExtensionsTest() : world(Options()) {
        world.RegisterScene("Game", [](engine::Scene&) {});
        scene = world.LoadScene("Game");
    }
    static platform::headless::TestWorldOptions Options() {
        platform::headless::TestWorldOptions options;
        // An eighth of a second is exact in binary, so a 0.5 s clip ends after exactly four
        // frames, with no rounding that could add a fifth.
        options.frameDelta = 0.125;
        return options;
    }
    // The "idle" state has no clip and "show" has one of 0.5 s, so the time awaited comes from
    // that clip, the state's speed and the speed set on the animator.
    engine::Animator& MakeAnimator(float stateSpeed) {
        auto controller = std::make_shared<engine::AnimatorController>("WindowAnimator");
        controller->AddState("idle");
        controller->AddState(
            "show", std::make_shared<engine::AnimationClip>(engine::AnimationClip{"show", 0.5f}), stateSpeed);
        return scene->CreateGameObject("Window").AddComponent<engine::Animator>(controller);
    }
    // Frames run until the task finished (-1 if it did not within 40).
    int FramesUntilDone(const Task<void>& task) {
        for (int frame = 1; frame <= 40; ++frame) {
            world.Step(1);
            if (task.IsDone()) {
                return frame;
            }
        }
        return -1;
    }

    platform::headless::TestWorld world;
    engine::Scene* scene = nullptr;
};

TEST_F(EngineExtensionsTest, PlayAwaitablePlaysTheStateAndWaitsForTheClipToPlayThrough) {
    struct Case {
        float animatorSpeed;
        float stateSpeed;
        int frames;  // of 125 ms
    };
    // The wait is 0.5 s divided by both speeds: 2 x 1 gives 0.25 s or two frames, and 1 x 0.5
    // gives 1 s or eight. Speed 0 cannot be divided by and is expected to wait the plain clip
    // length, four frames, not for ever.
    for (const Case& c :
         {Case{1.0f, 1.0f, 4}, Case{2.0f, 1.0f, 2}, Case{1.0f, 0.5f, 8}, Case{0.0f, 1.0f, 4}}) {
        engine::Animator& animator = MakeAnimator(c.stateSpeed);
        animator.speed = c.animatorSpeed;
        Task<void> play = ee::PlayAwaitable(animator, "show");
        // Checked before any frame is stepped, so the state must change during the call itself.
        EXPECT_EQ(animator.CurrentStateName(), "show");
        EXPECT_EQ(FramesUntilDone(play), c.frames) << c.animatorSpeed << " x " << c.stateSpeed;
        EXPECT_TRUE(play.IsCompletedSuccessfully());
    }
}

TEST_F(EngineExtensionsTest, PlayAwaitableFailsForAClipTheControllerDoesNotHave) {
    engine::LogCapture capture;
    engine::Animator& animator = MakeAnimator(1.0f);
    Task<void> play = ee::PlayAwaitable(animator, "hide");
    // The task has already failed when the call returns. The error is stored in it and comes out
    // of Result, not out of PlayAwaitable.
    ASSERT_TRUE(play.IsFaulted());
    try {
        play.Result();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not found clip : hide in animator : Window");
    }
}

TEST_F(EngineExtensionsTest, PlayAwaitableEndsWithItsSceneWhenGivenTheSceneToken) {
    engine::Animator& animator = MakeAnimator(1.0f);
    Task<void> play = ee::PlayAwaitable(animator, "show", scene->LifetimeToken());
    world.Scenes().UnloadSceneAsync(*scene);
    // Two frames are 0.25 s, half of the clip, so the task cannot have ended by playing through.
    // It has to be the scene's token that cancelled it.
    world.Step(2);
    EXPECT_TRUE(play.IsCanceled());
}

TEST_F(EngineExtensionsTest, SetParentWithResetPositionResetsThePlacementUnderTheNewParent) {
    engine::Transform& parent = scene->CreateGameObject("Parent").transform();
    // The parent is moved and turned so that local and world placement differ. A child reset to
    // local zero must end up at the parent's own position, (3, 4, 5).
    parent.SetLocalPosition({3.0f, 4.0f, 5.0f});
    parent.SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
    engine::Transform& child = scene->CreateGameObject("Child").transform();
    child.SetLocalPosition({1.0f, 2.0f, 3.0f});
    child.SetLocalEulerAngles({10.0f, 20.0f, 30.0f});
    child.SetLocalScale({2.0f, 2.0f, 2.0f});

    ee::SetParentWithResetPosition(child, &parent);
    EXPECT_EQ(child.Parent(), &parent);
    const engine::Vector3 p = child.LocalPosition();
    const engine::Vector3 s = child.LocalScale();
    const engine::Quaternion q = child.LocalRotation();
    // The reset values are compared exactly because they are set directly. The world position
    // below is computed through the parent, hence the tolerance there.
    EXPECT_EQ((std::array{p.x, p.y, p.z, s.x, s.y, s.z}), (std::array{0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ((std::array{q.x, q.y, q.z, q.w}), (std::array{0.0f, 0.0f, 0.0f, 1.0f}));
    const engine::Vector3 world = child.Position();
    EXPECT_NEAR(world.x, 3.0f, 1e-5f);
    EXPECT_NEAR(world.y, 4.0f, 1e-5f);
    EXPECT_NEAR(world.z, 5.0f, 1e-5f);
}

TEST_F(EngineExtensionsTest, SetActiveSwitchesTheTransformsObject) {
    engine::GameObject& object = scene->CreateGameObject("Panel");
    ee::SetActive(object.transform(), false);
    EXPECT_FALSE(object.ActiveSelf());
    ee::SetActive(object.transform(), true);
    EXPECT_TRUE(object.ActiveSelf());
}

}  // namespace

namespace {

TEST_F(EngineExtensionsTest, FitIntoViewLaysOutTheCanvasesBeforeReadingPositions) {
    using engine::ui::AsRect;
    using engine::ui::CreateUiObject;
    engine::GameObject& canvas = CreateUiObject(*scene, "Canvas");
    canvas.AddComponent<engine::ui::Canvas>();
    engine::GameObject& scroll = CreateUiObject("Scroll", canvas.transform());
    auto& scrollRect = scroll.AddComponent<engine::ui::ScrollRect>();
    // Anchors at opposite corners with a zero size delta make the scroll area fill the canvas, so
    // it follows every change of the screen size.
    AsRect(scroll.transform())->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
    AsRect(scroll.transform())->SetSizeDelta({0.0f, 0.0f});

    // The viewport hangs from the top-left corner, so its local position follows the screen's size.
    engine::ui::RectTransform& viewport = *AsRect(CreateUiObject("Viewport", scroll.transform()).transform());
    viewport.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    viewport.SetPivot({0.0f, 1.0f});
    viewport.SetAnchoredPosition({100.0f, -200.0f});
    scrollRect.SetViewport(&viewport);
    engine::GameObject& content = CreateUiObject("Content", viewport);
    scrollRect.SetContent(AsRect(content.transform()));
    engine::GameObject& item = CreateUiObject("Item", content.transform());
    item.transform().SetLocalPosition({0.0f, -300.0f, 0.0f});

    auto ui = engine::ui::UiSystem::Of(world.Scenes());
    ui->SetScreenSize({1080.0f, 1920.0f});
    ui->ForceRefresh();
    // Leaves the layout stale on purpose. With positions from the 1080 x 1920 pass the viewport
    // would be at (-440, 760) and the result (440, -460). The values expected below can come out
    // only if FitIntoView lays out the canvases first.
    ui->SetScreenSize({1000.0f, 2000.0f});  // not laid out yet

    const engine::Vector2 position = ee::FitIntoView(scrollRect, item.transform());
    // Viewport at (-500 + 100, 1000 - 200) on the 1000 x 2000 canvas; item 300 below the content.
    EXPECT_FLOAT_EQ(position.x, 400.0f);
    // The result is the negated sum of both offsets: -(800 - 300) = -500, and for x -(-400 + 0) =
    // 400.
    EXPECT_FLOAT_EQ(position.y, -500.0f);
}

}  // namespace
