/*
 * Draws a weighted random set of daily quests each period, counts game events towards those quests
 * and towards staged achievements, and pays the rewards that are claimed. Events come in through
 * the logger, which matches them against both configurations and passes the matching tasks on; the
 * progress counters then change the saved records and notify when a target is crossed. Claims
 * check the same records, mark them as paid and hand the reward to the mapper for its currency.
 * The daily set, the archive and the achievement records live in the shared data container, so the
 * service, providers and claims work on one state. Initialize must run before ticks or the window
 * can trigger a refresh.
 */
#include <fw/quests/quests.h>

#include <engine/log.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace fw::quests {

std::int64_t ApplicationQuestClock::NowUnixSeconds() const {
    // The cast drops fractions of a second, so the refresh and retry comparisons work in whole
    // Unix seconds.
    return std::chrono::duration_cast<std::chrono::seconds>(app_->UtcNow().time_since_epoch()).count();
}

// ---- rewards
// -------------------------------------------------------------------------------------------------

void GoldCurrencyMapper::Apply(const RewardData& rewardData) {
    if (!profile_->TryUpdateWallet("coins", rewardData.Amount)) {
        engine::log::Info("Can't added coins");
    }
}

void KeysCurrencyMapper::Apply(const RewardData& rewardData) {
    if (!profile_->TryUpdateWallet("keys", rewardData.Amount)) {
        engine::log::Error("Can't added keys");
    }
}

// Stores the addresses of both mappers, so they must outlive the container. The keys are the
// strings a reward's Type has to match exactly.
CurrencyMappersContainer::CurrencyMappersContainer(GoldCurrencyMapper& gold, KeysCurrencyMapper& keys) {
    mappers_.emplace("coins", &gold);
    mappers_.emplace("keys", &keys);
}

// An unknown type throws instead of returning a fallback, so a misspelt currency in a reward
// surfaces when it is paid.
ICurrencyMapper& CurrencyMappersContainer::Get(const std::string& type) const {
    auto found = mappers_.find(type);
    if (found == mappers_.end()) {
        throw std::out_of_range("not found mapper from : " + type);
    }
    return *found->second;
}

void CurrencyContentMapper::ApplyContent(const RewardData& rewardData) {
    mappers_->Get(rewardData.Type).Apply(rewardData);
}

// Pays in list order. An unknown type throws out of the loop, with the earlier rewards already
// applied and the later ones not.
void CurrencyContentMapper::ApplyContent(const std::vector<RewardData>& rewards) {
    for (const RewardData& reward : rewards) {
        ApplyContent(reward);
    }
}

// ---- the draw
// ------------------------------------------------------------------------------------------------

data::SerializableDictionary<std::int32_t, QuestData> DailyTaskDataProvider::GetTasks(
    const data::SerializableDictionary<std::int32_t, QuestData>& /*archiveQuests*/) const {
    // Filled across all categories and returned only when every one of them could be served; a
    // throw below discards the partial set.
    data::SerializableDictionary<std::int32_t, QuestData> tasks;
    for (const CategoryData& category : config_->Categories) {
        // The candidates: each distinct task once, with the weight of its first entry.
        std::vector<const CategoryItemData*> pool;
        for (const CategoryItemData& item : category.Items) {
            const bool seen = std::any_of(pool.begin(), pool.end(), [&](const CategoryItemData* p) {
                return p->TaskData.Id == item.TaskData.Id;
            });
            // A task drawn for an earlier category is no candidate here, so Add below never meets
            // an id that is already in the set.
            if (!seen && !tasks.ContainsKey(item.TaskData.Id)) {
                pool.push_back(&item);
            }
        }
        // Size is compared with what is left after duplicates and earlier draws: three items with
        // one already taken cannot fill a Size of 3. The negative test comes first, because a
        // negative Size cast to size_t would become huge.
        if (category.Size < 0 || static_cast<std::size_t>(category.Size) > pool.size()) {
            throw std::runtime_error("Not enough tasks in the category");
        }
        for (std::int32_t chosen = 0; chosen < category.Size; ++chosen) {
            // r from 1 to W, as designers tuned the weights for; the walk ends at the first candidate
            // whose running sum reaches r, and the chosen one leaves the pool, so every draw ends.
            std::int64_t total = 0;
            for (const CategoryItemData* item : pool) {
                // A weight of zero or less counts as 1, so such a task can still be drawn. The
                // running sum below must use the same floor, or it would not end at total.
                total += std::max(item->Weight, 1);
            }
            const float r = random_->Range(1.0f, static_cast<float>(total));
            // Starts at the last candidate so that pick is a valid index even if no running sum
            // reaches r. The pool is never empty here, since Size is at most its initial length.
            std::size_t pick = pool.size() - 1;
            std::int64_t running = 0;
            for (std::size_t i = 0; i < pool.size(); ++i) {
                running += std::max(pool[i]->Weight, 1);
                // With weights 2, 3 and 5, r lies between 1 and 10. For r = 4.2 the sums run 2,
                // then 5, so the second candidate is taken.
                if (r <= static_cast<float>(running)) {
                    pick = i;
                    break;
                }
            }
            tasks.Add(pool[pick]->TaskData.Id, QuestData{});
            pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(pick));
        }
    }
    return tasks;
}

