#pragma once
// Daily quests and achievements: the per-period draw of daily tasks, progress from quest events, one-time
// rewards, the extra reward that cycles per period, staged achievements, and the one entry point through
// which the game reports quest events (IEventsLogger).
//
// Choices worth knowing:
// - The draw picks among the tasks not chosen yet, so it always ends; a category with fewer distinct tasks
//   than its size is refused before anything of the saved state changes, and the refresh is tried again a
//   minute later instead of a period later.
// - A saved task a newer configuration dropped is left out of the window (logged once), not an error.
// - An event no achievement counts still moves the daily tasks (logged); claiming the last stage of an
//   achievement never fails after paying.
// - A claim pays only a reached, unclaimed stage or task.
//
// The windows and notifications are interfaces here (IDailyQuestWindow, IQuestNotifications): the UI
// implements them. Main thread only.

#include <fw/data/data_container.h>
#include <fw/profile/user_profile_model.h>
#include <fw/quests/quest_config.h>
#include <fw/quests/quest_records.h>

#include <engine/core/application.h>
#include <engine/di/container.h>
#include <engine/services/random.h>
#include <engine/signal.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fw::quests {

// ---- window and notification contracts ------------------------------------------------------------------

struct QuestItemData {
    std::string Name;
    std::string Description;
    RewardData Reward;
    std::int32_t Progress = 0;
    std::int32_t Target = 0;
    bool IsGettingReward = false;
    std::int32_t QuestId = 0;
};

struct DailyQuestWindowData {
    std::int32_t HighScore = 0;
    std::int32_t CurrentCoins = 0;
    std::int64_t RefreshTime = 0;
    RewardData ExtraReward;
    std::vector<QuestItemData> QuestItems;
    std::int32_t CompletedQuests = 0;
    bool GettingExtraReward = false;
};

class IDailyQuestWindow {
  public:
    virtual ~IDailyQuestWindow() = default;
    virtual bool IsOpened() const = 0;
    virtual void ShowWithData(const DailyQuestWindowData& data) = 0;
    virtual void UpdateWindowData(const DailyQuestWindowData& data) = 0;
    virtual engine::Sink<> RefreshQuests() = 0;
};

enum class NotificationType : std::int32_t { Achievement = 0, DailyQuest = 1 };

class IQuestNotifications {
  public:
    virtual ~IQuestNotifications() = default;
    virtual void Show(const TaskData& task, std::int32_t stage, NotificationType type) = 0;
};

// ---- time --------------------------------------------------------------------------------------------------

// Unix seconds of the world's wall clock.
class IQuestClock {
  public:
    virtual ~IQuestClock() = default;
    virtual std::int64_t NowUnixSeconds() const = 0;
};

class ApplicationQuestClock final : public IQuestClock {
  public:
    using Inject = engine::di::Ctor<engine::Application&>;
    explicit ApplicationQuestClock(engine::Application& app) : app_(&app) {}
    std::int64_t NowUnixSeconds() const override;

  private:
    engine::Application* app_;
};

// ---- rewards -------------------------------------------------------------------------------------------------

class ICurrencyMapper {
  public:
    virtual ~ICurrencyMapper() = default;
    virtual void Apply(const RewardData& rewardData) = 0;
};

class GoldCurrencyMapper final : public ICurrencyMapper {
  public:
    using Inject = engine::di::Ctor<profile::BaseUserProfileModel&>;
    explicit GoldCurrencyMapper(profile::BaseUserProfileModel& profile) : profile_(&profile) {}
    void Apply(const RewardData& rewardData) override;

  private:
    profile::BaseUserProfileModel* profile_;
};

class KeysCurrencyMapper final : public ICurrencyMapper {
  public:
    using Inject = engine::di::Ctor<profile::BaseUserProfileModel&>;
    explicit KeysCurrencyMapper(profile::BaseUserProfileModel& profile) : profile_(&profile) {}
    void Apply(const RewardData& rewardData) override;

  private:
    profile::BaseUserProfileModel* profile_;
};

class CurrencyMappersContainer {
  public:
    using Inject = engine::di::Ctor<GoldCurrencyMapper&, KeysCurrencyMapper&>;
    CurrencyMappersContainer(GoldCurrencyMapper& gold, KeysCurrencyMapper& keys);
    // Throws std::out_of_range "not found mapper from : <type>".
    ICurrencyMapper& Get(const std::string& type) const;

  private:
    std::map<std::string, ICurrencyMapper*, std::less<>> mappers_;
};

class CurrencyContentMapper {
  public:
    using Inject = engine::di::Ctor<CurrencyMappersContainer&>;
    explicit CurrencyContentMapper(CurrencyMappersContainer& mappers) : mappers_(&mappers) {}
    void ApplyContent(const RewardData& rewardData);
    void ApplyContent(const std::vector<RewardData>& rewards);

  private:
    CurrencyMappersContainer* mappers_;
};

