#pragma once
// The quest screens: the daily-quest window (tasks with progress and claim buttons, the countdown to the
// next set, the extra-reward box), the achievements window, and the completion notification with the
// command that queues it. Scene components built in code (Build* below); items come from pools that park
// them inactive under an "ObjectPool" object.
//
// Choices worth knowing:
// - The countdown reads the world's wall clock each frame while the window is open and never shows a
//   negative span: past the refresh time it holds "00:00:00" until the service redraws the window.
// - A window or notification without its "Appear"/"Disappear" animation still shows and hides (logged):
//   the animation is decoration, never a gate.
// - The notification queue never stalls: a missing view drops what waits (logged), a missing clip plays
//   for a default time, and a view destroyed mid-play frees the queue.
// Main thread only.

#include <fw/hud/widgets.h>
#include <fw/quests/quests.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/render/animator.h>
#include <engine/signal.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/scroll_rect.h>
#include <engine/ui/selectable.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace fw::quests {

inline constexpr std::size_t kDailyItemPoolSize = 10;
inline constexpr std::size_t kAchievementItemPoolSize = 15;

// "{0}/{1}" with the progress clamped to 0..target.
std::string FormatProgress(std::int32_t progress, std::int32_t target);
// The seconds left as "hh:mm:ss"; a span already over shows "00:00:00".
std::string FormatCountdown(std::int64_t secondsLeft);

// Shows the object when `on`; null does nothing.
void SetShown(const engine::WeakRef<engine::GameObject>& object, bool on);

// Items of one kind, made by `make` under the "ObjectPool" object of the owner's scene and parked there
// inactive. Spawn re-parents under `parent` and shows; DespawnAll parks every spawned item again.
template <class T>
class ItemPool {
  public:
    using Maker = std::function<T&(engine::Transform& parent)>;
    void Setup(engine::Transform& group, Maker make, std::size_t initialSize);
    T& Spawn(engine::Transform& parent);
    void DespawnAll();
    std::size_t NumTotal() const { return items_.size(); }
    std::size_t NumActive() const { return active_.size(); }
    const std::vector<engine::WeakRef<T>>& Active() const { return active_; }

  private:
    T& Add();
    engine::WeakRef<engine::GameObject> group_;
    Maker make_;
    std::vector<engine::WeakRef<T>> items_;
    std::vector<engine::WeakRef<T>> free_;
    std::vector<engine::WeakRef<T>> active_;
};

class BaseWindow : public engine::Component {
  public:
    engine::WeakRef<engine::Animator> Animator;
    engine::WeakRef<engine::GameObject> Root;

    // Root on, then "Appear".
    void Show();
    // "Disappear", then root off.
    void Hide();
    bool IsShown() const;

  protected:
    void Play(const char* state);
};

class DailyQuestItem final : public engine::Component {
  public:
    engine::WeakRef<engine::ui::Text> _description, _rewardLabel;
    engine::WeakRef<hud::MaskableProgress> _maskableProgress, _disableProgress;
    engine::WeakRef<engine::ui::Button> _claimButton;
    engine::WeakRef<engine::GameObject> _disableClaimButton, _checkRoot, _enableCoinIcon, _disableCoinIcon,
        _disableBackground;

    void Construct(IClaimCommand& claim, const DailyQuestsConfig& config);
    void Draw(const QuestItemData& itemData);
    const QuestItemData& Data() const { return _questItemData; }
    void Claim();

  private:
    void SetViewState(bool disabled);
    void CheckButtons(bool claimed, std::int32_t progress, std::int32_t target);

    IClaimCommand* claim_ = nullptr;
    const DailyQuestsConfig* config_ = nullptr;
    QuestItemData _questItemData;
    engine::ScopedConnection click_;
};

class ExtraRewardContainer final : public engine::Component {
  public:
    engine::WeakRef<engine::ui::Button> _claimExtraButton;
    engine::WeakRef<engine::ui::Text> _rewardValue, _rewardDisableValue;
    engine::WeakRef<hud::MaskableProgress> _maskableProgress, _disableProgress;
    engine::WeakRef<engine::GameObject> _checkMark, _enableCoins, _disableCoins, _enableHeader,
        _disableHeader, _claimExtraDisableButton, _disableBackground;

    void DrawContainer(const RewardData& reward, std::int32_t progress, std::int32_t target, bool claimed);
    engine::Sink<const RewardData&> ClaimExtraReward() { return claimExtraReward_; }
    void Claim();
    bool Claimed() const { return claimed_; }
    // Connects the claim button (once its parts are set).
    void Wire();

  private:
    void SetupComponentState(bool claimed, std::int32_t progress, std::int32_t target);

    RewardData _extraReward;
    std::int32_t _progress = 0;
    std::int32_t _target = 0;
    bool claimed_ = false;
    engine::Signal<const RewardData&> claimExtraReward_;
    engine::ScopedConnection click_;
};

class DailyQuestWindow final : public BaseWindow, public IDailyQuestWindow {
  public:
    engine::WeakRef<engine::ui::ScrollRect> _tasksRect;
    engine::WeakRef<engine::ui::Button> _backButton, _missionsResetButton;
    engine::WeakRef<engine::ui::Text> _timerLabel;
    engine::WeakRef<ExtraRewardContainer> _extraRewardContainer;
    engine::WeakRef<engine::GameObject> _currentMoneyIcon;

    void Construct(IClaimCommand& claim, IClaimExtraRewardCommand& claimExtra,
                   const DailyQuestsConfig& config, IQuestClock& clock);

