// The main screen and the game screen's stage bar drawn off-screen: the play button, the level, the
// settings and contact buttons, a hooked button in the row; the stage bar's completed, current and empty
// stages. Skips only when no GL context can be made.
#include <fw/screens/main_screen.h>
#include <fw/screens/stage_bar.h>

#include <engine/tween/tween.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <test_support/ui_picture.h>

#include <gtest/gtest.h>

namespace {

using namespace fw::screens;

using test_support::Near;
using test_support::Pixel;

// Holds the tweens ahead of the picture's world, so they outlive the scenes whose stage bar points at them.
struct TweensFirst {
    engine::TweenManager tweens;
};

class ScreensPicture : private TweensFirst, public test_support::UiPicture {
  protected:
    ScreensPicture() : UiPicture("screens_", 0.1) {
        insets = {0.1f, 0.25f};
        tweens.Attach(world.Player());
        Load([this](engine::Scene& scene, engine::GameObject& canvas) {
            // A rock-brown backdrop stands in for the run below the screens.
            canvas.AddComponent<engine::ui::Image>().SetColor(engine::Color::FromBytes(120, 90, 60));
            main = &BuildMainScreenView(scene, &canvas.transform());
            game = &BuildGameScreenView(scene, &canvas.transform(), &tweens);
        });
    }
    ~ScreensPicture() override { tweens.Detach(); }

    MainScreenWindowView* main = nullptr;
    GameScreenWindowView* game = nullptr;
};

const auto kWhiteText = [](Pixel p) { return p.r > 200 && p.g > 200 && p.b > 190; };

TEST_F(ScreensPicture, MainScreenShowsPlayTheLevelAndItsButtons) {
    game->gameObject().SetActive(false);
    main->SetLevel(12);
    main->AddButton({"ShopButton", "SHOP", engine::Color::FromBytes(90, 110, 200), {}});
    world.Step(1);  // the row lays its button out
    if (!Render("main_screen")) {
        GTEST_SKIP() << "no GL context: " << skip;
    }
    EXPECT_GT(Share(*main->playButton.Get(), Near(70, 180, 90)), 0.5f) << "the green play button";
    EXPECT_GT(Share(*main->playButton.Get(), kWhiteText), 0.03f) << "its caption";
    EXPECT_GT(Share(*main->levelLabel.Get(), kWhiteText), 0.03f) << "the level's letters";
    EXPECT_GT(Share(*main->settingsButton.Get(), Near(70, 62, 96)), 0.5f) << "settings";
    EXPECT_GT(Share(*main->contactUsButton.Get(), Near(70, 62, 96)), 0.5f) << "contact";
    ASSERT_EQ(main->ExtraButtons().size(), 1u);
    const engine::ui::Button& shop = *main->ExtraButtons()[0].Get();
    EXPECT_GT(Share(shop, Near(90, 110, 200)), 0.5f) << "the hooked button in the row";
    const engine::Rect play = engine::ui::AsRect(main->playButton.Get()->transform())->ScreenRect();
    const engine::Rect row = engine::ui::AsRect(shop.transform())->ScreenRect();
    EXPECT_LT(row.y + row.height, play.y + 1) << "the row sits under the play button (screen y grows down)";
}

TEST_F(ScreensPicture, GameScreenShowsTheStageBarFilledUpToTheCurrentStage) {
    main->gameObject().SetActive(false);
    game->ShowButtons(false, false);
    game->Draw({4, 1, 3, true});
    world.Step(10);  // the bar scales in, the fills animate
    if (!Render("game_screen")) {
        GTEST_SKIP() << "no GL context: " << skip;
    }
    const StageBar& bar = *game->stageBar.Get();
    ASSERT_EQ(bar.SpawnedStages().size(), 3u);
    const auto yellow = Near(255, 196, 40, 40);
    const engine::Component& done = *bar.SpawnedStages()[0].Get()->transform().Find("Slot");
    const engine::Component& current = *bar.SpawnedStages()[1].Get()->transform().Find("Slot");
    const engine::Component& empty = *bar.SpawnedStages()[2].Get()->transform().Find("Slot");
    EXPECT_GT(Share(done, yellow), 0.8f) << "the completed stage is full";
    const float half = Share(current, yellow);
    EXPECT_GT(half, 0.3f) << "the current stage is part-filled";
    EXPECT_LT(half, 0.7f);
    EXPECT_LT(Share(empty, yellow), 0.05f) << "the stage to come is empty";
    EXPECT_GT(Share(*bar.currentLevelItem.Get(), Near(250, 244, 228, 20)), 0.3f) << "the level's badge";
    EXPECT_GT(Share(*bar.nextLevelItem.Get(), Near(250, 244, 228, 20)), 0.3f) << "the next level's badge";
    const engine::Rect first = engine::ui::AsRect(bar.currentLevelItem.Get()->transform())->ScreenRect();
    const engine::Rect last = engine::ui::AsRect(bar.nextLevelItem.Get()->transform())->ScreenRect();
    EXPECT_LT(first.x, last.x) << "the level, its stages, then the next level, left to right";
}

}  // namespace
