#pragma once
// The campaign: a second composition of drillrun in which the framework's level system drives the drill
// run. Each level is a configuration (the run's distance, the ground's look, the reward) chosen by the
// level rules from "campaign/CampaignLevels.json"; a level is split into depth stages that complete as
// the rig passes their depth; covering the distance wins the level through the game-event hub, pays the
// recorded reward by the level system's rule, advances the progress and saves, all before the win window
// shows, so a kill at any later moment keeps the wallet and the level in step.
//
// The drill run's own states and windows are reused as they are: the campaign listens to the run's
// moments (GameSceneStates) and sets the next run's distance.
//
// Ownership: everything here lives in the "Game" scene's container, except the journal, which is
// project-wide so a program can read what was played.

#include <drill/drill_model.h>
#include <drill/game_scene.h>
#include <drill/run_states.h>

#include <engine/ui/rect_transform.h>
#include <fw/ads/ads_service.h>
#include <fw/analytics/game_analytics.h>
#include <fw/app/app_root.h>
#include <fw/data/data_container.h>
#include <fw/levels/flow/level_flow.h>
#include <fw/profile/user_profile_model.h>
#include <fw/quests/quests.h>
#include <fw/screens/app_update.h>
#include <fw/screens/end_windows.h>
#include <fw/ui/window_commands.h>

#include <engine/di/module.h>
#include <engine/json/config_assets.h>
#include <engine/signal.h>
#include <engine/ui/graphic.h>

#include <memory>
#include <optional>
#include <string>

namespace drill {

struct CampaignLevelConfig : fw::levels::AbstractLevelConfig {
    static constexpr std::string_view kTypeName = "Drill.Campaign.CampaignLevelConfig";
    float distance = 300.0f;  // world units the rig drills in this level
    int look = 0;             // the ground's palette: 0 earth, 1 clay, 2 basalt
    int stages = 3;           // depth stages the distance is split into
    float timeLimit = 0.0f;   // seconds to cover the distance in; 0 for no limit

    template <class V>
    void Fields(V& v) {
        AbstractLevelConfig::Fields(v);
        v("distance", distance);
        v("look", look);
        v("stages", stages);
        v("timeLimit", timeLimit);
    }
    void Validate(fw::levels::AssetIssues& issues, std::string_view path = {}) const;
};

struct CampaignLevelContainer : fw::levels::AbstractLevelContainer<CampaignLevelConfig> {
    static constexpr std::string_view kTypeName = "Drill.Campaign.CampaignLevelContainer";
    void Validate(fw::levels::AssetIssues& issues) const;
};

inline constexpr const char* kCampaignLevelsAsset = "campaign/CampaignLevels";

class CampaignLevelGenerator
    : public fw::levels::AbstractGenerator<CampaignLevelContainer, CampaignLevelConfig> {
  public:
    using Inject =
        engine::di::Ctor<std::shared_ptr<CampaignLevelContainer>, fw::levels::ILevelProgressSaveable&>;
    CampaignLevelGenerator(std::shared_ptr<CampaignLevelContainer> container,
                           fw::levels::ILevelProgressSaveable& progress)
        : AbstractGenerator(std::move(container), progress) {}
    // The base choice; the stage count set, the stage back to 0 and the stage bar shown.
    std::shared_ptr<CampaignLevelConfig> GenerateConfig() override;
    const std::shared_ptr<CampaignLevelConfig>& Current() const { return current_; }

  private:
    std::shared_ptr<CampaignLevelConfig> current_;
};

// The Config kind for the drill run: starting a level gives the run its distance; while the run goes,
// each depth stage passed fires the stage event.
class CampaignLevelController final : public fw::levels::AbstractLevelController,
                                      public engine::di::ITickable {
  public:
    using Inject = engine::di::Ctor<fw::levels::IGameObservable&, fw::analytics::GameAnalytics&,
                                    CampaignLevelGenerator&, ICoreGameplay&>;
    CampaignLevelController(fw::levels::IGameObservable& observable, fw::analytics::GameAnalytics& analytics,
                            CampaignLevelGenerator& generator, ICoreGameplay& core)
        : AbstractLevelController(observable, analytics), generator_(&generator), core_(&core) {}

    engine::Task<void> LoadLevel() override;
    engine::Task<void> LoadNextLevel() override;
    void StartLevel() override;
    // After a continue: the same level's run goes on, with a new pending result.
    void ResumeLevel();
    // The rig covered the distance: the last stage and the level are won.
    void Victory() override;
    void Tick() override;

    CampaignLevelGenerator& Generator() { return *generator_; }

  private:
    static engine::Task<void> RunLevel(CampaignLevelController* self);
    void CompleteStage();

    CampaignLevelGenerator* generator_;
    ICoreGameplay* core_;
};

// What one level of the campaign came to.
struct CampaignLevelReport {
    int level = 0;  // as the player sees it, from 1
    std::string levelId;
    int stages = 0;
    std::string rewardItem;
    int rewardPaid = 0;
    double coinsAfter = 0;
};

// Project-wide: tells a program what the campaign played.
class CampaignJournal {
  public:
    engine::Sink<const CampaignLevelReport&> LevelPlayed() { return levelPlayed_; }
    void Report(const CampaignLevelReport& report) { levelPlayed_.Raise(report); }

