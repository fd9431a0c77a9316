#include <drill/campaign.h>
#include <drill/campaign_ads.h>

#include <drill/composition.h>
#include <drill/scenery.h>

#include <fw/ads/ads_module.h>
#include <fw/levels/flow/level_kinds.h>
#include <fw/levels/game_events.h>
#include <fw/remote/remote_module.h>

#include <engine/core/game_object.h>
#include <engine/log.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

#include <algorithm>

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

void CampaignRun::Initialize() {
    started_ = states_->RunStarted().Connect([this] {
        controller_->StartLevel();
        ApplyLook();
        ShowHud();
    });
    won_ = states_->RunWon().Connect([this] { OnRunWon(); });
}

void CampaignRun::Tick() {
    if (hud_.Get() != nullptr &&
        (progress_->LevelForView() != shownLevel_ || progress_->Stage() != shownStage_)) {
        ShowHud();
    }
}

std::string CampaignRun::HudText() const {
    return "Level " + std::to_string(progress_->LevelForView()) + " \u00b7 Stage " +
           std::to_string(std::min(progress_->Stage() + 1, std::max(progress_->TotalStagesCount(), 1))) +
           "/" + std::to_string(std::max(progress_->TotalStagesCount(), 1));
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
                                                                 {0.28f, 0.875f}, {0.72f, 0.91f});
        auto& shade = backing.AddComponent<engine::ui::Image>();
        shade.SetColor(engine::Color(0.08f, 0.07f, 0.1f, 0.6f));
        shade.SetRaycastTarget(false);
        engine::GameObject& label =
            engine::ui::CreateUiObject("Level", backing.transform(), {0.0f, 0.0f}, {1.0f, 1.0f});
        text = &label.AddComponent<engine::ui::Text>();
        text->SetFontSize(40);
        text->SetAlignment(engine::ui::TextAnchor::MiddleCenter);
        text->SetColor(engine::Color::White());
        text->SetRaycastTarget(false);
        hud_ = text;
    }
    text->SetText(HudText());
    shownLevel_ = progress_->LevelForView();
    shownStage_ = progress_->Stage();
}

void CampaignRun::OnRunWon() {
    controller_->Victory();
    ShowHud();
    CampaignLevelReport report;
    report.level = progress_->LevelForView();
    report.levelId = progress_->LevelId();
    report.stages = progress_->TotalStagesCount();
    // The level system's rule: a completed level pays its recorded reward once and moves on. Both happen
    // before the save, so the files never hold one without the other.
    const std::shared_ptr<fw::levels::LevelRewardData>& reward = progress_->RewardData();
    if (progress_->LastLevelCompleted() && reward != nullptr) {
        // A tracked update, so the wallet change reaches analytics as a level's pay.
        profile_->TryUpdateWallet(reward->ItemId, reward->Count,
                                  fw::analytics::CurrencySources::LEVEL_PASSED);
        report.rewardItem = reward->ItemId;
        report.rewardPaid = reward->Count;
        engine::Task<void> next = controller_->LoadNextLevel();
    }
    report.coinsAfter = profile_->GetCurrencyCount("coins");
    data_->Save();
    journal_->Report(report);
}

// ---- composition
// -----------------------------------------------------------------------------------------------

engine::di::Module MakeCampaignModule() {
    engine::di::Module module;
    module.name = "campaign";
    module.after = {"data", "profile", "levels", "analytics", "ads"};  // analytics binds the tracked wallet
    module.assets = {engine::di::AssetUse::Of<CampaignLevelContainer>(kCampaignLevelsAsset)};
    module.installProject = [](engine::di::Container& c) { c.Bind<CampaignJournal>().AsSingle(); };
    module.installScene = [](engine::di::Container& c, std::string_view scene) {
        if (scene != "Game") {
            return;
        }
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        c.Bind<CampaignLevelContainer>().FromInstance(std::const_pointer_cast<CampaignLevelContainer>(
            assets.GetShared<CampaignLevelContainer>(kCampaignLevelsAsset)));
        fw::levels::BindGameObservable(c);
        c.Bind<CampaignLevelGenerator>().AsSingle();
        c.Bind<fw::levels::ILevelController, fw::levels::IGameStartable, fw::levels::IGameLoadable,
               fw::levels::IGameRestartable, fw::levels::IGameRestorable, fw::levels::ITestLevelControl,
               engine::di::IInitializable, engine::di::IDisposable, engine::di::ITickable>()
            .To<CampaignLevelController>()
            .AndSelf()
            .AsSingle();
        c.Bind<GameSceneStates>().AsSingle().From(engine::di::ComponentInHierarchy());
        c.Bind<engine::di::IInitializable, engine::di::ITickable>().To<CampaignRun>().AndSelf().AsSingle();
        // After the run's own handler: a won level is paid and advanced before the interstitial is asked for.
        c.Bind<engine::di::IInitializable>().To<CampaignAds>().AndSelf().AsSingle();
    };
    return module;
}

fw::app::AppRootOptions MakeCampaignComposition(std::shared_ptr<engine::json::ConfigAssets> assets,
                                                GameSceneOptions options) {
    fw::app::AppRootOptions composition = MakeComposition(std::move(assets), options);
    // Ads between levels, their rules from the remote configuration.
    composition.modules.push_back(fw::remote::MakeModule());
    composition.modules.push_back(fw::ads::MakeModule(true, true));
    composition.modules.push_back(MakeCampaignModule());
    return composition;
}

}  // namespace drill
