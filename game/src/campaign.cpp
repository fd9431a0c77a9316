#include <drill/campaign.h>
#include <drill/campaign_ads.h>
#include <drill/campaign_quests.h>
#include <drill/campaign_rate_us.h>
#include <drill/campaign_screens.h>
#include <drill/campaign_shop.h>

#include <drill/composition.h>
#include <drill/scenery.h>

#include <fw/ads/ads_module.h>
#include <fw/hud/hud.h>
#include <fw/levels/flow/level_kinds.h>
#include <fw/levels/game_events.h>
#include <fw/quests/quest_module.h>
#include <fw/rateus/rate_us_module.h>
#include <fw/remote/remote_module.h>
#include <fw/screens/main_screen.h>
#include <fw/screens/screens_module.h>

#include <engine/core/game_object.h>
#include <engine/log.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace drill {

// ---- the level list
// ------------------------------------------------------------------------------------------

void CampaignLevelConfig::Validate(fw::levels::AssetIssues& issues, std::string_view path) const {
    AbstractLevelConfig::Validate(issues, path);
    const std::string prefix = path.empty() ? std::string() : std::string(path) + ".";
    if (!(distance > 0.0f) || !std::isfinite(distance)) {
        issues.Add(prefix + "distance", "must be greater than 0, got " + std::to_string(distance));
    }
    if (stages < 1 || stages > 10) {
        issues.Add(prefix + "stages", "must be between 1 and 10, got " + std::to_string(stages));
    }
    if (!(timeLimit >= 0.0f) || !std::isfinite(timeLimit)) {
        issues.Add(prefix + "timeLimit",
                   "must be 0 (no limit) or more seconds, got " + std::to_string(timeLimit));
    }
    if (look < 0 || look > 2) {
        issues.Add(prefix + "look", "must be 0 (earth), 1 (clay) or 2 (basalt), got " + std::to_string(look));
    }
}

void CampaignLevelContainer::Validate(fw::levels::AssetIssues& issues) const {
    AbstractLevelContainer::Validate(issues);
    if (LevelsCount() == 0 && !loadDebugLevel) {
        issues.Add("levels", "holds no level to play");
    }
}

std::shared_ptr<CampaignLevelConfig> CampaignLevelGenerator::GenerateConfig() {
    current_ = AbstractGenerator::GenerateConfig();
    progressSaveable_->SetStagesCount(current_->stages);
    progressSaveable_->SetStage(0);
    progressSaveable_->ShowStagesBar(true);
    progressSaveable_->SaveReviveData(true, true);
    return current_;
}

// ---- the controller
// --------------------------------------------------------------------------------------------

engine::Task<void> CampaignLevelController::LoadLevel() {
    generator_->GenerateConfig();
    return engine::CompletedTask();
}

engine::Task<void> CampaignLevelController::LoadNextLevel() {
    generator_->NextLevel();
    return LoadLevel();
}

void CampaignLevelController::StartLevel() {
    // The run takes the level's distance as it starts: the level loaded after a win must not change the
    // run whose win window is still showing.
    if (IMover* mover = core_->GetMover(); mover != nullptr && generator_->Current() != nullptr) {
        mover->SetDistance(generator_->Current()->distance);
    }
    engine::Forget(RunLevel(this));
}

void CampaignLevelController::ResumeLevel() {
    engine::Forget(RunLevel(this));
}

engine::Task<void> CampaignLevelController::RunLevel(CampaignLevelController* self) {
    self->BeginLevel();
    self->gameAnalytics_->SubLevelStart();
    try {
        engine::Task<bool> wait = self->AwaitLevelResult();
        const bool result = co_await wait;
        if (result) {
            self->generator_->Complete();
        }
        self->LevelCompleted(result);
    } catch (const engine::OperationCanceled&) {
    }
}

void CampaignLevelController::CompleteStage() {
    gameObservable_->FireStageCompleted();
    gameAnalytics_->SubLevelComplete();
}

void CampaignLevelController::Tick() {
    IMover* mover = core_->GetMover();
    if (!HasPendingResult() || mover == nullptr) {
        return;
    }
    fw::levels::ILevelProgressSaveable& progress = generator_->Progress();
    const int stages = std::max(progress.TotalStagesCount(), 1);
    // Every stage but the last ends at its share of the depth; the last ends with the run.
    while (progress.Stage() + 1 < stages &&
           mover->GetDistanceValue() >=
               static_cast<float>(progress.Stage() + 1) / static_cast<float>(stages)) {
        CompleteStage();
        progress.IncreaseStage();
        gameAnalytics_->SubLevelStart();
    }
}