// ---- daily quests ----------------------------------------------------------------------------------------------

class DailyTaskDataProvider {
  public:
    DailyTaskDataProvider(const DailyQuestsConfig& config, engine::Random& random) : config_(&config), random_(&random) {}
    // A fresh set keyed by task id, in draw order. Throws std::runtime_error "Not enough tasks in the
    // category" when a category cannot fill its size with distinct tasks.
    data::SerializableDictionary<std::int32_t, QuestData> GetTasks(
        const data::SerializableDictionary<std::int32_t, QuestData>& archiveQuests) const;

  private:
    const DailyQuestsConfig* config_;
    engine::Random* random_;
};

class DailyQuestsDataProvider {
  public:
    using Inject = engine::di::Ctor<data::DataContainer&, const DailyQuestsConfig&>;
    DailyQuestsDataProvider(data::DataContainer& dataContainer, const DailyQuestsConfig& config)
        : dataContainer_(&dataContainer), config_(&config) {}

    DailyQuestData& Data() const { return dataContainer_->GetData<DailyQuestData>(); }
    QuestData* TryGetDailyQuest(std::int32_t questId) const;
    // True once per task and period.
    bool TryGetReward(std::int32_t questId);
    // True once per period; moves the extra-reward step on.
    bool TryGetExtraReward();

  private:
    data::DataContainer* dataContainer_;
    const DailyQuestsConfig* config_;
};

class AbstractProgressCounter {
  public:
    explicit AbstractProgressCounter(IQuestNotifications& notifications) : notifications_(&notifications) {}
    virtual ~AbstractProgressCounter() = default;
    void UpdateValue(const TaskData& cfg) { IncrementValue(cfg, 1); }
    void UpdateOnValue(const TaskData& cfg, std::int32_t value) { IncrementValue(cfg, value); }
    virtual void IncrementValue(const TaskData& cfg, std::int32_t value) = 0;

  protected:
    IQuestNotifications* notifications_;
};

class DailyQuestProgressCounter final : public AbstractProgressCounter {
  public:
    using Inject = engine::di::Ctor<DailyQuestsDataProvider&, IQuestNotifications&>;
    DailyQuestProgressCounter(DailyQuestsDataProvider& provider, IQuestNotifications& notifications)
        : AbstractProgressCounter(notifications), provider_(&provider) {}
    void IncrementValue(const TaskData& cfg, std::int32_t value) override;

  private:
    DailyQuestsDataProvider* provider_;
};

class IClaimCommand {
  public:
    virtual ~IClaimCommand() = default;
    // `from` and `to` are the scene anchors of a reward animation; the commands ignore them.
    virtual void Execute(const TaskData& data, const void* from = nullptr, const void* to = nullptr) = 0;
};

class ClaimDailyQuestRewardCommand final : public IClaimCommand {
  public:
    using Inject = engine::di::Ctor<DailyQuestsDataProvider&, CurrencyContentMapper&, const DailyQuestsConfig&>;
    ClaimDailyQuestRewardCommand(DailyQuestsDataProvider& provider, CurrencyContentMapper& mapper,
                                 const DailyQuestsConfig& config)
        : provider_(&provider), mapper_(&mapper), config_(&config) {}
    void Execute(const TaskData& data, const void* from = nullptr, const void* to = nullptr) override;

  private:
    DailyQuestsDataProvider* provider_;
    CurrencyContentMapper* mapper_;
    const DailyQuestsConfig* config_;
};

class IClaimExtraRewardCommand {
  public:
    virtual ~IClaimExtraRewardCommand() = default;
    virtual void Execute(const RewardData& rewardData, const void* from = nullptr, const void* to = nullptr) = 0;
};

class ClaimExtraRewardCommand final : public IClaimExtraRewardCommand {
  public:
    using Inject = engine::di::Ctor<DailyQuestsDataProvider&, CurrencyContentMapper&>;
    ClaimExtraRewardCommand(DailyQuestsDataProvider& provider, CurrencyContentMapper& mapper)
        : provider_(&provider), mapper_(&mapper) {}
    void Execute(const RewardData& rewardData, const void* from = nullptr, const void* to = nullptr) override;

  private:
    DailyQuestsDataProvider* provider_;
    CurrencyContentMapper* mapper_;
};

class IService {
  public:
    virtual ~IService() = default;
    virtual void Initialize() = 0;
    virtual void Dispose() = 0;
};

class IDailyQuestService : public IService {
  public:
    virtual void ShowWindow() = 0;
};

class DailyQuestService final : public IDailyQuestService {
  public:
    // Seconds before a refresh that could not draw is tried again.
    static constexpr std::int64_t kRetrySeconds = 60;

    DailyQuestService(const DailyQuestsConfig& config, engine::Sink<> onTick, IDailyQuestWindow& window,
                      data::DataContainer& dataContainer, IQuestClock& clock, std::uint32_t seed = 0);

