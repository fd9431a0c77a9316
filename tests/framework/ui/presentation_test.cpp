// Screen animator, transitions and the safe area.
#include <fw/ui/safe_area.h>
#include <fw/ui/screen_animator.h>
#include <fw/ui/transitions.h>

#include <engine/core/scene.h>
#include <engine/render/animator.h>
#include <engine/tween/tween.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::GameObject;
using engine::Scene;
using engine::Vector2;

platform::headless::TestWorldOptions Frames(double delta) {
    platform::headless::TestWorldOptions options;
    options.frameDelta = delta;
    return options;
}

// Builds a controller whose states carry clips of the given lengths in seconds. A length of 0
// leaves the state out altogether, which is how the tests get an animator without a clip of that
// name.
std::shared_ptr<engine::AnimatorController> WindowController(float show, float hide) {
    auto controller = std::make_shared<engine::AnimatorController>("window");
    controller->AddParameter("show", engine::AnimatorParameterType::Trigger);
    controller->AddParameter("hide", engine::AnimatorParameterType::Trigger);
    controller->AddState("idle");
    if (show > 0.0f) {
        controller->AddState("show",
                             std::make_shared<engine::AnimationClip>(engine::AnimationClip{"show", show}));
    }
    if (hide > 0.0f) {
        controller->AddState("hide",
                             std::make_shared<engine::AnimationClip>(engine::AnimationClip{"hide", hide}));
    }
    return controller;
}

class ScreenAnimatorTest : public ::testing::Test {
  protected:
    // Two animators on the window: the longest clip of each name sets the wait.
    void Build(std::vector<std::pair<float, float>> clips) {
        // The builder runs later, inside LoadScene, so it takes the clip list by value and fills
        // the fixture's pointers through this.
        world.RegisterScene("Anim", [this, clips](Scene& scene) {
            GameObject& window = scene.CreateGameObject("Window");
            animator = &window.AddComponent<fw::ui::ScreenAnimator>();
            for (std::size_t i = 0; i < clips.size(); ++i) {
                GameObject& part = scene.CreateGameObject("Part" + std::to_string(i), &window.transform());
                auto& a =
                    part.AddComponent<engine::Animator>(WindowController(clips[i].first, clips[i].second));
                animators.push_back(&a);
                animator->windowAnimators.emplace_back(&a);
            }
            animator->windowAnimators.emplace_back();  // an empty entry is skipped
            // The lengths are worked out from the animators listed at this moment, so the list has
            // to be filled first.
            animator->ComputeLengths();
        });
        world.LoadScene("Anim");
        // The animator pointer is null until the scene has loaded, so the events can only be
        // connected here.
        showDone = animator->OnShow().Connect([this] { events.push_back("show done"); });
        hideDone = animator->OnHide().Connect([this] { events.push_back("hide done"); });
    }

    // Members are destroyed in reverse order, so the world, declared first, goes last. The two
    // connections are released while the animator they listen to can still exist.
    platform::headless::TestWorld world{Frames(0.1)};
    fw::ui::ScreenAnimator* animator = nullptr;
    std::vector<engine::Animator*> animators;
    std::vector<std::string> events;
    engine::ScopedConnection showDone;
    engine::ScopedConnection hideDone;
};

TEST_F(ScreenAnimatorTest, LengthsAreTheLongestClipOfEachName) {
    Build({{0.5f, 0.3f}, {0.8f, 0.0f}});
    EXPECT_FLOAT_EQ(animator->showLength, 0.8f);
    // The second animator has no hide clip and adds nothing to the maximum, which leaves the 0.3
    // of the first.
    EXPECT_FLOAT_EQ(animator->hideLength, 0.3f);
}

