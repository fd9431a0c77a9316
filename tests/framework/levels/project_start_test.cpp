// The player data as the project container starts it: the save system, then the settings steps, the
// user profile and the level system, over a real data folder.

#include "../profile/save_folder.h"

#include <fw/levels/level_progress.h>
#include <fw/levels/level_services.h>
#include <fw/profile/user_profile_model.h>
#include <fw/settings/settings_services.h>

#include <engine/di/container.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace fw::levels;
using fw::profile::BaseUserProfileModel;
using player_data_test::SaveFolder;

// An inventory without items still writes its dictionary, with nothing but the type line in it.
const char* const kDefaultInventory = R"({
  "$type": "RoradizCommon.UserProfile.UserInventory, DrillRun",
  "_inventoryItems": {
    "$type": "Framework.Data.SerializableDictionary<string,double>, DrillRun"
  }
})";

// Builds the text of a progress record, used both as the file a start reads and as the file
// expected after a save, so its spacing has to match the writer's exactly. The reward goes in as
// raw JSON, either null or an object, and the level id is not escaped.
std::string ProgressFile(int level, const std::string& levelId, bool completed, const std::string& reward) {
    return R"({
  "$type": "Core.LevelSystem.Saves.LevelProgressData, DrillRun",
  "current_level": )" +
           std::to_string(level) + R"(,
  "current_level_id": ")" +
           levelId + R"(",
  "load_last_level": false,
  "last_level_completed": )" +
           (completed ? "true" : "false") + R"(,
  "last_level_reward_data": )" +
           reward + "\n}";
}

// Indented for its place inside ProgressFile: the members sit four spaces in and the closing brace
// two, as a nested object is written.
const char* const kFiftyCoins = R"({
    "$type": "Core.LevelSystem.Saves.LevelRewardData, DrillRun",
    "ItemId": "coins",
    "Count": 50,
    "Multiplier": 1
  })";

class ProjectStartTest : public ::testing::Test {
  protected:
    // Can be called more than once in a test. The old container is destroyed before the new one is
    // built over the same folder, so a second call acts as the next launch of the game.
    void Start() {
        container.reset();
        container.emplace();
        player_data_test::BindSaveSystem(*container, folder);
        fw::settings::RegisterSettingsData(*container);
        container->Install<fw::profile::UserProfileInstaller>();
        container->Install<LevelSystemInstaller>();
        fw::settings::BindSettingsServices(*container);
        container->Build();
    }
    // What the application controller does on focus loss and at shutdown.
    void SaveAll() { ASSERT_TRUE(container->Resolve<fw::data::DataContainer>().Save()); }
    // Resolved at every call instead of being kept, so that after a second Start() the tests reach
    // the new container's objects and not destroyed ones.
    BaseUserProfileModel& Profile() { return container->Resolve<BaseUserProfileModel>(); }
    ILevelProgressSaveable& Progress() { return container->Resolve<ILevelProgressSaveable>(); }

    SaveFolder folder;
    std::optional<engine::di::Container> container;
};

// Nothing has called SaveAll() when the files are listed, so the start itself must have written
// all four. The comparison depends on the order of the names as well.
TEST_F(ProjectStartTest, EmptyDataFolderGetsEveryRecordWithExactlyItsDefaults) {
    Start();
    EXPECT_EQ(folder.SaveFiles(), (std::vector<std::string>{"LevelProgressData.sav", "SettingsData.sav",
                                                            "UserData.sav", "UserInventory.sav"}));
    EXPECT_EQ(folder.Read("UserInventory"), kDefaultInventory);
    EXPECT_EQ(folder.Read("UserData"), R"({
  "$type": "RoradizCommon.UserProfile.UserData, DrillRun",
  "Name": "Player",
  "EquippedItemIds": {
    "$type": "Framework.Data.SerializableDictionary<string,string>, DrillRun"
  },
  "Level": 0
})");
    // Kept in a variable because the same text is expected again after the save at the end.
    const std::string defaultProgress = R"({
  "$type": "Core.LevelSystem.Saves.LevelProgressData, DrillRun",
  "current_level": 0,
  "current_level_id": "",
  "load_last_level": false,
  "last_level_completed": false,
  "last_level_reward_data": null
})";
    EXPECT_EQ(folder.Read("LevelProgressData"), defaultProgress);
    EXPECT_EQ(folder.Read("SettingsData"), R"({
  "$type": "UI.Windows.Settings.SettingsData, DrillRun",
  "sound": true,
  "music": true,
  "haptic": true
})");
    // A start with nothing pending changes nothing, so saving rewrites the same files.
    SaveAll();
    EXPECT_EQ(folder.Read("UserInventory"), kDefaultInventory);
    EXPECT_EQ(folder.Read("LevelProgressData"), defaultProgress);
}

