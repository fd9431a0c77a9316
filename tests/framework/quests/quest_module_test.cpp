// The quest module: the shipped assets, the project's records registered once, the scene's QuestRoot (its
// buttons open the windows) and a scene that loads twice.
#include <fw/app/app_root.h>
#include <fw/profile/profile_module.h>
#include <fw/quests/quest_module.h>

#include <engine/core/scene.h>
#include <engine/json/config_assets.h>
#include <engine/ui/pointer_events.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace fw::quests;

TEST(QuestModule, TheShippedAssetsLoadWithDistinctIdsAndEnoughTasksPerCategory) {
    engine::json::ConfigAssets assets(DRILL_ASSETS_DIR);
    // Each asset goes through the loader the module itself declares for it, so a name and a type
    // that do not fit fail here.
    for (const auto& use : MakeModule().assets) {
        ASSERT_NO_THROW(use.load(assets, use.name)) << use.name;
    }
    const auto& daily = assets.Get<DailyQuestsConfig>(kDailyQuestsAsset);
    // One set spans all categories, so an id used in two different categories is caught too;
    // insert reports false for an id already present.
    std::set<std::int32_t> ids;
    for (const CategoryData& category : daily.Categories) {
        // Size is how many tasks are drawn from the category, so it must not exceed the number of
        // tasks on offer.
        EXPECT_LE(static_cast<std::size_t>(category.Size), category.Items.size());
        for (const CategoryItemData& item : category.Items) {
            EXPECT_TRUE(ids.insert(item.TaskData.Id).second) << "daily task " << item.TaskData.Id;
        }
    }
    EXPECT_FALSE(daily.ExtraReward.empty());
    const auto& achievements = assets.Get<AchievementsConfig>(kAchievementsAsset);
    EXPECT_FALSE(achievements.TasksData.empty());
    EXPECT_NO_THROW(achievements.GetAchievementByType(EventType::CompleteAchievement))
        << "claiming a last stage reports CompleteAchievement";
}

// Runs the application headless with the quest and profile modules and the shipped assets. Each
// test first checks the result of Start, then steps the world until the Game scene has a
// QuestRoot.
class QuestModuleTest : public ::testing::Test {
  protected:
    QuestModuleTest() {
        fw::app::AppRootOptions options;
        options.modules = {MakeModule("Game"), fw::profile::MakeModule()};
        options.assets = std::make_shared<engine::json::ConfigAssets>(DRILL_ASSETS_DIR);
        options.loadingBarDuration = 0.1f;
        root = std::make_unique<fw::app::AppRoot>(world.Player(), options);
        // The result is kept for the tests to check, because a fatal gtest assertion cannot be
        // used in a constructor.
        start = root->Start();
    }
    // Searches again at each call, since a reload replaces the root. The result is null while the
    // Game scene is not loaded or has no root, which lets StepUntil poll it.
    QuestRoot* Root() {
        engine::Scene* game = world.Player().Scenes().GetSceneByName("Game");
        return game != nullptr ? game->FindFirstObjectOfType<QuestRoot>(true) : nullptr;
    }
    static void Press(engine::ui::Button* button) {
        // A failed assertion leaves Press but not the test that called it.
        ASSERT_NE(button, nullptr);
        engine::ui::PointerEventData data;
        button->OnPointerClick(data);
    }

    // Declared before root, so the world outlives the application that runs on its player.
    platform::headless::TestWorld world;
    std::unique_ptr<fw::app::AppRoot> root;
    std::optional<std::string> start;
};