TEST_F(ScreenAnimatorTest, ShowCommandTriggersEveryAnimatorAndCompletesAfterTheLongestClip) {
    Build({{0.5f, 0.3f}, {0.8f, 0.0f}});
    fw::ui::ScreenAnimatorCommandFactory factory(animator);
    engine::Task<void> shown = factory.CreateShowScreenCommand()->Execute();
    // No frame has passed yet, so the triggers must have been set inside the call to Execute.
    for (engine::Animator* a : animators) {
        EXPECT_TRUE(a->IsTriggerSet("show"));
    }
    world.Step(7);  // 0.7 s
    EXPECT_FALSE(shown.IsDone());
    EXPECT_TRUE(events.empty());
    // The total is now 0.9 seconds. The wait is 0.8, and the spare frame keeps rounding in the
    // summed frame times from deciding the result.
    world.Step(2);
    EXPECT_TRUE(shown.IsCompletedSuccessfully());
    EXPECT_EQ(events, (std::vector<std::string>{"show done"}));
}

TEST_F(ScreenAnimatorTest, OverlappingShowAndHideEachFinishAfterTheirOwnDelay) {
    Build({{0.5f, 0.2f}});
    // Both start in the same frame, and neither cancels the other: after 0.3 seconds only the hide
    // of 0.2 has ended, after 0.6 the show of 0.5 has too.
    engine::Task<void> shown = animator->AnimateShow();
    engine::Task<void> hidden = animator->AnimateHide();
    world.Step(3);
    EXPECT_TRUE(hidden.IsDone());
    EXPECT_FALSE(shown.IsDone());
    world.Step(3);
    EXPECT_TRUE(shown.IsDone());
    EXPECT_EQ(events, (std::vector<std::string>{"hide done", "show done"}));
}

TEST_F(ScreenAnimatorTest, NoClipOfThatNameCompletesOnTheNextFrame) {
    Build({{0.0f, 0.4f}});
    EXPECT_FLOAT_EQ(animator->showLength, 0.0f);
    engine::Task<void> shown = animator->AnimateShow();
    // Even a wait of zero length takes one frame, so the task is still open when the call returns.
    EXPECT_FALSE(shown.IsDone());
    world.Step();
    EXPECT_TRUE(shown.IsDone());
}

TEST_F(ScreenAnimatorTest, CommandsWithoutAnimatorCompleteAtOnce) {
    Build({{0.5f, 0.5f}});
    // A null animator is a valid argument: the commands have nothing to wait for and finish inside
    // the call.
    fw::ui::ScreenAnimatorCommandFactory factory(nullptr);
    EXPECT_TRUE(factory.CreateShowScreenCommand()->Execute().IsCompletedSuccessfully());
    EXPECT_TRUE(factory.CreateHideScreenCommand()->Execute().IsCompletedSuccessfully());

    // An animator destroyed while waiting: the task still ends, and no event is raised.
    engine::Task<void> shown = animator->AnimateShow();
    world.Scenes().Destroy(*animator);
    // The 0.8 seconds go past the 0.5 second wait, so an event that was still going to fire would
    // have shown up.
    world.Step(8);
    EXPECT_TRUE(shown.IsDone());
    EXPECT_TRUE(events.empty());
}

class TransitionTest : public ::testing::Test {
  protected:
    TransitionTest() {
        // Attaching the manager to the world's player lets world.Step advance the tweens.
        tweens.Attach(world.Player());
        world.RegisterScene("Ui", [this](Scene& scene) {
            GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
            root.AddComponent<engine::ui::Canvas>();
            GameObject& panel = engine::ui::CreateUiObject(scene, "Panel", &root.transform());
            group = &panel.AddComponent<engine::ui::CanvasGroup>();
            rect = engine::ui::AsRect(panel.transform());
            start =
                engine::ui::AsRect(engine::ui::CreateUiObject(scene, "Start", &root.transform()).transform());
            end = engine::ui::AsRect(engine::ui::CreateUiObject(scene, "End", &root.transform()).transform());
            // The markers differ on both axes, so a slide that mixes up the markers or moves along
            // one axis only cannot pass.
            start->SetAnchoredPosition({-400.0f, 0.0f});
            end->SetAnchoredPosition({0.0f, 300.0f});
        });
        world.LoadScene("Ui");
    }

