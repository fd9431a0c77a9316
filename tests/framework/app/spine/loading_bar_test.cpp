/*
 * Runs a LoadingBarWidget without a real game loop: the fixture builds the scene, hands the widget
 * a tween manager and counts its filled events. The tests then alternate UpdateProgress with
 * Animate and compare the count. Both cover a bar whose image is absent, from the start or
 * destroyed half way, and both expect exactly one event once progress 1 has had time to animate.
 */
#include <fw/app/loading_bar_widget.h>

#include <engine/core/scene.h>
#include <engine/tween/tween.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace {

using engine::GameObject;
using engine::Scene;
using fw::app::LoadingBarWidget;

// The loading bar as the loading scene has it, driven by a tween manager the test steps itself.
class LoadingBarTest : public ::testing::Test {
  protected:
    void Build(bool withFillImage) {
        world.RegisterScene("Loading", [this, withFillImage](Scene& scene) {
            GameObject& bar = engine::ui::CreateUiObject(scene, "LoadingBar");
            widget = &bar.AddComponent<LoadingBarWidget>();
            widget->fillingAnimationDuration = 0.5f;
            if (withFillImage) {
                GameObject& fill = engine::ui::CreateUiObject(scene, "Fill", &bar.transform());
                widget->loadingFillImage = &fill.AddComponent<engine::ui::Image>();
            }
        });
        // The load runs the builder that sets widget, so it has to come before Construct and the
        // connection, which dereference it.
        world.LoadScene("Loading");
        widget->Construct(tweens);
        connection = widget->OnProgressBarFilled().Connect([this] { ++filled; });
    }
    void Animate(float seconds) {
        // Time moves in steps of 0.1 s, so Animate(0.2f) makes two updates and Animate(1.0f) ten,
        // twice the 0.5 s filling duration.
        for (float t = 0.0f; t < seconds; t += 0.1f) {
            tweens.Update(0.1f);
        }
    }

    engine::TweenManager tweens;  // outlives the scene, whose widget stops its tweens when destroyed
    platform::headless::TestWorld world;
    LoadingBarWidget* widget = nullptr;
    int filled = 0;
    engine::ScopedConnection connection;
};

TEST_F(LoadingBarTest, ABarWithoutItsFillImageStillReportsFullSoLoadingGoesOn) {
    Build(/*withFillImage=*/false);
    widget->UpdateProgress(0.9f);
    Animate(1.0f);
    EXPECT_EQ(filled, 0);
    widget->UpdateProgress(1.0f);
    Animate(1.0f);
    EXPECT_EQ(filled, 1) << "the loading flow waits for this event to activate the game";
    EXPECT_TRUE(world.Log().Contains("has no fill image", engine::LogLevel::Error));
}

TEST_F(LoadingBarTest, ADestroyedFillImageIsNotUsed) {
    Build(/*withFillImage=*/true);
    widget->UpdateProgress(0.9f);
    // 0.2 s of the 0.5 s animation leaves the tween toward 0.9 in flight when its image is
    // destroyed.
    Animate(0.2f);
    world.Scenes().Destroy(widget->loadingFillImage.Get()->gameObject());
    world.Step();
    widget->UpdateProgress(1.0f);
    Animate(1.0f);
    EXPECT_EQ(filled, 1);
}

}  // namespace