TEST_F(QuestModuleTest, TheGameSceneGetsTheWindowsAndTheRecordsSurviveASecondLoad) {
    ASSERT_EQ(start, std::nullopt);
    // The limit of 600 steps turns a scene that does not arrive into a failure instead of an
    // endless wait.
    ASSERT_TRUE(world.StepUntil([&] { return Root() != nullptr; }, 600));
    world.Step(2);
    auto& project = root->Context().Project();
    auto& data = project.Resolve<fw::data::DataContainer>();
    // The drawn set is 2 + 1 + 1 tasks over three categories.
    EXPECT_EQ(data.GetData<DailyQuestData>().ActiveQuests.Count(), 4u)
        << "two from the first category, one from each of the others";

    Press(Root()->DailyButton());
    ASSERT_TRUE(Root()->DailyWindow()->IsShown());
    EXPECT_EQ(Root()->DailyWindow()->Items().size(), 4u);
    Root()->DailyWindow()->Close();
    Press(Root()->AchievementsButton());
    ASSERT_TRUE(Root()->Achievements()->IsShown());

    // A logged win moves an achievement and its notification plays on this scene's view.
    project.Resolve<IEventsLogger>().LogEvent(static_cast<EventType>(100));
    world.Step(1);
    EXPECT_TRUE(Root()->Notification()->IsPlaying());
    EXPECT_EQ(data.GetData<AchievementsData>().Achievements.Count(), 1u);

    // The scene again: nothing registers twice, the new root draws the same saved set.
    world.Player().Scenes().LoadScene("Game");
    ASSERT_TRUE(world.StepUntil([&] { return Root() != nullptr; }, 60));
    world.Step(2);
    // The log covers both loads, so a record registered a second time would show up here.
    EXPECT_FALSE(world.Log().Contains("already exist"));
    // The data container belongs to the project context, not the scene, so the same four quests
    // are still there after the reload.
    EXPECT_EQ(data.GetData<DailyQuestData>().ActiveQuests.Count(), 4u);
    Press(Root()->DailyButton());
    EXPECT_EQ(Root()->DailyWindow()->Items().size(), 4u);
}

}  // namespace

namespace {

using namespace fw::quests;

TEST_F(QuestModuleTest, TheDebugControllerExistsOnlyOnceTurnedOnAndDrivesTheRealServices) {
    ASSERT_EQ(start, std::nullopt);
    ASSERT_TRUE(world.StepUntil([&] { return Root() != nullptr; }, 600));
    auto& services = root->Context().Project().Resolve<QuestServices>();
    EXPECT_EQ(services.Root(), Root());
    EXPECT_EQ(services.DebugController(), nullptr) << "off in the player's run";

    auto& profile = root->Context().Project().Resolve<fw::profile::BaseUserProfileModel>();
    ASSERT_TRUE(profile.TryUpdateWallet("coins", 40));
    // Turned on with a root already in the scene, which covers attaching to an existing root. The
    // second load below covers a root created afterwards.
    services.EnableDebugController();
    ExampleQuestContoller* controller = services.DebugController();
    ASSERT_NE(controller, nullptr) << "the root already there gets it";
    world.Step(1);
    EXPECT_EQ(controller->Coins(), 40.0) << "read on its first frame";
    ASSERT_TRUE(profile.TryUpdateWallet("coins", 2));
    // No step lies between the payment and this check, so 40 + 2 = 42 must arrive through the
    // wallet signal and not on the next frame.
    EXPECT_EQ(controller->Coins(), 42.0) << "follows the wallet";

    controller->OnDailyQuestsClick();
    EXPECT_TRUE(Root()->DailyWindow()->IsShown());
    EXPECT_EQ(Root()->DailyWindow()->Items().size(), 4u);
    controller->OnDailyQuestsClick();
    EXPECT_EQ(Root()->DailyWindow()->Items().size(), 4u) << "an open window is not drawn twice";
    Root()->DailyWindow()->Close();
    controller->OnAchievementsClick();
    EXPECT_TRUE(Root()->Achievements()->IsShown());

    // The shipped assets count neither test event: the logger names each one it was given.
    controller->OnTestTypeClick();
    controller->OnTestType1Click();
    const std::vector<std::string> errors = world.Log().Texts(engine::LogLevel::Error);
    for (const char* line : {"Not found achievement data from trigger : TestType",
                             "Not found achievement data from trigger : TestType1"}) {
        // Compares whole log lines, so the TestType1 message cannot pass for the TestType one.
        EXPECT_NE(std::find(errors.begin(), errors.end(), line), errors.end()) << line;
    }

    // A second load: the new root has its own controller; the old one's wallet subscription is gone.
    world.Player().Scenes().LoadScene("Game");
    // Waiting for both to agree makes sure the services have taken over the root that is now in
    // the scene, not just that some root exists.
    ASSERT_TRUE(world.StepUntil([&] { return Root() != nullptr && Root() == services.Root(); }, 60));
    world.Step(1);
    // Fetched again because the earlier pointer belongs to the scene that was unloaded.
    ExampleQuestContoller* again = services.DebugController();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, Root()->DebugController());
    ASSERT_TRUE(profile.TryUpdateWallet("coins", 8));
    // The wallet lives in the project and keeps its 42 coins across the load, so 42 + 8 = 50.
    EXPECT_EQ(again->Coins(), 50.0);
}

}  // namespace