    platform::headless::TestWorld world{Frames(0.1)};
    engine::TweenManager tweens;
    engine::ui::CanvasGroup* group = nullptr;
    engine::ui::RectTransform* rect = nullptr;
    engine::ui::RectTransform* start = nullptr;
    engine::ui::RectTransform* end = nullptr;
    std::vector<std::string> calls;
};

TEST_F(TransitionTest, FadeOpensAfterItsDelayAndClosesAtOnce) {
    // The fade lasts 0.5 seconds after a delay of 0.3, so Open needs 0.8 in total, and the nine
    // frames below cover 0.9.
    fw::ui::FadeTransition fade(&tweens, group, 0.5f, 0.3f);
    fade.Open([this] { calls.push_back("opened"); });
    // Open makes the group transparent straight away, so the panel does not show during the delay.
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    world.Step(3);  // the delay
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    world.Step(6);
    EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"opened"}));

    fade.Close([this] { calls.push_back("closed"); });
    EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
    world.Step(2);
    // After 0.2 seconds the fade is already under way. If the delay of 0.3 applied to Close as
    // well, alpha would still be 1.
    EXPECT_LT(group->Alpha(), 1.0f);
    EXPECT_GT(group->Alpha(), 0.0f);
    world.Step(4);
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"opened", "closed"}));
}

TEST_F(TransitionTest, CloseRightAfterOpenDropsTheOpenCallback) {
    fw::ui::FadeTransition fade(&tweens, group, 0.3f);
    fade.Open([this] { calls.push_back("opened"); });
    world.Step();
    fade.Close([this] { calls.push_back("closed"); });
    // One second is enough for both fades, so a surviving open callback would appear in the list.
    world.Step(10);
    EXPECT_EQ(calls, (std::vector<std::string>{"closed"}));
    EXPECT_FALSE(fade.Running().IsActive());
}

TEST_F(TransitionTest, SlideGoesBetweenTheMarkersCapturedAtOpen) {
    fw::ui::RectTransition slide(&tweens, rect, start, end, 0.4f);
    // The markers are read before Open, as the reference for both directions. World positions are
    // compared, which do not depend on the anchors of each rectangle.
    const Vector2 from{start->Position().x, start->Position().y};
    const Vector2 to{end->Position().x, end->Position().y};
    slide.Open([this] { calls.push_back("opened"); });
    // Open places the panel on the start marker at once, before the first frame.
    EXPECT_FLOAT_EQ(rect->Position().x, from.x);
    EXPECT_FLOAT_EQ(rect->Position().y, from.y);
    world.Step(5);
    EXPECT_FLOAT_EQ(rect->Position().x, to.x);
    EXPECT_FLOAT_EQ(rect->Position().y, to.y);

    // Moving a marker after Open does not change where Close goes back to.
    start->SetAnchoredPosition({0.0f, -500.0f});
    // The start marker has moved by now, so going back to the old position shows that Close uses
    // the captured value.
    slide.Close([this] { calls.push_back("closed"); });
    world.Step(5);
    EXPECT_FLOAT_EQ(rect->Position().x, from.x);
    EXPECT_FLOAT_EQ(rect->Position().y, from.y);
    EXPECT_EQ(calls, (std::vector<std::string>{"opened", "closed"}));
}

TEST_F(TransitionTest, MissingTargetOrTweensCompleteAtOnceWithAnError) {
    fw::ui::FadeTransition noTarget(&tweens, nullptr, 0.5f);
    noTarget.Open([this] { calls.push_back("opened"); });
    fw::ui::FadeTransition noTweens(nullptr, group, 0.5f);
    noTweens.Close([this] { calls.push_back("closed"); });
    // Only the second transition has a group. Without tweens Close still has to leave it in its
    // final state, alpha 0.
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    // No frame was stepped, so both callbacks ran inside their calls and a waiting caller is not
    // left hanging.
    EXPECT_EQ(calls, (std::vector<std::string>{"opened", "closed"}));
    EXPECT_TRUE(world.Log().Contains("no input group", engine::LogLevel::Error));
    EXPECT_TRUE(world.Log().Contains("no tween manager", engine::LogLevel::Error));
}

