#pragma once
// The quest configuration assets: daily-quest categories with weighted tasks and the extra rewards, and
// the achievement list. A task is shared by both: its trigger says which quest event moves it, its
// conditions are its targets (one for a daily task, one per stage for an achievement), its rewards pay in
// "coins" or "keys".

#include <engine/json/asset_reader.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::quests {

using engine::json::AssetIssues;

// Quest events. A game adds its own values beyond these.
enum class EventType : std::int32_t { CompleteAchievement = 0, TestType = 1, TestType1 = 2 };
// "CompleteAchievement", "TestType", "TestType1", or the number of a game's own event.
std::string EventTypeName(EventType type);

struct MetaData {
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.MetaData";
    std::string Name;
    std::string Description;  // "{0}" receives the target
    template <class V>
    void Fields(V& v) {
        v("Name", Name);
        v("Description", Description);
    }
};

struct TriggerData {
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.TriggerData";
    quests::EventType EventType = quests::EventType::TestType;
    bool Rewrite = false;  // an event's value replaces the progress instead of adding to it
    // What the parameterised event must carry to count; without a list it never counts.
    std::optional<std::vector<std::int32_t>> Parameters;
    template <class V>
    void Fields(V& v) {
        v("EventType", EventType);
        v("Rewrite", Rewrite);
        v("Parameters", Parameters);
    }
    bool Accepts(std::int32_t parameter) const;
};

struct ConditionData {
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.ConditionData";
    std::int32_t Value = 0;
    template <class V>
    void Fields(V& v) {
        v("Value", Value);
    }
};

struct RewardData {
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.RewardData";
    std::string Type = "coins";
    std::int32_t Amount = 0;
    template <class V>
    void Fields(V& v) {
        v("Type", Type);
        v("Amount", Amount);
    }
};

struct TaskData {
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.TaskData";
    std::int32_t Id = 0;
    quests::MetaData MetaData;
    quests::TriggerData TriggerData;
    std::vector<quests::ConditionData> ConditionData;
    std::vector<quests::RewardData> RewardData;
    template <class V>
    void Fields(V& v) {
        v("Id", Id);
        v("MetaData", MetaData);
        v("TriggerData", TriggerData);
        v("ConditionData", ConditionData);
        v("RewardData", RewardData);
    }
    // The description with the target in place of "{0}".
    std::string Describe(std::int32_t target) const;
    void Validate(AssetIssues& issues, const std::string& path, bool staged) const;
};

struct CategoryItemData {
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.CategoryItemData";
    std::int32_t Weight = 1;
    quests::TaskData TaskData;
    template <class V>
    void Fields(V& v) {
        v("Weight", Weight);
        v("TaskData", TaskData);
    }
};

struct CategoryData {
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.CategoryData";
    std::int32_t Size = 1;
    std::vector<CategoryItemData> Items;
    template <class V>
    void Fields(V& v) {
        v("Size", Size);
        v("Items", Items);
    }
};

class DailyQuestsConfig {
  public:
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.DailyQuestsConfig";
    std::int32_t RefreshInterval = 86400;  // seconds
    std::vector<CategoryData> Categories;
    std::vector<RewardData> ExtraReward;

    template <class V>
    void Fields(V& v) {
        v("RefreshInterval", RefreshInterval);
        v("Categories", Categories);
        v("ExtraReward", ExtraReward);
    }
    void Validate(AssetIssues& issues) const;

    // Throws std::out_of_range "Not found data from daily task : <id>".
    const TaskData& GetTaskById(std::int32_t taskId) const;
    // Null when no category holds it (a task a newer configuration dropped).
    const TaskData* FindTaskById(std::int32_t taskId) const;
    bool TryGetTasksByEventType(std::vector<const TaskData*>& datas, EventType eventType) const;
};

class AchievementsConfig {
  public:
    static constexpr std::string_view kTypeName = "RoradizCommon.Quest.AchievementsConfig";
    std::vector<TaskData> TasksData;

    template <class V>
    void Fields(V& v) {
        v("TasksData", TasksData);
    }
    void Validate(AssetIssues& issues) const;

    // Throws std::out_of_range "Not found achievement data from trigger : <event name>".
    const TaskData& GetAchievementByType(EventType eventType) const;
    std::vector<const TaskData*> GetAchievementsByType(EventType eventType) const;
};

}  // namespace fw::quests