void CampaignLevelController::Victory() {
    if (!HasPendingResult()) {
        return;
    }
    Tick();  // stages passed in the last frame count first
    CompleteStage();
    CompletePending(true);
}

// ---- the run
// ---------------------------------------------------------------------------------------------------

CampaignRun::~CampaignRun() {
    // The controllers go first: they hold this object as their navigation.
    victory_.reset();
    restart_.reset();
    noAds_.reset();
}

void CampaignRun::Initialize() {
    hudText_.reserve(64);  // the longest line, so no run ever grows it
    states_->TakeOverFinish();
    if (showWindow_ != nullptr) {
        states_->HoldFirstRun();  // the main screen's Play starts it
    }
    BuildEndWindows();
    started_ = states_->RunStarted().Connect([this] {
        controller_->StartLevel();
        progress_->SaveReviveData(true, true);
        running_ = true;
        elapsed_ = 0.0f;
        ApplyLook();
        ShowHud();
    });
    won_ = states_->RunWon().Connect([this] { OnRunWon(); });
    paid_ = victoryModel_->Paid().Connect([this](const fw::screens::RewardPayment& payment) {
        CampaignLevelReport report = pending_;
        report.rewardItem = payment.itemId;
        report.rewardPaid = payment.amount;
        report.coinsAfter = profile_->GetCurrencyCount("coins");
        if (questEvents_ != nullptr && payment.itemId == "coins" && payment.amount > 0) {
            questEvents_->LogEventWithValue(QuestEvents::CoinsEarned,
                                            static_cast<std::int32_t>(payment.amount));
        }
        journal_->Report(report);
    });
}

void CampaignRun::BuildEndWindows() {
    engine::Scene& scene = states_->gameObject().GetScene();
    engine::GameObject& canvasObject = engine::ui::CreateUiObject(scene, "CampaignEndWindows");
    auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
    canvas.SetReferenceResolution({1080, 1920}, 0.5f);
    canvas.SetSortingOrder(60);
    fw::screens::VictoryWindowView& victory = fw::screens::BuildVictoryWindow(canvasObject.transform());
    fw::screens::RestartWindowView& restart = fw::screens::BuildRestartWindow(canvasObject.transform());
    victoryView_ = &victory;
    restartView_ = &restart;
    fw::screens::IEndWindowsNavigation& navigation = *this;
    fw::levels::IGameRestartable& restartable = *this;
    fw::levels::IGameRestorable& restorable = *this;
    victory_.emplace(*victoryModel_, *ads_, navigation, victory);
    restart_.emplace(*restartModel_, *ads_, navigation, restartable, restorable, restart);
    noAds_.emplace(fw::screens::BuildNoAdsWindow(canvasObject.transform()));
}

float CampaignRun::TimeLimit() const {
    const std::shared_ptr<CampaignLevelConfig>& level = controller_->Generator().Current();
    return level != nullptr ? level->timeLimit : 0.0f;
}

void CampaignRun::Tick() {
    if (running_ && TimeLimit() > 0.0f) {
        elapsed_ += states_->GetPlayer().GetTime().DeltaTime();
        if (elapsed_ >= TimeLimit()) {
            OnTimeUp();
            return;
        }
    }
    // The text is only rebuilt when the level, the stage or the clock's whole second changed.
    const int seconds = static_cast<int>(TimeLimit() - elapsed_);
    if (hud_.Get() != nullptr &&
        (progress_->LevelForView() != shownLevel_ || progress_->Stage() != shownStage_ ||
         (running_ && seconds != shownSeconds_))) {
        ShowHud();
    }
}

const std::string& CampaignRun::HudText() {
    auto number = [this](int value) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        hudText_.append(digits, end);
    };
    hudText_.clear();
    // With the game screen's stage bar showing the level and its stages, only the time is left to say.
    const bool stageBar = showWindow_ != nullptr;
    if (!stageBar) {
        const int stages = std::max(progress_->TotalStagesCount(), 1);
        hudText_ += "Level ";
        number(progress_->LevelForView());
        hudText_ += " \u00b7 Stage ";
        number(std::min(progress_->Stage() + 1, stages));
        hudText_ += '/';
        number(stages);
    }
    if (const float limit = TimeLimit(); limit > 0.0f) {
        const int left = std::max(static_cast<int>(std::ceil(limit - elapsed_)), 0);
        const int seconds = left % 60;
        hudText_ += stageBar ? "Time left " : " \u00b7 ";
        number(left / 60);
        hudText_ += seconds < 10 ? ":0" : ":";
        number(seconds);
    }
    return hudText_;
}

