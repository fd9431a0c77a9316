// The campaign's screens as drillrun composes them, offline (no ad to wait for): the scene starts under the
// main screen with no run; its buttons open the shop, the daily missions, the settings window and the support
// mail; Play starts the run with the game screen's stage bar over it, one item per stage of the level.
#include "game_world.h"

#include <drill/campaign.h>
#include <drill/campaign_shop.h>
#include <drill/run_windows.h>

#include <fw/app/app_root.h>
#include <fw/quests/quest_module.h>
#include <fw/quests/quest_windows.h>
#include <fw/screens/main_screen.h>
#include <fw/screens/settings_window.h>

#include <engine/ui/graphic.h>
#include <engine/ui/selectable.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace drill {
namespace {

// Drives the whole campaign in a headless world, from start-up through the main screen's buttons
// to a running level. The constructor goes offline, builds the app root and keeps the result of
// Start, which the test has to check before it uses anything else. Active finds visible windows in
// the Game scene, Press works their buttons and steps the world so that the result can appear. The
// test is one sequence: each window it opens is closed again before the next button is pressed,
// and Play comes last because it replaces the main screen.
struct CampaignScreensTest : ::testing::Test {
    CampaignScreensTest() {
        // Has to come before the root is built and started, so that start-up already finds the
        // world offline.
        world.Backend().SetOnline(false);
        root = std::make_unique<fw::app::AppRoot>(
            world.Player(),
            MakeCampaignComposition(std::make_shared<engine::json::ConfigAssets>(DefaultAssetsDir())));
        // Empty on success, otherwise the error text. It is stored because the test body is where
        // it gets asserted.
        start = root->Start();
    }
    template <class T>
    T* Active() {
        // The search includes inactive objects, and the first match counts only if it is active in
        // the hierarchy. A scene that is not loaded yet gives null, so this can be polled from the
        // first frame.
        engine::Scene* game = world.Scenes().GetSceneByName("Game");
        T* found = game != nullptr ? game->FindFirstObjectOfType<T>(true) : nullptr;
        return found != nullptr && found->gameObject().ActiveInHierarchy() ? found : nullptr;
    }
    // Dereferences the Game scene, so call it only once that scene is loaded.
    fw::ui::WindowsController& Windows() {
        return root->Context()
            .ForScene(*world.Scenes().GetSceneByName("Game"))
            ->Resolve<fw::ui::WindowsController>();
    }
    // Calls the button directly without a pointer, so it does not show whether something covers
    // the button. A failed ASSERT leaves only this helper, and the test goes on after it.
    void Press(engine::ui::Button* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->IsInteractable()) << button->gameObject().Name();
        button->Press();
        world.Step(3);
    }
    // Looks a button up by its object's name among the main screen's extra buttons, skipping weak
    // references that have expired. The main screen must be active. An unknown name gives null,
    // which Press reports as a failure.
    engine::ui::Button* RowButton(const std::string& name) {
        for (const engine::WeakRef<engine::ui::Button>& button :
             Active<fw::screens::MainScreenWindowView>()->ExtraButtons()) {
            if (button.Get() != nullptr && button.Get()->gameObject().Name() == name) {
                return button.Get();
            }
        }
        return nullptr;
    }

    // Declared before root, so the world is destroyed after the app that runs in it.
    platform::headless::TestWorld world;
    std::unique_ptr<fw::app::AppRoot> root;
    std::optional<std::string> start;
};