  private:
    engine::Signal<const CampaignLevelReport&> levelPlayed_;
};

// The game's quest events, beyond the framework's own (their numbers are what the quest assets name).
namespace QuestEvents {
inline constexpr fw::quests::EventType LevelWon = static_cast<fw::quests::EventType>(100);
inline constexpr fw::quests::EventType CoinsEarned = static_cast<fw::quests::EventType>(101);
}  // namespace QuestEvents

// Plays the levels through the run: a run's start starts the level; a won run wins it and opens the
// victory window, whose press pays the reward and loads the next level together, then one save; a run
// that outlasts its level's time limit fails the level and opens the restart window (restart, or
// continue after a rewarded ad, once per attempt). Shows the level, the stage and the time left over
// the run. A win and its coins are reported as quest events when the quests module is there.
//
// With the UI layer in the scene (a show-window provider bound), the first run waits for the main
// screen's Play (StartLevel), the victory window leads back to the main screen, and a restarted or
// continued run shows the game screen again.
class CampaignRun final : public engine::di::IInitializable,
                          public engine::di::ITickable,
                          public fw::levels::IGameStartable,
                          private fw::screens::IEndWindowsNavigation,
                          private fw::levels::IGameRestartable,
                          private fw::levels::IGameRestorable {
  public:
    using Inject =
        engine::di::Ctor<GameSceneStates&, CampaignLevelController&, fw::analytics::TrackedUserProfileModel&,
                         fw::data::DataContainer&, fw::levels::ILevelProgressSaveable&, CampaignJournal&,
                         fw::screens::VictoryWindowModel&, fw::screens::RestartWindowModel&,
                         fw::screens::IRewardedAds&, fw::quests::IEventsLogger*,
                         fw::ui::ShowWindowCommandProvider*>;
    CampaignRun(GameSceneStates& states, CampaignLevelController& controller,
                fw::analytics::TrackedUserProfileModel& profile, fw::data::DataContainer& data,
                fw::levels::ILevelProgressSaveable& progress, CampaignJournal& journal,
                fw::screens::VictoryWindowModel& victoryModel, fw::screens::RestartWindowModel& restartModel,
                fw::screens::IRewardedAds& ads, fw::quests::IEventsLogger* questEvents = nullptr,
                fw::ui::ShowWindowCommandProvider* showWindow = nullptr)
        : states_(&states),
          controller_(&controller),
          profile_(&profile),
          data_(&data),
          progress_(&progress),
          journal_(&journal),
          victoryModel_(&victoryModel),
          restartModel_(&restartModel),
          ads_(&ads),
          questEvents_(questEvents),
          showWindow_(showWindow) {}
    ~CampaignRun() override;

    void Initialize() override;
    void Tick() override;
    // The main screen's Play: the next run begins (ignored while one goes).
    void StartLevel() override;
    // "Level 3 · Stage 2/3", and " · 0:42" left when the level has a time limit; with the game screen's
    // stage bar only "Time left 0:42" (empty without a limit), and the line shows only while a run goes.
    // Built in a buffer kept for the run's life, so a stage change or a new second allocates nothing.
    const std::string& HudText();

    fw::screens::VictoryWindowView* VictoryView() const { return victoryView_.Get(); }
    fw::screens::RestartWindowView* RestartView() const { return restartView_.Get(); }

  private:
    void OnRunWon();
    void OnTimeUp();
    void ApplyLook();
    void ShowHud();
    void BuildEndWindows();
    float TimeLimit() const;

    engine::Task<void> HideCurrentWindow() override;
    engine::Task<void> ShowMainScreen() override;
    engine::Task<void> ShowGameScreen() override;
    engine::Task<void> ShowNoAdsWindow() override;
    engine::Task<void> ShowGameScreenWindow();
    engine::Task<void> RestartLevel() override;
    engine::Task<void> RestoreLevel() override;

    GameSceneStates* states_;
    CampaignLevelController* controller_;
    fw::analytics::TrackedUserProfileModel* profile_;
    fw::data::DataContainer* data_;
    fw::levels::ILevelProgressSaveable* progress_;
    CampaignJournal* journal_;
    fw::screens::VictoryWindowModel* victoryModel_;
    fw::screens::RestartWindowModel* restartModel_;
    fw::screens::IRewardedAds* ads_;
    fw::quests::IEventsLogger* questEvents_;
    fw::ui::ShowWindowCommandProvider* showWindow_;
    std::optional<fw::screens::NoAdsWindowController> noAds_;
    engine::WeakRef<engine::ui::Text> hud_;
    engine::WeakRef<fw::screens::VictoryWindowView> victoryView_;
    engine::WeakRef<fw::screens::RestartWindowView> restartView_;
    std::optional<fw::screens::VictoryWindowController> victory_;
    std::optional<fw::screens::RestartWindowController> restart_;
    CampaignLevelReport pending_;  // the level won, until its reward is paid
    bool running_ = false;         // a run is under way and its clock counts
    bool resume_ = false;          // the restart window chose to continue the run
    float elapsed_ = 0.0f;
    int shownSeconds_ = -1;
    int shownLevel_ = -1;
    int shownStage_ = -1;
    std::string hudText_;
    engine::ScopedConnection started_;
    engine::ScopedConnection won_;
    engine::ScopedConnection paid_;
};

// The end windows' rewarded offers through the ads library (its placement rules, the mediation SDK).
class CampaignRewardedAds final : public fw::screens::IRewardedAds {
  public:
    using Inject = engine::di::Ctor<fw::ads::IAdsAvailableService&, fw::ads::IAdsDisplayService&>;
    CampaignRewardedAds(fw::ads::IAdsAvailableService& available, fw::ads::IAdsDisplayService& display)
        : available_(&available), display_(&display) {}
    bool IsRewardedAvailable(std::string_view placement) const override {
        return available_->IsRewardedAvailable(placement);
    }
    engine::Task<bool> ShowRewardedAsync(std::string_view placement) override {
        return display_->ShowRewardedAsync(std::string(placement));
    }

  private:
    fw::ads::IAdsAvailableService* available_;
    fw::ads::IAdsDisplayService* display_;
};

// The "campaign" module: the level list asset, the journal, and the "Game" scene's level system.
engine::di::Module MakeCampaignModule();

// drillrun --campaign: the game's composition with the campaign module.
// `shopScript`: the steps of a scripted shop session (drillrun --shop-script), none by default.
fw::app::AppRootOptions MakeCampaignComposition(std::shared_ptr<engine::json::ConfigAssets> assets,
                                                GameSceneOptions options = {}, std::string shopScript = {});

}  // namespace drill
