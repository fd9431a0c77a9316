/*
 * Wires analytics into the project container and starts it. The install step from MakeModule runs
 * InstallBindings, which supplies a clock, a consent source, an install attribution and the
 * settings where none were bound before, then binds the networks, the sink over them and the
 * game-facing classes. When the container initialises its objects, the starter has GameAnalytics
 * bring up the sink and then begin the install checks. Consent reaches these classes through one
 * IAnalyticsConsent, backed by either the privacy state or stored prefs.
 */
#include <fw/analytics/analytics_module.h>
#include <fw/analytics/analytics_service.h>
#include <fw/analytics/analytics_settings.h>
#include <fw/analytics/common_parameters.h>
#include <fw/analytics/event_buffer.h>
#include <fw/analytics/firebase_service.h>
#include <fw/analytics/game_analytics.h>
#include <fw/analytics/networks.h>

#include <fw/privacy/install_referrer.h>

#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/json/config_assets.h>

namespace fw::analytics {

namespace {

// Starts the game analytics once the project container is built: Init, then the install checks.
class AnalyticsStarter final : public engine::di::IInitializable {
  public:
    using Inject = engine::di::Ctor<GameAnalytics&>;
    explicit AnalyticsStarter(GameAnalytics& gameAnalytics) : gameAnalytics_(&gameAnalytics) {}
    // Init comes first because the sink's Track does not check that the networks were started.
    // TrackInstall only launches a delayed task, so Initialize does not wait for the checks.
    void Initialize() override {
        gameAnalytics_->Init();
        gameAnalytics_->TrackInstall();
    }

  private:
    GameAnalytics* gameAnalytics_;
};

// Adapts the privacy bridge to the interface GameAnalytics asks for; the bridge is borrowed and
// must outlive this object.
class BridgeAttribution final : public IInstallAttribution {
  public:
    explicit BridgeAttribution(fw::privacy::InstallReffererBridge& bridge) : bridge_(&bridge) {}
    engine::Task<std::string> GetAttributionDetails() override { return bridge_->GetAttributionDetails(); }

