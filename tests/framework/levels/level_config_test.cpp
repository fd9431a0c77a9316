/*
 * Tests how level containers and rewards are read from JSON and how empty level slots are treated.
 * A derived configuration adds one member to the base type, and ReadAsset fills it together with
 * the inherited ones through Fields. The container keeps its slots as written, while its cleaned
 * list and its count leave the empty ones out. Bad input ends in an AssetError whose message leads
 * to the member by its path.
 */
#include <fw/levels/asset_reader.h>
#include <fw/levels/level_config.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace fw::levels;

struct DrillLevelConfig final : AbstractLevelConfig {
    static constexpr std::string_view kTypeName = "Test.DrillLevelConfig";
    float depth = 100.0f;
    // Visits the inherited members first and then its own; without the base call levelId and
    // rewardData would not be known to the reader. A depth absent from the JSON stays at 100.
    template <class V>
    void Fields(V& v) {
        AbstractLevelConfig::Fields(v);
        v("depth", depth);
    }
};

struct DrillLevelContainer final : AbstractLevelContainer<DrillLevelConfig> {
    static constexpr std::string_view kTypeName = "Test.DrillLevelContainer";
};

std::shared_ptr<DrillLevelConfig> Level(std::string id) {
    auto config = std::make_shared<DrillLevelConfig>();
    config->levelId = std::move(id);
    return config;
}

TEST(LevelContainerTest, CleanLevelsDropsEmptySlotsAndKeepsTheOrder) {
    DrillLevelContainer container;
    container.levels = {Level("a"), nullptr, Level("c")};
    const auto clean = container.CleanLevels();
    ASSERT_EQ(clean.size(), 2u);
    EXPECT_EQ(clean[0]->LevelId(), "a");
    EXPECT_EQ(clean[1]->LevelId(), "c");
    // The count follows the cleaned list, 2, while Levels() still returns all 3 slots. An index
    // into one is not valid for the other.
    EXPECT_EQ(container.LevelsCount(), 2u);
    EXPECT_EQ(container.Levels().size(), 3u);

    // Overriding this one predicate changes both the count and the cleaned list. The null test has
    // to come first, since LevelId() is called through the pointer.
    struct SkipsPlaceholders final : AbstractLevelContainer<DrillLevelConfig> {
        bool IsConfigEmpty(const ConfigPtr& config) const override {
            return config == nullptr || config->LevelId().empty();
        }
    } custom;
    custom.levels = {Level(""), Level("b"), nullptr};
    ASSERT_EQ(custom.LevelsCount(), 1u);
    EXPECT_EQ(custom.CleanLevels()[0]->LevelId(), "b");
}

TEST(LevelContainerTest, ReadsADesignerAssetWithEmptySlotsAndDerivedMembers) {
    // The excluded list is wrapped in "$type" and "$values" where the levels are a plain array;
    // both forms must read as lists.
    const auto container = ReadAsset<DrillLevelContainer>(R"({
  "levelGenerationType": 1,
  "levels": [
    {"levelId": "cave_01", "depth": 40.5, "rewardData": {"ItemId": "coins", "Count": 50}},
    null,
    {"levelId": "cave_02", "reviveAvailable": true, "reviveByRewarded": true}
  ],
  "excludeForRandom": {"$type": "list", "$values": [{"levelId": "cave_01"}]}
})",
                                                          "levels.json");
    EXPECT_FALSE(container.LoadDebug());
    // A missing debug level is accepted here because loadDebugLevel is off; with the flag on, the
    // same gap is an error, as a case below shows.
    EXPECT_EQ(container.DebugLevel(), nullptr);
    EXPECT_EQ(container.LevelGenerationType(), LevelGenerationType::Loop);
    ASSERT_EQ(container.LevelsCount(), 2u);
    const auto clean = container.CleanLevels();
    // clean[1] is the third slot of the file, because the null between the two levels is dropped.
    EXPECT_EQ(clean[0]->depth, 40.5f);
    EXPECT_EQ(clean[0]->RewardData().ItemId, "coins");
    EXPECT_EQ(clean[0]->RewardData().Count, 50);
    EXPECT_EQ(clean[0]->RewardData().Multiplier, 1);
    EXPECT_TRUE(clean[1]->ReviveByRewarded());
    EXPECT_EQ(clean[1]->depth, 100.0f);
    ASSERT_EQ(container.ExcludeForRandom().size(), 1u);
    EXPECT_EQ(container.ExcludeForRandom()[0]->LevelId(), "cave_01");
}

TEST(LevelContainerTest, InvalidAssetsNameEveryBadMember) {
    struct Case {
        const char* json;
        const char* fragment;
    };
    // Paths count raw slots: the first case names levels[1] although slot 0 is null. An empty
    // ItemId is refused next to a Count of 5, while a level with no reward at all, like cave_02
    // above, reads without complaint.
    const Case cases[] = {
        {R"({"levels": [null, {"rewardData": {"Cont": 5}}]})",
         R"(member "levels[1].rewardData.Cont": is not a member of Core.LevelSystem.Saves.LevelRewardData)"},
        {R"({"levels": [{"depth": "deep"}]})", R"(member "levels[0].depth": expected number, got string)"},
        {R"({"levels": [{"rewardData": {"ItemId": "coins", "Count": 5, "Multiplier": 0}}]})",
         R"(member "levels[0].rewardData.Multiplier": must be at least 1, got 0)"},
        {R"({"levels": [{"rewardData": {"Count": -5}}]})",
         R"(member "levels[0].rewardData.Count": must not be negative)"},
        {R"({"levels": [{"rewardData": {"Count": 5}}]})",
         R"(member "levels[0].rewardData.ItemId": is empty)"},
        {R"({"levelGenerationType": 2})",
         R"(member "levelGenerationType": must be 0 (Random) or 1 (Loop), got 2)"},
        {R"({"loadDebugLevel": true})", R"(member "debugLevel": is empty but loadDebugLevel is set)"},
        {R"({"levels": 3})", R"(member "levels": expected list, got integer)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            ReadAsset<DrillLevelContainer>(c.json, "levels.json");
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with("levels.json: ")) << message;
            EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        }
    }
}

TEST(LevelRewardTest, ReadsTheAssetAndRejectsBadValues) {
    const LevelReward reward = LevelReward::FromJson(R"({"RewardData": {"ItemId": "keys", "Count": 3}})");
    EXPECT_EQ(reward.RewardData.ItemId, "keys");
    EXPECT_EQ(reward.RewardData.Count, 3);
    // Absent from the JSON, so the multiplier keeps its default of 1, the lowest value the range
    // check allows.
    EXPECT_EQ(reward.Multiplier, 1);

    try {
        LevelReward::FromJson(R"({"RewardData": {"ItemId": "keys", "Count": 3.5}, "Multiplier": 0})",
                              "LevelReward.json");
        FAIL() << "accepted";
    } catch (const AssetError& e) {
        // A type error stops the range checks, so only the first problem is listed.
        EXPECT_STREQ(e.what(),
                     R"(LevelReward.json: member "RewardData.Count": expected an integer, got 3.5)");
    }
    try {
        // No file name is passed, so the message starts with the type's name instead.
        LevelReward::FromJson(R"({"Multiplier": 0})");
        FAIL() << "accepted";
    } catch (const AssetError& e) {
        EXPECT_STREQ(e.what(), R"(LevelReward: member "Multiplier": must be at least 1, got 0)");
    }
}

}  // namespace