TEST_F(ProjectStartTest, APendingRewardIsPaidOnceAndTheLevelAdvancesByOne) {
    // Level 3 is marked completed and still holds its reward of 50 coins, which is the state that
    // a start has to settle.
    folder.Write("LevelProgressData", ProgressFile(3, "cave_03", true, kFiftyCoins));
    Start();
    EXPECT_EQ(Profile().GetCurrencyCount("coins"), 50.0);
    EXPECT_EQ(Progress().Level(), 4);
    EXPECT_FALSE(Progress().LastLevelCompleted());
    SaveAll();
    // The reward stays in the file after it is paid, and so does the level id. Only the level, 3
    // to 4, and the completed flag change, and the cleared flag is what keeps the next start from
    // paying again.
    EXPECT_EQ(folder.Read("LevelProgressData"), ProgressFile(4, "cave_03", false, kFiftyCoins));
    EXPECT_NE(folder.Read("UserInventory").find(R"("coins": 50.0)"), std::string::npos)
        << folder.Read("UserInventory");

    // A second payment would show here as 100 coins and level 5.
    Start();  // the next start finds nothing pending
    EXPECT_EQ(Profile().GetCurrencyCount("coins"), 50.0);
    EXPECT_EQ(Progress().Level(), 4);
}

// The flag alone is not enough: with a null reward the level does not advance and the flag stays
// set.
TEST_F(ProjectStartTest, ACompletedLevelWithoutRewardIsLeftAsItIs) {
    folder.Write("LevelProgressData", ProgressFile(3, "cave_03", true, "null"));
    Start();
    EXPECT_EQ(Progress().Level(), 3);
    EXPECT_TRUE(Progress().LastLevelCompleted());
    EXPECT_FALSE(Profile().HasItem("coins"));
}

// The opposite case, where the reward is there but the flag is not. The count of a currency that
// the inventory does not hold reads as 0.
TEST_F(ProjectStartTest, ARewardNotMarkedCompletedIsNotPaid) {
    folder.Write("LevelProgressData", ProgressFile(3, "cave_03", false, kFiftyCoins));
    Start();
    EXPECT_EQ(Progress().Level(), 3);
    EXPECT_EQ(Profile().GetCurrencyCount("coins"), 0.0);
}

TEST_F(ProjectStartTest, TheLevelCounterReadsTheLevelSystemsProgressAtEveryCall) {
    // The profile's Level is written by nothing; a counter reading it would hold the rate-us prompt for ever.
    folder.Write("UserData", R"({"Name": "Ana", "Level": 7})");
    // The profile says 7 and the progress record 3, so the counter's answer tells which of the two
    // it reads.
    folder.Write("LevelProgressData", ProgressFile(3, "cave_03", false, "null"));
    Start();
    GameLevelCounterProvider counter(container->Resolve<fw::data::DataContainer>());
    EXPECT_EQ(counter.GetCurrentLevel(), 3);
    // The same counter object must now answer 4, so it may not keep the level it found earlier.
    Progress().IncreaseLevel();
    EXPECT_EQ(counter.GetCurrentLevel(), 4);
}

}  // namespace