// ---- saved state
// ---------------------------------------------------------------------------------------------

QuestData* DailyQuestsDataProvider::TryGetDailyQuest(std::int32_t questId) const {
    return Data().ActiveQuests.Find(questId);
}

// Succeeds once per quest and sets the flag as it does so. Progress is not looked at, so the
// caller must check the target first.
bool DailyQuestsDataProvider::TryGetReward(std::int32_t questId) {
    QuestData* quest = TryGetDailyQuest(questId);
    if (quest == nullptr || quest->GettingReward) {
        return false;
    }
    quest->GettingReward = true;
    return true;
}

bool DailyQuestsDataProvider::TryGetExtraReward() {
    DailyQuestData& data = Data();
    if (data.GettingExtraReward) {
        return false;
    }
    data.GettingExtraReward = true;
    ++data.ExtraRewardStep;
    // Wraps to the first reward after the last: with three rewards, step 2 becomes 3, which
    // exceeds 2, and goes back to 0. The size is cast to signed before subtracting, so an empty
    // list gives -1 and the step also returns to 0.
    if (data.ExtraRewardStep > static_cast<std::int32_t>(config_->ExtraReward.size()) - 1) {
        data.ExtraRewardStep = 0;
    }
    return true;
}

// A task outside the active set is ignored, so callers may pass any configured task without
// checking whether it was drawn.
void DailyQuestProgressCounter::IncrementValue(const TaskData& cfg, std::int32_t value) {
    QuestData* quest = provider_->TryGetDailyQuest(cfg.Id);
    if (quest == nullptr || cfg.ConditionData.empty()) {
        return;
    }
    const std::int32_t target = cfg.ConditionData[0].Value;
    const std::int32_t old = quest->Progress;
    quest->Progress = cfg.TriggerData.Rewrite ? value : old + value;
    // Notifies only on the crossing: with a target of 10, going from 8 to 11 shows it, and going
    // on from 11 to 12 does not. A Rewrite trigger can lower the progress, after which the target
    // can be crossed again.
    if (old < target && quest->Progress >= target) {
        notifications_->Show(cfg, 0, NotificationType::DailyQuest);
    }
}

void ClaimDailyQuestRewardCommand::Execute(const TaskData& data, const void*, const void*) {
    const QuestData* quest = provider_->TryGetDailyQuest(data.Id);
    // The target and the reward are read from the configuration by id, not from the task passed
    // in.
    const TaskData* task = config_->FindTaskById(data.Id);
    if (quest == nullptr || task == nullptr || task->ConditionData.empty() || task->RewardData.empty() ||
        quest->Progress < task->ConditionData[0].Value) {
        return;  // not in this period's set, or not reached yet
    }
    // Comes after all the checks because it marks the quest as claimed; a repeated claim gets
    // false here and pays nothing.
    if (provider_->TryGetReward(data.Id)) {
        mapper_->ApplyContent(task->RewardData[0]);
    }
}

void ClaimExtraRewardCommand::Execute(const RewardData& rewardData, const void*, const void*) {
    // The step has already moved to the next reward when this returns true, so what is paid is the
    // reward the caller passed, not one looked up by step.
    if (provider_->TryGetExtraReward()) {
        mapper_->ApplyContent(rewardData);
    }
}

// ---- the service
// -----------------------------------------------------------------------------------------------

DailyQuestService::DailyQuestService(const DailyQuestsConfig& config, engine::Sink<> onTick,
                                     IDailyQuestWindow& window, data::DataContainer& dataContainer,
                                     IQuestClock& clock, std::uint32_t seed)
    : config_(&config),
      onTick_(onTick),
      window_(&window),
      dataContainer_(&dataContainer),
      clock_(&clock),
      random_(seed),
      tasks_(config, random_) {}

void DailyQuestService::Initialize() {
    // Both handlers capture this, so the connections must not outlive the service; Dispose cuts
    // them.
    tick_ = onTick_.Connect([this] { Tick(); });
    refresh_ = window_->RefreshQuests().Connect([this] { RefreshQuests(); });
}

