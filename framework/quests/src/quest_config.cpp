/*
 * Checks the quest settings and answers lookups over them. The Validate methods add messages
 * tagged with a path to the shared AssetIssues and carry on, so one run can report several
 * problems. Both configs pass their tasks to TaskData::Validate, achievements as staged and daily
 * tasks as unstaged. The task lookups scan in list order and give back pointers or references into
 * the config's own vectors, so a result lasts only while the config lives and those vectors stay
 * unchanged.
 */
#include <fw/quests/quest_config.h>

#include <algorithm>
#include <stdexcept>

namespace fw::quests {

std::string EventTypeName(EventType type) {
    switch (type) {
        case EventType::CompleteAchievement:
            return "CompleteAchievement";
        case EventType::TestType:
            return "TestType";
        case EventType::TestType1:
            return "TestType1";
    }
    // A value without a case above still gets a usable text, its number, so an error message can
    // tell it apart.
    return std::to_string(static_cast<std::int32_t>(type));
}

bool TriggerData::Accepts(std::int32_t parameter) const {
    // A missing list and an empty one both accept nothing; there is no "accept anything" setting
    // here.
    return Parameters.has_value() && std::find(Parameters->begin(), Parameters->end(), parameter) != Parameters->end();
}

std::string TaskData::Describe(std::int32_t target) const {
    std::string text = MetaData.Description;
    const std::string value = std::to_string(target);
    // The search resumes behind the inserted number, so inserted text is not scanned again. With
    // target 25, "Break {0} rocks" has its mark at 6, becomes "Break 25 rocks", and the search
    // goes on from 8.
    for (std::size_t at = text.find("{0}"); at != std::string::npos; at = text.find("{0}", at + value.size())) {
        text.replace(at, 3, value);
    }
    return text;
}

void TaskData::Validate(AssetIssues& issues, const std::string& path, bool staged) const {
    if (ConditionData.empty()) {
        issues.Add(path + ".ConditionData", "needs at least one target");
    }
    // A staged task with three targets needs at least three rewards; an unstaged one needs a
    // single reward however many targets it has. Surplus rewards pass.
    if (RewardData.size() < (staged ? ConditionData.size() : std::size_t{1})) {
        issues.Add(path + ".RewardData", staged ? "needs a reward for every stage" : "needs a reward");
    }
    for (std::size_t i = 0; i < RewardData.size(); ++i) {
        if (RewardData[i].Type != "coins" && RewardData[i].Type != "keys") {
            issues.Add(path + ".RewardData[" + std::to_string(i) + "].Type",
                       "must be \"coins\" or \"keys\", got \"" + RewardData[i].Type + "\"");
        }
    }
}

void DailyQuestsConfig::Validate(AssetIssues& issues) const {
    if (RefreshInterval < 1) {
        issues.Add("RefreshInterval", "must be at least 1 second, got " + std::to_string(RefreshInterval));
    }
    // Collects the ids of the categories checked so far, while the distinct list below starts
    // afresh for each category.
    std::vector<std::int32_t> ids;
    for (std::size_t c = 0; c < Categories.size(); ++c) {
        const CategoryData& category = Categories[c];
        const std::string path = "Categories[" + std::to_string(c) + "]";
        std::vector<std::int32_t> distinct;
        for (std::size_t i = 0; i < category.Items.size(); ++i) {
            const CategoryItemData& item = category.Items[i];
            const std::string itemPath = path + ".Items[" + std::to_string(i) + "]";
            if (item.Weight < 1) {
                issues.Add(itemPath + ".Weight", "must be positive, got " + std::to_string(item.Weight));
            }
            item.TaskData.Validate(issues, itemPath + ".TaskData", false);
            // A task may be listed more than once in its category but counts once towards Size.
            // Ids 4, 4 and 9 make two distinct tasks, so a Size of 2 passes and 3 is reported.
            if (std::find(distinct.begin(), distinct.end(), item.TaskData.Id) == distinct.end()) {
                distinct.push_back(item.TaskData.Id);
            }
        }
        if (category.Size < 0 || static_cast<std::size_t>(category.Size) > distinct.size()) {
            issues.Add(path + ".Size", "asks for " + std::to_string(category.Size) + " tasks but the category has " +
                                           std::to_string(distinct.size()) + " distinct ones");
        }
        // Repeats inside the category are already folded, so a hit here means the id crosses into
        // another category.
        for (std::int32_t id : distinct) {
            if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
                issues.Add(path, "task id " + std::to_string(id) + " is also in an earlier category");
            }
            ids.push_back(id);
        }
    }
}

const TaskData* DailyQuestsConfig::FindTaskById(std::int32_t taskId) const {
    for (const CategoryData& category : Categories) {
        for (const CategoryItemData& item : category.Items) {
            if (item.TaskData.Id == taskId) {
                return &item.TaskData;
            }
        }
    }
    // Null means an unknown id; callers that treat that as an error use GetTaskById, which throws.
    return nullptr;
}

const TaskData& DailyQuestsConfig::GetTaskById(std::int32_t taskId) const {
    if (const TaskData* task = FindTaskById(taskId)) {
        return *task;
    }
    throw std::out_of_range("Not found data from daily task : " + std::to_string(taskId));
}

bool DailyQuestsConfig::TryGetTasksByEventType(std::vector<const TaskData*>& datas, EventType eventType) const {
    // Emptied first, so results of an earlier call do not mix with these and the return value
    // speaks for this event type alone.
    datas.clear();
    for (const CategoryData& category : Categories) {
        for (const CategoryItemData& item : category.Items) {
            if (item.TaskData.TriggerData.EventType == eventType) {
                datas.push_back(&item.TaskData);
            }
        }
    }
    return !datas.empty();
}

void AchievementsConfig::Validate(AssetIssues& issues) const {
    std::vector<std::int32_t> ids;
    for (std::size_t i = 0; i < TasksData.size(); ++i) {
        const std::string path = "TasksData[" + std::to_string(i) + "]";
        TasksData[i].Validate(issues, path, true);
        if (std::find(ids.begin(), ids.end(), TasksData[i].Id) != ids.end()) {
            issues.Add(path + ".Id", "is used twice: " + std::to_string(TasksData[i].Id));
        }
        ids.push_back(TasksData[i].Id);
    }
}

// Gives the first match in list order and throws when there is none; GetAchievementsByType gives
// them all and returns an empty list instead.
const TaskData& AchievementsConfig::GetAchievementByType(EventType eventType) const {
    for (const TaskData& task : TasksData) {
        if (task.TriggerData.EventType == eventType) {
            return task;
        }
    }
    throw std::out_of_range("Not found achievement data from trigger : " + EventTypeName(eventType));
}

std::vector<const TaskData*> AchievementsConfig::GetAchievementsByType(EventType eventType) const {
    std::vector<const TaskData*> found;
    for (const TaskData& task : TasksData) {
        if (task.TriggerData.EventType == eventType) {
            found.push_back(&task);
        }
    }
    return found;
}

}  // namespace fw::quests
