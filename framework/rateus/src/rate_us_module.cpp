/*
 * Binds the rating code into the project and one named scene, and limits how often the game asks.
 * The project step registers the record and binds the settings, level counter, progress value and
 * review service; the scene step builds the popup and binds the objects around it, which draw on
 * those project bindings. RateUsPrompt then joins both ways of asking: it takes the level schedule
 * from the review service but opens the popup.
 */
#include <fw/rateus/rate_us_module.h>

#include <engine/core/player.h>
#include <engine/core/scene.h>
#include <engine/di/scene_context.h>
#include <engine/json/config_assets.h>
#include <engine/log.h>
#include <engine/ui/canvas.h>
#include <engine/ui/ui_system.h>

#include <memory>

namespace fw::rateus {

bool RateUsPrompt::AskIfDue() {
    const int level = counter_->GetCurrentLevel();
    // An empty askedAtLevel_ equals no level, so the first call goes on to the schedule. A refusal
    // by the schedule is not remembered.
    if (askedAtLevel_ == level || !review_->RateUsAllowed()) {
        return false;
    }
    // Set before the popup is tried, so a refusal there also uses up the level: refused at level
    // 5, it is not tried again until the level changes.
    askedAtLevel_ = level;
    if (!popup_->ShowRateWindow()) {
        return false;
    }
    engine::log::Info("Rate-us: asking at level " + std::to_string(level));
    return true;
}

namespace {

template <class T>
void BindAsset(engine::di::Container& c, engine::json::ConfigAssets& assets, const char* name) {
    // The cast drops const without copying, so whoever resolves T shares the asset's own instance
    // and should treat it as read-only.
    c.Bind<T>().FromInstance(std::const_pointer_cast<T>(assets.GetShared<T>(name)));
}

}  // namespace

void RateSettingsInstaller::InstallBindings(engine::di::Container& c) {
    BindAsset<RateUsConfig>(c, c.Resolve<engine::json::ConfigAssets>(), kRateUsConfigAsset);
}

void RateUsInstaller::InstallBindings(engine::di::Container& c) {
    c.Bind<RateUsModel>().AsSingle();
    c.Bind<RateUsPopupView>().AsSingle().From(engine::di::ComponentInHierarchy());
    c.Bind<RateUsPopupModel>().AsSingle();
    // AndSelf is needed because AndroidRateUs takes the controller by its own type. AsSingle makes
    // that the same object the container initialises and disposes.
    c.Bind<engine::di::IInitializable, engine::di::IDisposable>()
        .To<RateUsPopupController>()
        .AndSelf()
        .AsSingle();
    c.Bind<IRateUs>().To<AndroidRateUs>().AsSingle();
    c.Bind<RateUsService>().AsSingle();
}

void ExampleRateUsInstaller::InstallBindings(engine::di::Container& c) {
    c.Bind<IRateConditionalProvider>().To<ExampleRateConditionalProvider>().AsSingle();
    c.Bind<ExampleRateSceneView>().AsSingle().From(engine::di::ComponentInHierarchy());
    c.Bind<ExampleRateSceneModel>().AsSingle();
    c.Bind<engine::di::IInitializable, engine::di::IDisposable>()
        .To<ExampleRateSceneController>()
        .AndSelf()
        .AsSingle();
}

engine::di::Module MakeModule(std::string scene) {
    engine::di::Module module;
    module.name = "rateus";
    // The project step resolves DataContainer while installing, so "data" has to come first.
    module.after = {"data", "levels"};
    module.assets = {engine::di::AssetUse::Of<RateUsConfig>(kRateUsConfigAsset),
                     engine::di::AssetUse::Of<remote::RateUsRemoteConfig>(remote::kRateUsRemoteAsset),
                     engine::di::AssetUse::Of<ReviewStandInSettings>(kReviewStandInAsset)};
    module.installProject = [](engine::di::Container& c) {
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        // Project-wide and once: a scene that loads twice must not register it again.
        c.Resolve<data::DataContainer>().RegisterSaveable<RateUsData>();
        c.Install<RateSettingsInstaller>();
        BindAsset<remote::RateUsRemoteConfig>(c, assets, remote::kRateUsRemoteAsset);
        BindAsset<ReviewStandInSettings>(c, assets, kReviewStandInAsset);
        c.Install<NativeRateUsInstaller>();
        c.Bind<IRateConditionalProvider>().To<LevelRateConditionalProvider>().AsSingle();
        c.Bind<IRateUsService, engine::di::IInitializable>()
            .To<native::AndroidNativeRateUsService>()
            .AsSingle()
            .FromMethod([](engine::di::Container& container) {
                // Built by hand because the scheduler comes from the Player, and the Inject
                // inherited from the base names only the first two arguments.
                return std::make_shared<native::AndroidNativeRateUsService>(
                    container.Resolve<remote::RateUsRemoteConfig>(),
                    container.Resolve<levels::GameLevelCounterProvider>(),
                    container.Resolve<engine::Player>().Scheduler(),
                    container.Resolve<ReviewStandInSettings>());
            });
    };
    // The scene name is captured by value, as the lambda outlives MakeModule's parameter.
    module.installScene = [scene](engine::di::Container& c, std::string_view name) {
        if (name != scene || c.GetScene() == nullptr) {
            return;
        }
        engine::GameObject& canvasObject = engine::ui::CreateUiObject(*c.GetScene(), "RateUsCanvas");
        auto& canvas = canvasObject.AddComponent<engine::ui::Canvas>();
        canvas.SetSortingOrder(kPopupSortingOrder);
        canvas.SetReferenceResolution({1080, 1920}, 0.5f);
        // Built before the bindings because RateUsInstaller looks for the view in the scene's
        // hierarchy.
        BuildRateUsPopup(*c.GetScene(), &canvasObject.transform());
        c.Install<RateUsInstaller>();
        c.Bind<RateUsPrompt>().AsSingle();
    };
    return module;
}

}  // namespace fw::rateus