void DailyQuestService::Dispose() {
    tick_.Disconnect();
    refresh_.Disconnect();
}

void DailyQuestService::Tick() {
    const std::int64_t now = clock_->NowUnixSeconds();
    // RefreshTime is the saved end of the period, and retryAt_ holds back after a failed draw.
    // Without the second test, a failing configuration would be drawn and logged again on every
    // tick.
    if (now >= Data().RefreshTime && now >= retryAt_) {
        RefreshQuests();
    }
}

// Also runs on the window's signal, where neither RefreshTime nor retryAt_ is tested. Returns
// false if the draw threw.
bool DailyQuestService::RefreshQuests() {
    DailyQuestData& data = Data();
    data::SerializableDictionary<std::int32_t, QuestData> fresh;
    try {
        // Drawn into a local, so saved data is touched only once the whole set exists.
        fresh = tasks_.GetTasks(data.ActiveQuests);
    } catch (const std::exception& error) {
        // The current set stays: nothing of the period is lost, and the draw is tried again shortly.
        retryAt_ = clock_->NowUnixSeconds() + kRetrySeconds;
        engine::log::Error(std::string("Daily quests not refreshed: ") + error.what());
        return false;
    }
    // Opens the extra reward for the new period. ExtraRewardStep is left as it is, so the sequence
    // carries on across periods.
    data.GettingExtraReward = false;
    // Counted from now, not from the old RefreshTime. With an interval of 86400 and a refresh due
    // at 1000 but run at 5000, the next is due at 91400, so a long absence leads to one refresh,
    // not several.
    data.RefreshTime = clock_->NowUnixSeconds() + config_->RefreshInterval;
    // The old set must move to the archive before the fresh one replaces it; whatever the archive
    // held before is dropped.
    data.ArchiveQuests = std::move(data.ActiveQuests);
    data.ActiveQuests = std::move(fresh);
    if (window_->IsOpened()) {
        window_->UpdateWindowData(CollectDataFromWindow());
    }
    return true;
}

DailyQuestWindowData DailyQuestService::CollectDataFromWindow() {
    const DailyQuestData& data = Data();
    DailyQuestWindowData window;
    window.RefreshTime = data.RefreshTime;
    window.GettingExtraReward = data.GettingExtraReward;
    // The step is saved data and the list is configuration, so a shortened list can leave the step
    // out of range; ExtraReward then keeps its default.
    if (data.ExtraRewardStep >= 0 &&
        data.ExtraRewardStep < static_cast<std::int32_t>(config_->ExtraReward.size())) {
        window.ExtraReward = config_->ExtraReward[static_cast<std::size_t>(data.ExtraRewardStep)];
    }
    for (const auto& [id, quest] : data.ActiveQuests) {
        const TaskData* task = config_->FindTaskById(id);
        if (task == nullptr || task->ConditionData.empty() || task->RewardData.empty()) {
            // Each id is logged once per service object, although the window data may be collected
            // many times.
            if (std::find(reportedMissing_.begin(), reportedMissing_.end(), id) == reportedMissing_.end()) {
                reportedMissing_.push_back(id);
                engine::log::Error("Not found data from daily task : " + std::to_string(id) +
                                   " (saved in this period's set, gone from the configuration; left out)");
            }
            continue;
        }
        QuestItemData item;
        item.Name = task->MetaData.Name;
        item.Target = task->ConditionData[0].Value;
        item.Description = task->Describe(item.Target);
        item.Reward = task->RewardData[0];
        item.Progress = quest.Progress;
        item.IsGettingReward = quest.GettingReward;
        item.QuestId = id;
        // Counts quests that reached their target, claimed or not. Quests skipped above are not
        // counted.
        window.CompletedQuests += item.Progress >= item.Target ? 1 : 0;
        window.QuestItems.push_back(std::move(item));
    }
    return window;
}

void DailyQuestService::ShowWindow() {
    window_->ShowWithData(CollectDataFromWindow());
}

// ---- achievements
// ------------------------------------------------------------------------------------------------

AchievementData* AchievementDataProvider::TryGetAchievement(std::int32_t achievementId) const {
    return dataContainer_->GetData<AchievementsData>().Achievements.Find(achievementId);
}

void AchievementDataProvider::AddAchievement(std::int32_t achievementId, const AchievementData& data) {
    auto& achievements = dataContainer_->GetData<AchievementsData>().Achievements;
    // Refuses a second record for the same id, so existing progress and stage cannot be
    // overwritten by an add.
    if (achievements.ContainsKey(achievementId)) {
        throw std::invalid_argument("Achievement : " + std::to_string(achievementId) + " already exist");
    }
    achievements.Add(achievementId, data);
}