    bool IsOpened() const override { return _isOpened; }
    void ShowWithData(const DailyQuestWindowData& data) override;
    void UpdateWindowData(const DailyQuestWindowData& data) override;
    engine::Sink<> RefreshQuests() override { return refreshQuests_; }
    void Close();

    std::vector<DailyQuestItem*> Items() const;
    const ItemPool<DailyQuestItem>& Pool() const { return pool_; }

  protected:
    void Update() override;
    void LateUpdate() override;

  private:
    void Draw(const DailyQuestWindowData& data);
    void DrawTimer();

    IClaimCommand* claim_ = nullptr;
    IClaimExtraRewardCommand* claimExtra_ = nullptr;
    const DailyQuestsConfig* config_ = nullptr;
    IQuestClock* clock_ = nullptr;
    ItemPool<DailyQuestItem> pool_;
    std::int64_t _refreshTime = 0;
    std::int64_t shownSeconds_ = -1;
    bool _isOpened = false;
    engine::Signal<> refreshQuests_;
    std::vector<engine::ScopedConnection> connections_;
};

class AchievementItem final : public engine::Component {
  public:
    engine::WeakRef<engine::ui::Text> _description, _rewardLabel;
    engine::WeakRef<hud::MaskableProgress> _maskableProgress, _disabledProgress;
    engine::WeakRef<engine::GameObject> _completeAchievementRoot, _disabledClaimButton, _disabledCoinIcon,
        _disabledBackground, _coinIcon;
    engine::WeakRef<engine::ui::Button> _claimButton;

    void Construct(IClaimCommand& claim, IEventsLogger& events, AchievementDataProvider& provider);
    void Draw(const AchievementData& data, const TaskData& cfg);
    void Claim();
    const TaskData& Config() const { return _cfgData; }

  private:
    void SetViewState(bool complete);

    IClaimCommand* claim_ = nullptr;
    IEventsLogger* events_ = nullptr;
    AchievementDataProvider* provider_ = nullptr;
    AchievementData _savedData;
    TaskData _cfgData;
    engine::ScopedConnection click_;
};

class AchievementsWindow final : public BaseWindow, public IAchievementsWindow {
  public:
    engine::WeakRef<engine::ui::ScrollRect> _achievementsRect;
    engine::WeakRef<engine::ui::Button> _backButton;

    void Construct(IClaimCommand& claim, IEventsLogger& events, AchievementDataProvider& provider);
    void ShowWithData(const std::vector<TaskData>& tasks) override;
    void Close();

    std::vector<AchievementItem*> Items() const;
    const ItemPool<AchievementItem>& Pool() const { return pool_; }
    // Index of the item the window opened scrolled to, -1 for the top.
    int ScrolledTo() const { return scrolledTo_; }

  protected:
    void LateUpdate() override;

  private:
    IClaimCommand* claim_ = nullptr;
    IEventsLogger* events_ = nullptr;
    AchievementDataProvider* provider_ = nullptr;
    ItemPool<AchievementItem> pool_;
    std::vector<int> _readyToGetRewardItems;
    int scrolledTo_ = -1;
    engine::ScopedConnection back_;
};

// ---- notifications
// -----------------------------------------------------------------------------------------

struct NotificationData {
    TaskData Data;
    NotificationType Type = NotificationType::DailyQuest;
    std::int32_t Stage = 0;
};

class QuestNotificationView final : public engine::Component {
  public:
    // Shown time when the animator has no "Appear" clip.
    static constexpr float kDefaultSeconds = 2.5f;

    engine::WeakRef<engine::ui::Text> _description, _header;
    engine::WeakRef<engine::Animator> _animator;
    engine::WeakRef<engine::GameObject> _dailyIcon, _achievementIcon, Root;

    // Starts playing; Finished is raised when it has played.
    void Show(NotificationType type, const TaskData& data, std::int32_t stage);
    bool IsPlaying() const { return remaining_ > 0.0f; }
    engine::Sink<> Finished() { return finished_; }

  protected:
    void Update() override;

  private:
    float remaining_ = 0.0f;
    engine::Signal<> finished_;
};

class ShowNotificationCommand final : public IQuestNotifications {
  public:
    ShowNotificationCommand() = default;
    ShowNotificationCommand(const ShowNotificationCommand&) = delete;
    ShowNotificationCommand& operator=(const ShowNotificationCommand&) = delete;

    // The view may come later (it lives in a scene) and go with its scene.
    void SetView(QuestNotificationView* view);
    void ShowNotification(NotificationType type, const TaskData& cfg, std::int32_t stage);
    void Show(const TaskData& task, std::int32_t stage, NotificationType type) override {
        ShowNotification(type, task, stage);
    }
    QuestNotificationView* View() const { return _questNotificationView.Get(); }
    std::size_t Queued() const { return _notificationQueue.size(); }
    bool IsPlaying() const { return _isPlayable; }

  private:
    void PlayNext();

    std::deque<NotificationData> _notificationQueue;
    std::vector<std::int32_t> _showAchievementNotifications;
    std::vector<std::int32_t> _showDailyNotifications;
    engine::WeakRef<QuestNotificationView> _questNotificationView;
    bool _isPlayable = false;
    engine::ScopedConnection finished_;
};

// Views built in code under `parent` (a canvas of reference size 1080x1920). Windows start hidden.
DailyQuestWindow& BuildDailyQuestWindow(engine::Transform& parent);
AchievementsWindow& BuildAchievementsWindow(engine::Transform& parent);
QuestNotificationView& BuildQuestNotificationView(engine::Transform& parent);

}  // namespace fw::quests
