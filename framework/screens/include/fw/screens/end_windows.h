#pragma once
// The end-of-level windows: the victory window pays the level's reward (or the reward times its
// multiplier after a rewarded ad) and moves to the next level; the restart window restarts a failed
// level, or continues it after a rewarded ad when the level allows a revive.
//
// Paying once: the reward is pending while the progress record says the last level was completed.
// VictoryWindowModel::PayAndAdvance pays only then, and in the same step clears the flag, loads the next
// level and saves, with no wait in between; so a second tap, a focus loss during the ad, or a kill at
// any moment leaves either the reward pending (paid once at the next start by the level system) or paid
// and the level advanced, never both. The multiplied amount is computed, never written back into the
// reward record, which the level configuration may share.
//
// A claim whose ad earns nothing pays the plain reward: the level was won either way.
//
// The restart window runs one sequence at a time: a press while one awaits its ad is ignored.
//
// Ownership: models and controllers are owned by the scene's container (or by whoever builds them);
// views are components owned by their objects; controllers hold their views as WeakRefs and drop their
// button subscriptions when disposed. Main thread only.

#include <fw/screens/rewarded_ads.h>

#include <fw/analytics/game_analytics.h>
#include <fw/data/data_container.h>
#include <fw/levels/flow/level_flow.h>
#include <fw/levels/level_progress.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/di/roles.h>
#include <engine/signal.h>
#include <engine/tasks/task.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/selectable.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Transform;
}

namespace fw::screens {

inline constexpr std::string_view kVictoryPlacement = "victory_screen";
inline constexpr std::string_view kRestartPlacement = "restart_screen";
inline constexpr std::string_view kLevelPassedSource = "level_passed";
inline constexpr std::string_view kAdWatchMultiplySource = "ad_watch_multiply";

// What the end windows do around them: hide themselves, open the next screen. The host's window
// system implements it (the campaign: its run states; a UI scene: the stacked window commands).
class IEndWindowsNavigation {
  public:
    virtual ~IEndWindowsNavigation() = default;
    virtual engine::Task<void> HideCurrentWindow() = 0;
    virtual engine::Task<void> ShowMainScreen() = 0;
    virtual engine::Task<void> ShowGameScreen() = 0;
    // The "no rewarded ad now" notice, over the current window.
    virtual engine::Task<void> ShowNoAdsWindow() = 0;
};

// ---- the controllers' common lifetime

// What both end-window controllers share: one press handled at a time, their subscriptions to the view,
// and a life flag their sequences hold, so a sequence still waiting (on an ad, a load) when the window is
// disposed stops where it is. The lock is the controller's, not only the view's: a press that reaches it
// by another path (a scripted press, a queued event) still cannot start a second sequence.
class EndWindowController : public engine::di::IDisposable {
  public:
    ~EndWindowController() override { Dispose(); }
    EndWindowController(const EndWindowController&) = delete;
    EndWindowController& operator=(const EndWindowController&) = delete;

    // Drops the view's subscriptions and stops the running sequence at its next step.
    void Dispose() final;
    // Whether a press is being handled (between the press and the next screen).
    bool Busy() const { return busy_; }

  protected:
    using Alive = std::shared_ptr<bool>;
    EndWindowController() = default;

    // Each raise of `press` starts `sequence(alive)` (a Task<void>) unless one is running.
    template <class Sequence>
    void OnPress(engine::Sink<> press, Sequence sequence) {
        connections_.push_back(press.Connect([this, sequence] {
            if (!busy_) {
                busy_ = true;
                engine::Forget(sequence(alive_));
            }
        }));
    }
    // A window shown again takes presses.
    void Unlock() { busy_ = false; }
    // The sequence holding `alive` is over; a disposed controller is left alone.
    void Finish(const Alive& alive) {
        if (*alive) {
            busy_ = false;
        }
    }

  private:
    std::vector<engine::ScopedConnection> connections_;
    Alive alive_ = std::make_shared<bool>(true);
    bool busy_ = false;
};

// ---- victory

struct VictoryWindowData {
    int Reward = 0;
    int RewardMultiplier = 1;
};

// What one payment came to, for whoever keeps account (the campaign's journal).
struct RewardPayment {
    std::string itemId;
    int amount = 0;
    std::string source;
};

class VictoryWindowModel {
  public:
    using Inject = engine::di::Ctor<analytics::TrackedUserProfileModel&, levels::ILevelProgressSaveable&,
                                    levels::IGameLoadable&, data::DataContainer&>;
    VictoryWindowModel(analytics::TrackedUserProfileModel& userProfileModel,
                       levels::ILevelProgressSaveable& levelProgressSaveable,
                       levels::IGameLoadable& gameLoadable, data::DataContainer& data)
        : userProfileModel_(&userProfileModel),
          levelProgressSaveable_(&levelProgressSaveable),
          gameLoadable_(&gameLoadable),
          data_(&data) {}

    // The recorded reward and its multiplier (0 and 1 when none is recorded).
    VictoryWindowData WindowData() const;
    // Whether a completed level's reward still waits to be paid.
    bool RewardPending() const;
    // When a reward is pending: pays Count × multiplier with `source`, clears the pending flag, starts
    // loading the next level and saves, all at once; the returned task is the level load. With nothing
    // pending it pays nothing, leaves the level alone and returns a finished task.
    engine::Task<void> PayAndAdvance(int multiplier, std::string_view source);