void CampaignRun::ApplyLook() {
    // Earth, clay, basalt: what the level's rock looks like as the rig cuts it.
    static constexpr engine::Color kLooks[] = {
        {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.8f, 0.66f, 1.0f}, {0.66f, 0.7f, 0.82f, 1.0f}};
    const std::shared_ptr<CampaignLevelConfig>& level = controller_->Generator().Current();
    if (level == nullptr) {
        return;
    }
    const int look = std::clamp(level->look, 0, 2);
    for (EarthCylinderAnimation* earth :
         states_->gameObject().GetScene().Manager().FindObjectsOfType<EarthCylinderAnimation>(true)) {
        earth->SetLook(kLooks[look]);
    }
}

void CampaignRun::ShowHud() {
    engine::ui::Text* text = hud_.Get();
    if (text == nullptr) {
        engine::Scene& scene = states_->gameObject().GetScene();
        engine::GameObject& canvasObject = engine::ui::CreateUiObject(scene, "CampaignHud");
        auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
        canvas.SetReferenceResolution({1080, 1920}, 0.5f);
        canvas.SetSortingOrder(50);
        // Under the depth bar, on a backing so it reads over any rock.
        engine::GameObject& backing = engine::ui::CreateUiObject("LevelBacking", canvasObject.transform(),
                                                                 {0.16f, 0.875f}, {0.84f, 0.91f});
        auto& shade = backing.AddComponent<engine::ui::Image>();
        shade.SetColor(engine::Color(0.08f, 0.07f, 0.1f, 0.6f));
        shade.SetRaycastTarget(false);
        engine::GameObject& label =
            engine::ui::CreateUiObject("Level", backing.transform(), {0.0f, 0.0f}, {1.0f, 1.0f});
        text = &label.AddComponent<engine::ui::Text>();
        text->SetFontSize(38);
        text->SetAlignment(engine::ui::TextAnchor::MiddleCenter);
        text->SetColor(engine::Color::White());
        text->SetRaycastTarget(false);
        hud_ = text;
    }
    text->SetText(HudText());
    // Between runs the main screen has the screen; with nothing to say the line goes too.
    const bool shown = showWindow_ == nullptr || (running_ && !text->GetText().empty());
    if (engine::Transform* backing = text->transform().Parent()) {
        backing->gameObject().SetActive(shown);
    }
    shownLevel_ = progress_->LevelForView();
    shownStage_ = progress_->Stage();
    shownSeconds_ = static_cast<int>(TimeLimit() - elapsed_);
}

void CampaignRun::OnRunWon() {
    running_ = false;
    controller_->Victory();
    ShowHud();
    pending_ = CampaignLevelReport{};
    pending_.level = progress_->LevelForView();
    pending_.levelId = progress_->LevelId();
    pending_.stages = progress_->TotalStagesCount();
    // Before the save, so the quest progress is saved with the win.
    if (questEvents_ != nullptr) {
        questEvents_->LogEvent(QuestEvents::LevelWon);
    }
    // The win is saved with its reward pending: a stop before the victory window's press pays it once at
    // the next start; the press pays it and moves on in one step (VictoryWindowModel).
    data_->Save();
    victory_->ShowWindow();
}

void CampaignRun::OnTimeUp() {
    running_ = false;
    ShowHud();
    engine::log::Info("Campaign: time is up on level " + std::to_string(progress_->LevelForView()));
    controller_->Loose();
    states_->FailRun();
    restart_->ShowWindow();
}

engine::Task<void> CampaignRun::HideCurrentWindow() {
    for (engine::Component* view : {static_cast<engine::Component*>(victoryView_.Get()),
                                    static_cast<engine::Component*>(restartView_.Get())}) {
        if (view != nullptr) {
            view->gameObject().SetActive(false);
        }
    }
    return engine::CompletedTask();
}

void CampaignRun::StartLevel() {
    if (running_) {
        return;
    }
    states_->NextRun();
}

engine::Task<void> CampaignRun::ShowMainScreen() {
    if (showWindow_ != nullptr) {
        // The next level is loaded: the main screen's Play starts its run.
        return showWindow_->Create()->Execute<fw::screens::MainScreenWindowController>();
    }
    states_->NextRun();
    return engine::CompletedTask();
}

engine::Task<void> CampaignRun::ShowGameScreen() {
    if (!resume_) {
        states_->NextRun();
        return ShowGameScreenWindow();
    }
    resume_ = false;
    // One continue per attempt: the next time-out offers only the restart.
    progress_->SaveReviveData(false, false);
    elapsed_ = 0.0f;
    running_ = true;
    states_->ContinueRun();
    controller_->ResumeLevel();
    ShowHud();
    return ShowGameScreenWindow();
}

