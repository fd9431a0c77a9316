#pragma once
// The quest module: the configuration assets "quests/DailyQuestsConfig" and "quests/AchievementsConfig",
// the saved records (registered once, with the project), the models, and in one scene a QuestRoot that
// shows the two windows and the notifications and runs the daily service.
//
// Project bindings: DailyQuestsConfig, AchievementsConfig, QuestServices (every model object, one set per
// run) and IEventsLogger (the game's one entry point for quest events).
//
// The debug controller (ExampleQuestContoller) is a developer's tool: it exists only once a program turns
// it on (QuestServices::EnableDebugController, drillrun --quests-debug), and a desktop panel draws it.

#include <fw/quests/quest_windows.h>

#include <engine/core/application.h>
#include <engine/di/module.h>
#include <engine/di/scene_context.h>

#include <memory>
#include <string>

namespace fw::quests {

class QuestRoot;
class ExampleQuestContoller;

inline constexpr const char* kDailyQuestsAsset = "quests/DailyQuestsConfig";
inline constexpr const char* kAchievementsAsset = "quests/AchievementsConfig";

// The quest models of one run, wired to one another.
class QuestServices {
  public:
    using Inject =
        engine::di::Ctor<data::DataContainer&, profile::BaseUserProfileModel&, engine::Application&,
                         const DailyQuestsConfig&, const AchievementsConfig&>;
    QuestServices(data::DataContainer& data, profile::BaseUserProfileModel& profile, engine::Application& app,
                  const DailyQuestsConfig& daily, const AchievementsConfig& achievements);

    // Every QuestRoot made from now on gets the debug controller, and so does the one already there.
    void EnableDebugController();
    bool DebugControllerEnabled() const { return debugController_; }
    // The quest screens of the scene that has them now, and their debug controller; null when none.
    QuestRoot* Root() const { return root_.Get(); }
    ExampleQuestContoller* DebugController() const;

    data::DataContainer& data;
    profile::BaseUserProfileModel& profile;
    const DailyQuestsConfig& daily;
    const AchievementsConfig& achievements;
    ApplicationQuestClock clock;
    ShowNotificationCommand notifications;
    GoldCurrencyMapper gold;
    KeysCurrencyMapper keys;
    CurrencyMappersContainer mappers;
    CurrencyContentMapper content;
    DailyQuestsDataProvider dailyProvider;
    AchievementDataProvider achievementProvider;
    DailyQuestProgressCounter dailyCounter;
    AchievementProgressCounter achievementCounter;
    EventsLogger events;
    ClaimDailyQuestRewardCommand dailyClaim;
    ClaimExtraRewardCommand extraClaim;
    ClaimAchievementRewardCommand achievementClaim;

  private:
    friend class QuestRoot;
    engine::WeakRef<QuestRoot> root_;
    bool debugController_ = false;
};

// The quest screens of a scene: a canvas with the daily window, the achievements window and the
// notification view, two buttons that open the windows, and the daily service ticking with the frame.
class QuestRoot final : public engine::Component, public engine::di::Injectable<QuestRoot> {
  public:
    static constexpr int kCanvasSortingOrder = 400;

    void Construct(QuestServices& services);
    using InjectMethods = engine::di::Methods<&QuestRoot::Construct>;

    void ShowDailyQuests();
    void ShowAchievements();

    DailyQuestWindow* DailyWindow() const { return daily_.Get(); }
    AchievementsWindow* Achievements() const { return achievements_.Get(); }
    QuestNotificationView* Notification() const { return view_.Get(); }
    engine::ui::Button* DailyButton() const { return dailyButton_.Get(); }
    engine::ui::Button* AchievementsButton() const { return achievementsButton_.Get(); }
    ExampleQuestContoller* DebugController() const { return debugController_.Get(); }
    // Adds the debug controller beside the root (once).
    ExampleQuestContoller& AddDebugController();

  protected:
    void Update() override;
    void OnDestroy() override;

  private:
    QuestServices* services_ = nullptr;
    engine::WeakRef<DailyQuestWindow> daily_;
    engine::WeakRef<AchievementsWindow> achievements_;
    engine::WeakRef<QuestNotificationView> view_;
    engine::WeakRef<engine::ui::Button> dailyButton_, achievementsButton_;
    engine::WeakRef<ExampleQuestContoller> debugController_;
    engine::Signal<> tick_;
    std::unique_ptr<DailyQuestService> dailyService_;
    std::unique_ptr<AchievementsService> achievementsService_;
    std::vector<engine::ScopedConnection> clicks_;
};

QuestRoot& AddQuestRoot(engine::Scene& scene);

// The developer's quest controller: what its panel's buttons do, apart from the drawing, so headless tests
// drive it. From its first frame it follows the wallet's "coins" for the panel's label. The two services are
// the root's, already started for the player's run: it neither starts nor disposes them.
class ExampleQuestContoller final : public engine::Component {
  public:
    void Construct(QuestRoot& root, QuestServices& services);

    // "Achievements" and "Daily Quests": open the window (nothing when it is open already).
    void OnAchievementsClick();
    void OnDailyQuestsClick();
    // The two "+": one TestType or TestType1 quest event.
    void OnTestTypeClick();
    void OnTestType1Click();
    // The wallet's coins as last read (0 before the first frame).
    double Coins() const { return coins_; }

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    engine::WeakRef<QuestRoot> root_;
    QuestServices* services_ = nullptr;
    double coins_ = 0.0;
    engine::ScopedConnection wallet_;
};

// `scene`: the scene that gets the QuestRoot when it loads (empty: none).
engine::di::Module MakeModule(std::string scene = "Game");

}  // namespace fw::quests
