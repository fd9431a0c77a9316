/*
 * Checks the level progress record both through its provider interface and through the save file
 * it leaves. Start() builds a container over the fixture's save folder, and the tests then compare
 * what progress reports with the record held by the data container. A restart is played by
 * destroying the container and calling Start() again on the same folder, so only saved values can
 * come back. The last test goes without the container and builds the provider by hand.
 */
#include "../profile/save_folder.h"

#include <fw/levels/level_progress.h>
#include <fw/levels/level_services.h>

#include <engine/di/container.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace fw::levels;
using player_data_test::SaveFolder;

class LevelProgressTest : public ::testing::Test {
  protected:
    // The progress pointer belongs to the container built here, so it has to be resolved again
    // after every rebuild.
    void Start() {
        container.emplace();
        player_data_test::BindSaveSystem(*container, folder);
        container->Install<fw::profile::UserProfileInstaller>();
        container->Install<LevelSystemInstaller>();
        container->Build();
        progress = &container->Resolve<ILevelProgressSaveable>();
    }
    // Gives the data container's own record by reference, which lets a test see whether a provider
    // call changed the stored object.
    LevelProgressData& Record() {
        return container->Resolve<fw::data::DataContainer>().GetData<LevelProgressData>();
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    void Save() { ASSERT_TRUE(container->Resolve<fw::data::DataContainer>().Save()); }

    // Declared before container so that it is destroyed after it, and kept across
    // container.reset() so that a second Start() finds the saved files.
    SaveFolder folder;
    std::optional<engine::di::Container> container;
    ILevelProgressSaveable* progress = nullptr;
};

TEST_F(LevelProgressTest, FreshInstallStartsAtTheFirstLevelWithOneStage) {
    Start();
    EXPECT_EQ(progress->Level(), 0);
    EXPECT_EQ(progress->LevelForView(), 1);
    EXPECT_EQ(progress->LevelId(), "");
    EXPECT_FALSE(progress->LoadLastLevel());
    EXPECT_EQ(progress->Stage(), 0);
    EXPECT_EQ(progress->TotalStagesCount(), 1);
    EXPECT_FALSE(progress->ShouldShowStagesBar());
    EXPECT_FALSE(progress->LastLevelCompleted());
    EXPECT_EQ(progress->RewardData(), nullptr);
    EXPECT_FALSE(progress->ReviveAvailable());
    EXPECT_FALSE(progress->ReviveByAds());
}

TEST_F(LevelProgressTest, TheProviderChangesTheRegisteredRecordInPlace) {
    Start();
    auto reward = std::make_shared<LevelRewardData>(LevelRewardData{"keys", 2, 3});
    progress->SetLevelRewardData(reward);
    progress->SetLevelCompleted(true);
    progress->SaveLevelId("cave_07");
    progress->SaveLoadLastLevel(true);
    progress->SaveLevelNumber(6);

    EXPECT_EQ(Record().RewardData(), reward);  // the same object, not a copy
    EXPECT_EQ(Record().currentLevelId, "cave_07");
    EXPECT_TRUE(Record().loadLastLevel);

    // Goes from 6 to 7, which is shown to the player as 8 because the view counts from one. The
    // completed flag set above is cleared by then.
    progress->IncreaseLevel();
    EXPECT_EQ(Record().currentAbsoluteLevel, 7);
    EXPECT_EQ(progress->LevelForView(), 8);
    EXPECT_FALSE(Record().lastLevelCompleted);

    progress->SaveLevelNumber(0);
    progress->DecreaseLevel();
    EXPECT_EQ(progress->Level(), -1);  // no lower bound
    EXPECT_EQ(progress->LevelForView(), 0);
}

TEST_F(LevelProgressTest, OnlyThePersistedMembersSurviveARestart) {
    Start();
    progress->SaveLevelNumber(4);
    progress->SaveLevelId("cave_05");
    progress->SetLevelRewardData(std::make_shared<LevelRewardData>(LevelRewardData{"coins", 20, 2}));
    progress->SetStagesCount(3);
    progress->IncreaseStage();
    progress->IncreaseStage();
    progress->ShowStagesBar(true);
    progress->SaveReviveData(true, true);
    EXPECT_EQ(progress->Stage(), 2);
    Save();
    // Stage, stages bar and revive values have no member in this text, which is why they are back
    // at their defaults after the restart below.
    EXPECT_EQ(folder.Read("LevelProgressData"), R"({
  "$type": "Core.LevelSystem.Saves.LevelProgressData, DrillRun",
  "current_level": 4,
  "current_level_id": "cave_05",
  "load_last_level": false,
  "last_level_completed": false,
  "last_level_reward_data": {
    "$type": "Core.LevelSystem.Saves.LevelRewardData, DrillRun",
    "ItemId": "coins",
    "Count": 20,
    "Multiplier": 2
  }
})");

    // Drops the record in memory, so everything read after the next Start() comes from the file.
    // Until then progress points to a destroyed object.
    container.reset();
    Start();
    EXPECT_EQ(progress->Level(), 4);
    EXPECT_EQ(progress->LevelId(), "cave_05");
    ASSERT_NE(progress->RewardData(), nullptr);
    EXPECT_EQ(progress->RewardData()->Multiplier, 2);
    EXPECT_EQ(progress->Stage(), 0);
    EXPECT_EQ(progress->TotalStagesCount(), 1);
    EXPECT_FALSE(progress->ShouldShowStagesBar());
    EXPECT_FALSE(progress->ReviveAvailable());
    EXPECT_FALSE(progress->ReviveByAds());
}

// The provider looks its record up in the constructor and throws there when it is absent, naming
// the record by its saved type name.
TEST(LevelProgressProviderTest, FailsWhenTheRecordWasNotRegistered) {
    SaveFolder folder;
    fw::data::DataContainer data(folder.Root());
    try {
        LevelProgressDataProvider provider(data);
        FAIL() << "built without a record";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "not found Core.LevelSystem.Saves.LevelProgressData in container");
    }
}

}  // namespace
