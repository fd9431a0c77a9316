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

#include <set>

namespace {

using namespace fw::quests;

TEST(QuestModule, TheShippedAssetsLoadWithDistinctIdsAndEnoughTasksPerCategory) {
    engine::json::ConfigAssets assets(DRILL_ASSETS_DIR);
    for (const auto& use : MakeModule().assets) {
        ASSERT_NO_THROW(use.load(assets, use.name)) << use.name;
    }
    const auto& daily = assets.Get<DailyQuestsConfig>(kDailyQuestsAsset);
    std::set<std::int32_t> ids;
    for (const CategoryData& category : daily.Categories) {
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

class QuestModuleTest : public ::testing::Test {
  protected:
    QuestModuleTest() {
        fw::app::AppRootOptions options;
        options.modules = {MakeModule("Game"), fw::profile::MakeModule()};
        options.assets = std::make_shared<engine::json::ConfigAssets>(DRILL_ASSETS_DIR);
        options.loadingBarDuration = 0.1f;
        root = std::make_unique<fw::app::AppRoot>(world.Player(), options);
        start = root->Start();
    }
    QuestRoot* Root() {
        engine::Scene* game = world.Player().Scenes().GetSceneByName("Game");
        return game != nullptr ? game->FindFirstObjectOfType<QuestRoot>(true) : nullptr;
    }
    static void Press(engine::ui::Button* button) {
        ASSERT_NE(button, nullptr);
        engine::ui::PointerEventData data;
        button->OnPointerClick(data);
    }

    platform::headless::TestWorld world;
    std::unique_ptr<fw::app::AppRoot> root;
    std::optional<std::string> start;
};

TEST_F(QuestModuleTest, TheGameSceneGetsTheWindowsAndTheRecordsSurviveASecondLoad) {
    ASSERT_EQ(start, std::nullopt);
    ASSERT_TRUE(world.StepUntil([&] { return Root() != nullptr; }, 600));
    world.Step(2);
    auto& project = root->Context().Project();
    auto& data = project.Resolve<fw::data::DataContainer>();
    EXPECT_EQ(data.GetData<DailyQuestData>().ActiveQuests.Count(), 3u)
        << "two from the first category, one more";

    Press(Root()->DailyButton());
    ASSERT_TRUE(Root()->DailyWindow()->IsShown());
    EXPECT_EQ(Root()->DailyWindow()->Items().size(), 3u);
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
    EXPECT_FALSE(world.Log().Contains("already exist"));
    EXPECT_EQ(data.GetData<DailyQuestData>().ActiveQuests.Count(), 3u);
    Press(Root()->DailyButton());
    EXPECT_EQ(Root()->DailyWindow()->Items().size(), 3u);
}

}  // namespace