// One row of the table: the screen and component setup, then the panel anchors expected from it as
// fractions of the screen size.
struct SafeCase {
    const char* name;
    engine::Rect safe;  // pixels, on a 1000 x 2000 screen
    bool flags;         // every confirm flag
    bool runInEditor;
    Vector2 anchorMin;
    Vector2 anchorMax;
};
// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const SafeCase& c, std::ostream* os) {
    *os << c.name;
}

class SafeAreaTest : public ::testing::TestWithParam<SafeCase> {};

TEST_P(SafeAreaTest, PanelAnchorsFollowTheSafeRectangle) {
    const SafeCase& c = GetParam();
    engine::ScreenInfo screen;
    screen.width = 1000;
    screen.height = 2000;
    screen.safeArea = c.safe;
    platform::headless::TestWorldOptions options;
    options.screen = screen;
    platform::headless::TestWorld world{options};
    fw::ui::SafeArea* area = nullptr;
    engine::ui::RectTransform* panel = nullptr;
    // The builder captures locals by reference, which works because LoadScene runs it while they
    // are still in scope.
    world.RegisterScene("Ui", [&](Scene& scene) {
        GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
        root.AddComponent<engine::ui::Canvas>();
        GameObject& object = engine::ui::CreateUiObject(scene, "Panel", &root.transform());
        panel = engine::ui::AsRect(object.transform());
        area = &object.AddComponent<fw::ui::SafeArea>();
        area->SetPanel(panel);
        // The flags are set inside the builder because the component applies the area when it
        // wakes, and later changes would miss that first pass.
        area->confirmXmin = area->confirmXmax = area->confirmYmin = area->confirmYmax = c.flags;
        area->isRunInEditor = c.runInEditor;
    });
    world.LoadScene("Ui");  // applied when the component wakes
    EXPECT_NEAR(panel->AnchorMin().x, c.anchorMin.x, 1e-5f);
    EXPECT_NEAR(panel->AnchorMin().y, c.anchorMin.y, 1e-5f);
    EXPECT_NEAR(panel->AnchorMax().x, c.anchorMax.x, 1e-5f);
    EXPECT_NEAR(panel->AnchorMax().y, c.anchorMax.y, 1e-5f);

    // A change of the platform's safe area is picked up on the next frame.
    screen.safeArea = engine::Rect(0, 0, 1000, 2000);
    // The options took a copy of the screen, so editing the local struct has no effect until it is
    // handed to the backend.
    world.Backend().SetScreen(screen);
    world.Step();
    // Only rows that follow the platform's rectangle are checked: the preview row does not use it,
    // and the row without flags already spans the full screen.
    if (!c.runInEditor && c.flags) {
        EXPECT_NEAR(panel->AnchorMin().y, 0.0f, 1e-5f);
        EXPECT_NEAR(panel->AnchorMax().y, 1.0f, 1e-5f);
    }
}

// Anchors are pixels divided by screen size: for Notch, 100 / 2000 = 0.05 and (100 + 1800) / 2000
// = 0.95. The preview row has a full safe area yet expects inset anchors, so its rectangle does
// not come from the platform. The last argument turns row names into test names, which must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeAreaTest,
    ::testing::Values(SafeCase{"Notch", {0, 100, 1000, 1800}, true, false, {0.0f, 0.05f}, {1.0f, 0.95f}},
                      SafeCase{"SideInsets", {50, 0, 900, 2000}, true, false, {0.05f, 0.0f}, {0.95f, 1.0f}},
                      SafeCase{
                          "NoEdgeFollows", {50, 100, 900, 1800}, false, false, {0.0f, 0.0f}, {1.0f, 1.0f}},
                      SafeCase{"EditorPreview",
                               {0, 0, 1000, 2000},
                               true,
                               true,
                               {0.0f, 102.0f / 2436.0f},
                               {1.0f, 2304.0f / 2436.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