    engine::Sink<const RewardPayment&> Paid() { return paid_; }

  private:
    analytics::TrackedUserProfileModel* userProfileModel_;
    levels::ILevelProgressSaveable* levelProgressSaveable_;
    levels::IGameLoadable* gameLoadable_;
    data::DataContainer* data_;
    engine::Signal<const RewardPayment&> paid_;
};

class VictoryWindowView final : public engine::Component {
  public:
    VictoryWindowView() { SetReceivesFrameCalls(false); }

    engine::WeakRef<engine::ui::Text> multiplierLabel;
    engine::WeakRef<engine::ui::Text> rewardLabel;
    engine::WeakRef<engine::ui::Button> continueButton;
    engine::WeakRef<engine::ui::Button> claimButton;
    engine::WeakRef<engine::ui::Button> doneButton;
    engine::WeakRef<engine::ui::CanvasGroup> rootCanvasGroup;

    engine::Sink<> ClaimButtonClick() { return claimButtonClick_; }
    engine::Sink<> WindowClick() { return windowClick_; }

    // Connects the buttons to the view's events; the connections end with the view.
    void Bind();
    void SetViewInteractable(bool value);
    void SetWindowData(const VictoryWindowData& data, bool rewardedAvailable);

  private:
    engine::Signal<> claimButtonClick_;
    engine::Signal<> windowClick_;
    std::vector<engine::ScopedConnection> buttons_;
};

class VictoryWindowController final : public EndWindowController {
  public:
    VictoryWindowController(VictoryWindowModel& model, IRewardedAds& ads, IEndWindowsNavigation& navigation,
                            VictoryWindowView& view);

    // Draws the reward and the offer, shows the window and takes one press.
    void ShowWindow();

  private:
    static engine::Task<void> OnWindowClick(VictoryWindowController* self, Alive alive);
    static engine::Task<void> OnClaimButtonClick(VictoryWindowController* self, Alive alive);
    static engine::Task<void> Leave(VictoryWindowController* self, Alive alive, int multiplier,
                                    std::string_view source);
    // The view stays locked from a press until the window is hidden.
    void LockView();

    VictoryWindowModel* model_;
    IRewardedAds* ads_;
    IEndWindowsNavigation* navigation_;
    engine::WeakRef<VictoryWindowView> view_;
};

// ---- restart

struct RestartWindowData {
    bool ReviveAvailable = false;
    bool ReviveByAds = false;
};

class RestartWindowModel {
  public:
    using Inject = engine::di::Ctor<levels::ILevelProgressSaveable&>;
    explicit RestartWindowModel(levels::ILevelProgressSaveable& levelProgressSaveable)
        : levelProgressSaveable_(&levelProgressSaveable) {}
    RestartWindowData GetData() const {
        return {levelProgressSaveable_->ReviveAvailable(), levelProgressSaveable_->ReviveByAds()};
    }

  private:
    levels::ILevelProgressSaveable* levelProgressSaveable_;
};

class RestartWindowView final : public engine::Component, public engine::ui::IPointerClickHandler {
  public:
    RestartWindowView() { SetReceivesFrameCalls(false); }

    engine::WeakRef<engine::ui::Text> header;
    engine::WeakRef<engine::ui::Button> restartButton;
    engine::WeakRef<engine::ui::Button> continueButton;
    engine::WeakRef<engine::ui::CanvasGroup> rootCanvasGroup;

    engine::Sink<> RestartButtonListener() { return restartButtonListener_; }
    engine::Sink<> ContinueButtonListener() { return continueButtonListener_; }

    void Bind();
    void SetViewInteractable(bool value);
    void Draw(const RestartWindowData& data, bool rewardedAvailable);
    // A tap anywhere on the window restarts, as the restart button does.
    void OnPointerClick(engine::ui::PointerEventData& data) override;

  private:
    engine::Signal<> restartButtonListener_;
    engine::Signal<> continueButtonListener_;
    std::vector<engine::ScopedConnection> buttons_;
};

class RestartWindowController final : public EndWindowController {
  public:
    RestartWindowController(RestartWindowModel& model, IRewardedAds& ads, IEndWindowsNavigation& navigation,
                            levels::IGameRestartable& restartable, levels::IGameRestorable& restorable,
                            RestartWindowView& view);

    void ShowWindow();

  private:
    static engine::Task<void> OnRestart(RestartWindowController* self, Alive alive);
    static engine::Task<void> OnContinue(RestartWindowController* self, Alive alive);
    // Closes the window and shows the game screen over the level as restart or continue left it.
    static engine::Task<void> BackToTheRun(RestartWindowController* self, Alive alive);

    RestartWindowModel* model_;
    IRewardedAds* ads_;
    IEndWindowsNavigation* navigation_;
    levels::IGameRestartable* restartable_;
    levels::IGameRestorable* restorable_;
    engine::WeakRef<RestartWindowView> view_;
};

// Builds the two windows' hierarchies (hidden) under `parent`, in the 1080x1920 reference frame, and
// binds their buttons.
VictoryWindowView& BuildVictoryWindow(engine::Transform& parent);
RestartWindowView& BuildRestartWindow(engine::Transform& parent);

}  // namespace fw::screens