TEST_F(CampaignScreensTest, TheMainScreenHoldsTheRunAndOpensTheShopMissionsSettingsAndMail) {
    // The message is evaluated only when the assertion fails, which is exactly when start holds a
    // text to dereference.
    ASSERT_FALSE(start.has_value()) << *start;
    ASSERT_TRUE(world.StepUntil([&] { return Active<fw::screens::MainScreenWindowView>() != nullptr; }, 600));
    // Gives a run started by mistake 30 frames to show up before its absence is checked.
    world.Step(30);
    EXPECT_EQ(Active<LevelInfoWindow>(), nullptr) << "no run before Play";
    EXPECT_EQ(Active<fw::screens::GameScreenWindowView>(), nullptr);
    auto* shop = root->Context().ForScene(*world.Scenes().GetSceneByName("Game"))->TryResolve<CampaignShop>();
    ASSERT_NE(shop, nullptr);
    ASSERT_NE(shop->ShopButton(), nullptr);
    EXPECT_FALSE(shop->ShopButton()->gameObject().ActiveInHierarchy())
        << "the shop button over the run moved";

    Press(RowButton("ShopButton"));
    EXPECT_TRUE(shop->IsOpen());
    shop->Close();
    Press(RowButton("MissionsButton"));
    EXPECT_NE(Active<fw::quests::DailyQuestWindow>(), nullptr);
    // Hidden by switching its object off, without going through the windows controller.
    Active<fw::quests::DailyQuestWindow>()->gameObject().SetActive(false);

    Press(Active<fw::screens::MainScreenWindowView>()->settingsButton.Get());
    auto* settings = Windows().GetController<fw::screens::SettingsMenuController>();
    ASSERT_NE(settings, nullptr) << "the settings button opens the settings window";
    EXPECT_EQ(Windows().TopWindow(), settings);
    // The command's result is dropped, and the frames stepped next give it time to finish before
    // the following press.
    engine::Forget(fw::ui::HideModalWindowCommand(Windows()).Execute());
    world.Step(3);

    // Contact opens the support mail (no consent decision here: it does not wait on one).
    Press(Active<fw::screens::MainScreenWindowView>()->contactUsButton.Get());
    ASSERT_TRUE(world.StepUntil([&] { return !world.Backend().OpenedUrls().empty(); }, 600));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(world.Backend().OpenedUrls().back().rfind("mailto:", 0), 0u);

    Press(Active<fw::screens::MainScreenWindowView>()->playButton.Get());
    ASSERT_TRUE(world.StepUntil([&] { return Active<LevelInfoWindow>() != nullptr; }, 600))
        << "Play starts the run";
    auto* game = Active<fw::screens::GameScreenWindowView>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(Active<fw::screens::MainScreenWindowView>(), nullptr);
    const auto& progress = root->Context().Project().Resolve<fw::levels::ILevelProgressSaveable>();
    EXPECT_EQ(game->stageBar.Get()->SpawnedStages().size(),
              static_cast<std::size_t>(progress.TotalStagesCount()));

    // Under the depth bar only the time is left to say (the stage bar has the rest), counting down.
    engine::ui::Text* line = nullptr;
    // Names alone may repeat, so the text is recognised by its own name together with its
    // parent's. Inactive texts are searched too, and visibility is asserted separately.
    for (engine::ui::Text* text : world.Scenes().FindObjectsOfType<engine::ui::Text>(true)) {
        if (text->gameObject().Name() == "Level" && text->transform().Parent() != nullptr &&
            text->transform().Parent()->gameObject().Name() == "LevelBacking") {
            line = text;
        }
    }
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->gameObject().ActiveInHierarchy());
    // Reads the line back into seconds. The prefix is 10 characters long, so "Time left 1:05" has
    // its colon at 11, a size of 14 = 11 + 3, and gives 1 * 60 + 5 = 65. Without a colon it gives
    // -1, since the EXPECT above it does not stop the lambda.
    auto secondsLeft = [&]() {
        const std::string& text = line->GetText();
        const std::size_t colon = text.find(':');
        EXPECT_EQ(text.rfind("Time left ", 0), 0u) << text;
        EXPECT_TRUE(colon != std::string::npos && text.size() == colon + 3) << text;
        return colon == std::string::npos
                   ? -1
                   : std::stoi(text.substr(10, colon - 10)) * 60 + std::stoi(text.substr(colon + 1));
    };
    const int first = secondsLeft();
    EXPECT_GT(first, 50);
    EXPECT_LE(first, 60) << "the first level's limit";
    world.Step(150);
    // 150 frames are 2.5 seconds at 60 frames a second. The line shows whole seconds, so the
    // difference is 2 or 3, and both lie within the tolerance.
    EXPECT_NEAR(first - secondsLeft(), 2.5, 1.0) << line->GetText();
}

}  // namespace
}  // namespace drill