namespace {

// Requires at least one condition. A stage past the end uses the last target: with three
// conditions, stage 3 reads index 2, so a completed achievement can still be looked up.
std::int32_t StageTarget(const TaskData& cfg, std::int32_t stage) {
    const auto stages = static_cast<std::int32_t>(cfg.ConditionData.size());
    return cfg.ConditionData[static_cast<std::size_t>(std::clamp(stage, 0, stages - 1))].Value;
}

}  // namespace

void AchievementProgressCounter::IncrementValue(const TaskData& cfg, std::int32_t value) {
    if (cfg.ConditionData.empty()) {
        return;
    }
    AchievementData* record = provider_->TryGetAchievement(cfg.Id);
    if (record == nullptr) {
        provider_->AddAchievement(cfg.Id, AchievementData{});
        // Looked up again to get a pointer to the stored record, since the one passed to
        // AddAchievement is a temporary.
        record = provider_->TryGetAchievement(cfg.Id);
    }
    const std::int32_t old = record->Value;
    // The target belongs to the record's current stage, and Value counts from the last claim,
    // because a claim resets it to 0.
    const std::int32_t target = StageTarget(cfg, record->Stage);
    record->Value = cfg.TriggerData.Rewrite ? value : old + value;
    if (old < target && record->Value >= target) {
        notifications_->Show(cfg, record->Stage, NotificationType::Achievement);
    }
}

// The configurations are walked in place, so an event allocates nothing once its records exist.
void EventsLogger::LogEventWithValue(EventType eventType, std::int32_t value) {
    // Only the first achievement with this event type receives the value, whereas
    // LogEventWithParameter goes through every match.
    const TaskData* achievement = nullptr;
    for (const TaskData& task : achievementsConfig_->TasksData) {
        if (task.TriggerData.EventType == eventType) {
            achievement = &task;
            break;
        }
    }
    if (achievement != nullptr) {
        achievements_->UpdateOnValue(*achievement, value);
    } else {
        // No achievement counts it; the daily tasks that do still move.
        engine::log::Error("Not found achievement data from trigger : " + EventTypeName(eventType));
    }
    for (const CategoryData& category : dailyConfig_->Categories) {
        for (const CategoryItemData& item : category.Items) {
            if (item.TaskData.TriggerData.EventType == eventType) {
                daily_->UpdateOnValue(item.TaskData, value);
            }
        }
    }
}

void EventsLogger::LogEventWithParameter(EventType eventType, std::int32_t parameter) {
    for (const TaskData& achievement : achievementsConfig_->TasksData) {
        // The trigger has to accept the parameter as well as match the event type. The parameter
        // only selects tasks and is not passed on as an amount.
        if (achievement.TriggerData.EventType == eventType && achievement.TriggerData.Accepts(parameter)) {
            achievements_->UpdateValue(achievement);
        }
    }
    for (const CategoryData& category : dailyConfig_->Categories) {
        for (const CategoryItemData& item : category.Items) {
            const TaskData& task = item.TaskData;
            if (task.TriggerData.EventType == eventType && task.TriggerData.Accepts(parameter)) {
                daily_->UpdateValue(task);
            }
        }
    }
}

void ClaimAchievementRewardCommand::Execute(const TaskData& data, const void*, const void*) {
    AchievementData* record = provider_->TryGetAchievement(data.Id);
    if (record == nullptr) {
        throw std::out_of_range("Not found saved data from achievement " + std::to_string(data.Id));
    }
    const auto stages = static_cast<std::int32_t>(data.ConditionData.size());
    // The stage tests must come before StageTarget: its clamp would compare a completed
    // achievement with its last target, and it cannot take an empty condition list.
    if (record->Stage >= stages || record->Stage >= static_cast<std::int32_t>(data.RewardData.size()) ||
        record->Value < StageTarget(data, record->Stage)) {
        return;  // complete, or this stage not reached: nothing to pay
    }
    mapper_->ApplyContent(data.RewardData[static_cast<std::size_t>(record->Stage)]);
    // Each stage starts from zero and any surplus is dropped. With targets 5 and 10, stage 1 and a
    // value of 12, the second reward is paid, the value becomes 0 and the stage 2.
    record->Value = 0;
    ++record->Stage;
    // Stage grows by one per claim and complete records return above, so the event is logged only
    // by the claim that pays the last stage.
    if (record->Stage == stages) {
        events_->LogEvent(EventType::CompleteAchievement);
    }
}

}  // namespace fw::quests