  private:
    fw::privacy::InstallReffererBridge* bridge_;
};

}  // namespace

// Narrows the general consent signal to one that fires only when the analytics answer flips: if
// analytics stays allowed while another consent value changes, now equals last_ and nobody is
// told.
PrivacyAnalyticsConsent::PrivacyAnalyticsConsent(fw::privacy::ConsentState& state)
    : state_(&state), last_(state.AnalyticsAllowed()) {
    connection_ = state.Changed().Connect([this](const sdk::ConsentValues&) {
        const bool now = state_->AnalyticsAllowed();
        if (now != last_) {
            last_ = now;
            changed_.Raise(now);
        }
    });
}

// Both prefs must be 1; a missing key reads as 0 and so counts as a refusal. The prefs are read
// once, here; later changes come in through Set.
PrefsAnalyticsConsent::PrefsAnalyticsConsent(engine::Prefs* prefs) {
    if (prefs != nullptr) {
        allowed_ = prefs->GetInt("AcceptPrivacyPolicy", 0) == 1 &&
                   prefs->GetInt("ShareAnalyticsAndSupportData", 0) == 1;
    }
}

// Changes the answer in memory only, without writing the prefs, and raises the signal just on a
// real change.
void PrefsAnalyticsConsent::Set(bool allowed) {
    if (allowed == allowed_) {
        return;
    }
    allowed_ = allowed;
    changed_.Raise(allowed);
}

void AnalyticsInstaller::InstallBindings(engine::di::Container& c) {
    using engine::di::IInitializable;
    // A clock or a consent service bound before (the privacy service, a test) is used as it is.
    if (c.TryResolve<IUtcClock>() == nullptr) {
        if (auto* application = c.TryResolve<engine::Application>(); application != nullptr) {
            c.Bind<IUtcClock>().FromInstance(std::make_shared<ApplicationUtcClock>(*application));
        } else {
            c.Bind<IUtcClock>().To<SystemUtcClock>().AsSingle();
        }
    }
    if (c.TryResolve<IAnalyticsConsent>() == nullptr) {
        // Looked up at install time, so the privacy state is found only if its module was
        // installed before this one.
        if (auto* state = c.TryResolve<fw::privacy::ConsentState>(); state != nullptr) {
            c.Bind<IAnalyticsConsent>().FromInstance(std::make_shared<PrivacyAnalyticsConsent>(*state));
        } else {
            c.Bind<IAnalyticsConsent>().To<PrefsAnalyticsConsent>().AndSelf().AsSingle();
        }
    }
    // With no bridge nothing is bound, and GameAnalytics leaves out the attribution event when its
    // pointer is null.
    if (c.TryResolve<IInstallAttribution>() == nullptr) {
        if (auto* bridge = c.TryResolve<fw::privacy::InstallReffererBridge>(); bridge != nullptr) {
            c.Bind<IInstallAttribution>().FromInstance(std::make_shared<BridgeAttribution>(*bridge));
        }
    }
    if (c.TryResolve<AnalyticsSettings>() == nullptr) {
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        c.Bind<AnalyticsSettings>().FromInstance(std::const_pointer_cast<AnalyticsSettings>(
            assets.GetShared<AnalyticsSettings>(kAnalyticsSettingsAsset)));
    }
    c.Bind<CommonParametersProvider>().AsSingle();
    c.Bind<IInitializable>().To<FirebaseService>().AndSelf().AsSingle().NonLazy();
    // The networks in the order the sink calls them.
    c.Bind<IAnalyticsNetwork, engine::di::ITickable, engine::di::IDisposable>()
        .To<AmplitudeAnalyticsNetwork>()
        .AndSelf()
        .AsSingle();
    c.Bind<IAnalyticsNetwork>().To<AppMetricaAnalyticsNetwork>().AndSelf().AsSingle();
    // AndSelf matters here: GameAnalytics takes this network by its own type to read the device
    // id.
    c.Bind<IAnalyticsNetwork>().To<AppsFlyerAnalyticsNetwork>().AndSelf().AsSingle();
    c.Bind<IAnalyticsNetwork>().To<FacebookAnalyticsNetwork>().AndSelf().AsSingle();
    c.Bind<IAnalyticsNetwork>().To<FirebaseAnalyticsNetwork>().AndSelf().AsSingle();
    // The sink, and the hooks of whoever hands it on, run as soon as it is made.
    c.Bind<AnalyticsSinkHooks>().AsSingle();
    c.Bind<IAnalyticsService>().To<AnalyticsService>().AndSelf().AsSingle().FromMethod(
        [](engine::di::Container& container) {
            auto sink = std::make_shared<AnalyticsService>(container.ResolveAll<IAnalyticsNetwork>(),
                                                           container.Resolve<CommonParametersProvider>(),
                                                           container.Resolve<IAnalyticsConsent>());
            container.Resolve<AnalyticsSinkHooks>().Created(*sink);
            return sink;
        });
    c.Bind<GameAnalytics>().AsSingle();
    c.Bind<IInitializable>().To<AnalyticsStarter>().AsSingle().NonLazy();
    c.Bind<TrackedUserProfileModel>().AsSingle();
    c.Bind<EventBuffer>().AsTransient();
    c.Bind<EventFlusher>().AsTransient();
    c.Resolve<data::DataContainer>().RegisterSaveable(
        std::make_shared<AnalyticsData>(c.Resolve<IUtcClock>()));
}

engine::di::Module MakeModule(bool withPrivacy) {
    engine::di::Module module;
    module.name = "analytics";
    // InstallBindings resolves the DataContainer on the spot to register AnalyticsData, so "data"
    // has to be in place first.
    module.after = {"data", "app", "profile", "levels", "settings"};
    if (withPrivacy) {
        module.after.push_back("privacy");
    }
    module.assets = {engine::di::AssetUse::Of<AnalyticsSettings>(kAnalyticsSettingsAsset)};
    module.installProject = [](engine::di::Container& c) { c.Install<AnalyticsInstaller>(); };
    return module;
}

}  // namespace fw::analytics