engine::Task<void> CampaignRun::ShowGameScreenWindow() {
    if (showWindow_ == nullptr) {
        return engine::CompletedTask();
    }
    return showWindow_->Create()->Execute<fw::screens::GameScreenWindowController>();
}

engine::Task<void> CampaignRun::ShowNoAdsWindow() {
    engine::log::Info("Campaign: no rewarded ad to continue with");
    noAds_->ShowWindow();
    return engine::CompletedTask();
}

engine::Task<void> CampaignRun::RestartLevel() {
    resume_ = false;
    return controller_->RestartLevel();
}

engine::Task<void> CampaignRun::RestoreLevel() {
    resume_ = true;
    return controller_->RestoreLevel();
}

// ---- composition
// -----------------------------------------------------------------------------------------------

engine::di::Module MakeCampaignModule() {
    engine::di::Module module;
    module.name = "campaign";
    module.after = {"data", "profile", "levels", "analytics",
                    "ads",  "screens", "quests"};  // analytics binds the tracked wallet
    module.assets = {engine::di::AssetUse::Of<CampaignLevelContainer>(kCampaignLevelsAsset)};
    module.installProject = [](engine::di::Container& c) {
        c.Bind<CampaignJournal>().AsSingle();
        c.Bind<fw::screens::IRewardedAds>().To<CampaignRewardedAds>().AsSingle();
    };
    module.installScene = [](engine::di::Container& c, std::string_view scene) {
        if (scene != "Game") {
            return;
        }
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        c.Bind<CampaignLevelContainer>().FromInstance(std::const_pointer_cast<CampaignLevelContainer>(
            assets.GetShared<CampaignLevelContainer>(kCampaignLevelsAsset)));
        fw::levels::BindGameObservable(c);
        c.Bind<CampaignLevelGenerator>().AsSingle();
        c.Bind<fw::levels::ILevelController, fw::levels::IGameLoadable, fw::levels::IGameRestartable,
               fw::levels::IGameRestorable, fw::levels::ITestLevelControl, engine::di::IInitializable,
               engine::di::IDisposable, engine::di::ITickable>()
            .To<CampaignLevelController>()
            .AndSelf()
            .AsSingle();
        c.Bind<GameSceneStates>().AsSingle().From(engine::di::ComponentInHierarchy());
        // Before the run: its metres reach the quests ahead of the win's save.
        c.Bind<engine::di::IInitializable>().To<CampaignQuests>().AndSelf().AsSingle();
        // Play on the main screen starts the run, which starts the level.
        c.Bind<engine::di::IInitializable, engine::di::ITickable, fw::levels::IGameStartable>()
            .To<CampaignRun>()
            .AndSelf()
            .AsSingle();
        // After the run's own handler: a won level is paid and advanced before the interstitial is asked for.
        c.Bind<engine::di::IInitializable>().To<CampaignAds>().AndSelf().AsSingle();
        // The shop and quest windows open from the main screen.
        c.Bind<engine::di::IInitializable>().To<CampaignScreens>().AndSelf().AsSingle();
    };
    return module;
}

fw::app::AppRootOptions MakeCampaignComposition(std::shared_ptr<engine::json::ConfigAssets> assets,
                                                GameSceneOptions options, std::string shopScript) {
    fw::app::AppRootOptions composition = MakeComposition(std::move(assets), options);
    // The coin counter over the campaign's run: its UI lives in the "Game" scene.
    for (engine::di::Module& module : composition.modules) {
        if (module.name == "hud") {
            module = fw::hud::MakeModule("Game");
        }
    }
    // Ads between levels, their rules from the remote configuration.
    composition.modules.push_back(fw::remote::MakeModule());
    composition.modules.push_back(fw::ads::MakeModule(true, true));
    // The UI layer: the main screen between levels, the game screen with its stage bar over the run. The
    // run has its own time limit and controls, so no restart or test buttons and no ad between stages.
    fw::screens::UiSceneOptions ui;
    ui.showRestartButton = false;
    ui.showTestButtons = false;
    ui.interstitialOnStage = false;
    composition.modules.push_back(fw::screens::MakeModule("Game", false, true, ui));
    composition.modules.push_back(fw::rateus::MakeModule("Game"));
    composition.modules.push_back(MakeCampaignRateUsModule());
    // Daily missions and achievements: the two windows open from buttons over the run.
    composition.modules.push_back(fw::quests::MakeModule("Game"));
    composition.modules.push_back(MakeCampaignModule());
    composition.modules.push_back(fw::shop::MakeModule(kCampaignShopAsset));
    composition.modules.push_back(MakeCampaignShopModule(std::move(shopScript)));
    return composition;
}

}  // namespace drill
