#pragma once
// The saved quest state: the daily set of the current and the previous period, and the achievements'
// progress. Both records are registered once with the project's save registry.

#include <fw/data/saveable_base.h>
#include <fw/data/serializable_dictionary.h>

#include <cstdint>
#include <string_view>

namespace fw::quests {

struct QuestData {
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.Scripts.Data.QuestData";
    std::int32_t Progress = 0;
    bool GettingReward = false;
    template <class V>
    void Fields(V& v) {
        v("Progress", Progress);
        v("GettingReward", GettingReward);
    }
};

class DailyQuestData final : public data::Saveable<DailyQuestData> {
  public:
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.Scripts.Data.DailyQuestData";

    bool GettingExtraReward = false;
    // Unix seconds (UTC) at which the current set expires; 64 bits, so it never wraps in 2038.
    std::int64_t RefreshTime = 0;
    data::SerializableDictionary<std::int32_t, QuestData> ActiveQuests;
    data::SerializableDictionary<std::int32_t, QuestData> ArchiveQuests;
    std::int32_t ExtraRewardStep = 0;

    void InitDefaultData() override {
        GettingExtraReward = false;
        RefreshTime = 0;
        ActiveQuests.Clear();
        ArchiveQuests.Clear();
        ExtraRewardStep = 0;
    }
    template <class V>
    void Fields(V& v) {
        v("GettingExtraReward", GettingExtraReward);
        v("RefreshTime", RefreshTime);
        v("ActiveQuests", ActiveQuests);
        v("ArchiveQuests", ArchiveQuests);
        v("ExtraRewardStep", ExtraRewardStep);
    }
};

struct AchievementData {
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.Scripts.Data.AchievementData";
    std::int32_t Value = 0;
    std::int32_t OldValue = 0;
    std::int32_t Stage = 0;
    template <class V>
    void Fields(V& v) {
        v("Value", Value);
        v("OldValue", OldValue);
        v("Stage", Stage);
    }
};

class AchievementsData final : public data::Saveable<AchievementsData> {
  public:
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.Scripts.Data.AchievementsData";
    data::SerializableDictionary<std::int32_t, AchievementData> Achievements;

    void InitDefaultData() override { Achievements.Clear(); }
    template <class V>
    void Fields(V& v) {
        v("Achievements", Achievements);
    }
};

}  // namespace fw::quests