    void Initialize() override;
    void Dispose() override;
    void ShowWindow() override;
    // Draws a new set; false (logged, nothing changed) when the configuration cannot fill it.
    bool RefreshQuests();
    DailyQuestWindowData CollectDataFromWindow();
    void Tick();

  private:
    DailyQuestData& Data() const { return dataContainer_->GetData<DailyQuestData>(); }

    const DailyQuestsConfig* config_;
    engine::Sink<> onTick_;
    IDailyQuestWindow* window_;
    data::DataContainer* dataContainer_;
    IQuestClock* clock_;
    engine::Random random_;
    DailyTaskDataProvider tasks_;
    engine::ScopedConnection tick_;
    engine::ScopedConnection refresh_;
    std::int64_t retryAt_ = 0;
    std::vector<std::int32_t> reportedMissing_;
};

// ---- achievements ------------------------------------------------------------------------------------------------

class AchievementDataProvider {
  public:
    using Inject = engine::di::Ctor<data::DataContainer&>;
    explicit AchievementDataProvider(data::DataContainer& dataContainer) : dataContainer_(&dataContainer) {}
    AchievementData* TryGetAchievement(std::int32_t achievementId) const;
    // Throws std::invalid_argument "Achievement : <id> already exist".
    void AddAchievement(std::int32_t achievementId, const AchievementData& data);

  private:
    data::DataContainer* dataContainer_;
};

class AchievementProgressCounter final : public AbstractProgressCounter {
  public:
    using Inject = engine::di::Ctor<AchievementDataProvider&, IQuestNotifications&>;
    AchievementProgressCounter(AchievementDataProvider& provider, IQuestNotifications& notifications)
        : AbstractProgressCounter(notifications), provider_(&provider) {}
    void IncrementValue(const TaskData& cfg, std::int32_t value) override;

  private:
    AchievementDataProvider* provider_;
};

class IEventsLogger {
  public:
    virtual ~IEventsLogger() = default;
    virtual void LogEvent(EventType eventType) = 0;
    virtual void LogEventWithValue(EventType eventType, std::int32_t value) = 0;
    virtual void LogEventWithParameter(EventType eventType, std::int32_t parameter) = 0;
};

class EventsLogger final : public IEventsLogger {
  public:
    using Inject = engine::di::Ctor<DailyQuestProgressCounter&, AchievementProgressCounter&, const AchievementsConfig&,
                                    const DailyQuestsConfig&>;
    EventsLogger(DailyQuestProgressCounter& daily, AchievementProgressCounter& achievements,
                 const AchievementsConfig& achievementsConfig, const DailyQuestsConfig& dailyConfig)
        : daily_(&daily), achievements_(&achievements), achievementsConfig_(&achievementsConfig), dailyConfig_(&dailyConfig) {}

    void LogEvent(EventType eventType) override { LogEventWithValue(eventType, 1); }
    void LogEventWithValue(EventType eventType, std::int32_t value) override;
    void LogEventWithParameter(EventType eventType, std::int32_t parameter) override;

  private:
    DailyQuestProgressCounter* daily_;
    AchievementProgressCounter* achievements_;
    const AchievementsConfig* achievementsConfig_;
    const DailyQuestsConfig* dailyConfig_;
};

class ClaimAchievementRewardCommand final : public IClaimCommand {
  public:
    using Inject = engine::di::Ctor<AchievementDataProvider&, CurrencyContentMapper&, IEventsLogger&>;
    ClaimAchievementRewardCommand(AchievementDataProvider& provider, CurrencyContentMapper& mapper, IEventsLogger& events)
        : provider_(&provider), mapper_(&mapper), events_(&events) {}
    // Pays a reached stage, moves to the next; the last one reports CompleteAchievement. Throws
    // std::out_of_range "Not found saved data from achievement <id>" when nothing was ever counted.
    void Execute(const TaskData& data, const void* from = nullptr, const void* to = nullptr) override;

  private:
    AchievementDataProvider* provider_;
    CurrencyContentMapper* mapper_;
    IEventsLogger* events_;
};

class IAchievementsWindow {
  public:
    virtual ~IAchievementsWindow() = default;
    virtual void ShowWithData(const std::vector<TaskData>& tasks) = 0;
};

class IAchievementsService : public IService {
  public:
    virtual void ShowWindow() = 0;
};

class AchievementsService final : public IAchievementsService {
  public:
    using Inject = engine::di::Ctor<const AchievementsConfig&, IAchievementsWindow&>;
    AchievementsService(const AchievementsConfig& config, IAchievementsWindow& window) : config_(&config), window_(&window) {}
    void Initialize() override {}
    void Dispose() override {}
    void ShowWindow() override { window_->ShowWithData(config_->TasksData); }

  private:
    const AchievementsConfig* config_;
    IAchievementsWindow* window_;
};

}  // namespace fw::quests
