/*
 * Wires the ads library into the project container and starts it. InstallBindings parses the local
 * settings, then binds factories that build the SDK, adapter, model, trackers and services, each
 * resolving what it borrows. The pieces meet in the one InternalAdsServiceModel:
 * AdsRemoteConfigAdapter replaces its configuration, AdsAnalyticsAdapter becomes its sink, and
 * AdsStarter sets the display service going over it. Optional neighbours are looked up during
 * installation, so their modules have to be installed earlier, which is what the order given by
 * MakeModule asks for.
 */
#include <fw/ads/ads_module.h>
#include <fw/ads/ads_service.h>

#include <fw/analytics/analytics.h>
#include <fw/analytics/analytics_service.h>
#include <fw/privacy/consent_state.h>
#include <fw/remote/remote_config.h>

#include <engine/core/application.h>
#include <engine/core/player.h>
#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/json/config_assets.h>
#include <engine/net/web_client.h>
#include <engine/services/prefs.h>

#include <memory>

namespace fw::ads {

namespace {

using engine::di::Container;

// The ads events as analytics events: every parameter a string, no dictionary as an empty table.
class AdsAnalyticsAdapter final : public IAdsAnalytics {
  public:
    explicit AdsAnalyticsAdapter(fw::analytics::IAnalyticsService& analytics) : analytics_(&analytics) {}
    void Track(std::string_view eventName, const AdsParameters* parameters) override {
        fw::analytics::EventParameters table;
        if (parameters != nullptr) {
            for (const auto& [key, value] : *parameters) {
                table.Set(key, value);
            }
        }
        analytics_->Track(eventName, table);
    }

  private:
    fw::analytics::IAnalyticsService* analytics_;
};

// Initialises the library and keeps the SDK's consent equal to the player's.
class AdsStarter final : public engine::di::IInitializable {
  public:
    // The unnamed forwarder is not stored. Asking for it makes the container build it before
    // Initialize runs the SDK, so it is already listening when impressions begin.
    AdsStarter(AdsDisplayService& display, fw::privacy::ConsentState* consent, MoPubAnalytics&)
        : display_(display), consent_(consent) {}
    void Initialize() override {
        display_.Initialize();
        // Without a ConsentState in the container the SDK is told false: missing consent counts as
        // refused.
        display_.ShareData(consent_ != nullptr && consent_->AdsAllowed());
        if (consent_ != nullptr) {
            connection_ = consent_->Changed().Connect(
                [this](const sdk::ConsentValues& values) { display_.ShareData(values.AdsAllowed()); });
        }
        display_.RunSDK();
    }

  private:
    AdsDisplayService& display_;
    fw::privacy::ConsentState* consent_;
    // Held as a member because the handler captures `this`; the subscription must not outlive the
    // starter.
    engine::ScopedConnection connection_;
};

// The ads configuration from the remote record: the instance the configuration service holds and
// overlays, copied into a fresh AdsConfig at start and after every change of it. The perform steps are
// not remote and stay the local ones.
class AdsRemoteConfigAdapter final : public engine::di::IInitializable {
  public:
    AdsRemoteConfigAdapter(engine::json::ConfigAssets& assets, InternalAdsServiceModel& model,
                           const AdsConfig& local)
        : assets_(assets), model_(model), local_(local) {}
    void Initialize() override {
        // The first copy is made directly, since the subscription below reports only later
        // changes.
        Copy();
        connection_ = assets_.Changed().Connect([this](const std::string& name) {
            // The signal carries the name of whichever asset changed; the others do not concern
            // the ads.
            if (name == fw::remote::kGameAdsRemoteAsset) {
                Copy();
            }
        });
    }

  private:
    // Builds a complete new record instead of editing the installed one, which the model holds as
    // const. Only the texts are copied from the remote record, so ParsePlacements has to run
    // before the install or the placement lists would be empty. A malformed text costs only its
    // own list; the flags and timeouts still take effect.
    void Copy() {
        const auto& remote = assets_.Get<fw::remote::GameAdsRemoteConfig>(fw::remote::kGameAdsRemoteAsset);
        auto config = std::make_shared<AdsConfig>();
        config->isRewardedEnable = remote.rewardedEnabled;
        config->isInterEnabled = remote.interEnabled;
        config->isBannerEnabled = remote.bannerEnabled;
        config->interTimeoutAfterInter = remote.interTimeoutAfterInter;
        config->interTimeoutAfterReward = remote.interTimeoutAfterReward;
        config->interTimeoutAfterOpenApp = remote.interTimeoutAfterOpenApp;
        config->interPlacements = remote.interPlacements;
        config->rewardPlacements = remote.rewardedPlacements;
        config->bannerPlacements = remote.bannerPlacements;
        config->interPerformSteps = local_.interPerformSteps;
        config->ParsePlacements();
        model_.InstallAdsConfig(std::move(config));
    }

    engine::json::ConfigAssets& assets_;
    InternalAdsServiceModel& model_;
    // Refers to the configuration inside the container's AdsSettings, which must outlive this
    // adapter.
    const AdsConfig& local_;
    engine::ScopedConnection connection_;
};

}  // namespace

void AdsInstaller::InstallBindings(Container& c) {
    auto& assets = c.Resolve<engine::json::ConfigAssets>();
    auto settings = std::const_pointer_cast<AdsSettings>(assets.GetShared<AdsSettings>(kAdsSettingsAsset));
    // Has to come before the model's factory runs: that copies this configuration together with
    // its parsed lists.
    settings->config.ParsePlacements();
    c.Bind<AdsSettings>().FromInstance(settings);
    // A web client that is already bound is shared; this one is only the fallback.
    if (c.TryResolve<engine::net::WebClient>() == nullptr) {
        c.Bind<engine::net::WebClient>().AsSingle().FromMethod([](Container& container) {
            engine::Application& app = container.Resolve<engine::Application>();
            return std::make_shared<engine::net::WebClient>(
                container.Resolve<engine::Player>().Scheduler(),
                [&app] { return app.InternetReachability() != engine::NetworkReachability::NotReachable; });
        });
    }
    c.Bind<IConnectivity>().To<NetworkConnectionTracker>().AndSelf().AsSingle().FromMethod(
        [](Container& container) {
            engine::Application& app = container.Resolve<engine::Application>();
            return std::make_shared<NetworkConnectionTracker>(
                container.Resolve<engine::Player>().Scheduler(), container.Resolve<engine::net::WebClient>(),
                [&app] { return app.InternetReachability() != engine::NetworkReachability::NotReachable; },
                container.Resolve<AdsSettings>().connectivity);
        });
    c.Bind<sdk::mediation::MediationSdk>().AsSingle().FromMethod([](Container& container) {
        return std::make_shared<sdk::mediation::MediationSdk>(container.Resolve<engine::Player>().Scheduler(),
                                                              container.Resolve<AdsSettings>().sdk);
    });
    c.Bind<MoPubAdsAdapter>().AsSingle().FromMethod([](Container& container) {
        const AdsSettings& s = container.Resolve<AdsSettings>();
        MoPubAdsKeyStorage storage(container.Resolve<engine::Prefs>());
        const MoPubAdsSettings& u = s.units;
        // With the interstitial, rewarded and phone banner units all empty, nothing is written and
        // the adapter runs on what the preferences already hold. Otherwise the whole record goes
        // to the storage before it is read back below.
        if (!u.interUnit.empty() || !u.rewardUnit.empty() || !u.bannerUnitPhone.empty()) {
            storage.SetSettingsKeys(u);
        }
        const engine::Application& app = container.Resolve<engine::Application>();
        // Measured once, when the adapter is built. A 2048 by 1536 screen at 264 dpi has a
        // diagonal of 2560 pixels, about 9.7 inches, and is a tablet; 1920 by 1080 at 400 dpi is
        // about 5.5 inches and is not.
        const bool tablet = IsTablet(app.Screen().width, app.Screen().height, app.Screen().dpi);
        return std::make_shared<MoPubAdsAdapter>(container.Resolve<sdk::mediation::MediationSdk>(),
                                                 storage.GetSettingsKeys(), tablet, s.storeId);
    });
    c.Bind<InternalAdsServiceModel>().AsSingle().FromMethod([](Container& container) {
        auto model = std::make_shared<InternalAdsServiceModel>();
        // The model gets its own copy, so a remote configuration installed later replaces this one
        // and leaves the settings, with their local perform steps, as they were.
        model->InstallAdsConfig(std::make_shared<AdsConfig>(container.Resolve<AdsSettings>().config));
        // The container owns the adapter. Aliasing an empty shared_ptr gives a pointer that owns
        // nothing, so the model never deletes it; the adapter must live as long as the model uses
        // it.
        model->InstallAdsAdapter(
            std::shared_ptr<IAdsAdapter>(std::shared_ptr<void>(), &container.Resolve<MoPubAdsAdapter>()));
        return model;
    });
    // The analytics service's own hook hands it to the ads model once it is made, wrapped so ads events
    // become analytics events.
    if (withAnalytics) {
        if (auto* hooks = c.TryResolve<fw::analytics::AnalyticsSinkHooks>(); hooks != nullptr) {
            // The hook runs later, when the analytics service is made, and resolves the model only
            // then. It captures the container by reference, so the container must still exist at
            // that point.
            hooks->Add("ads", [&c](fw::analytics::IAnalyticsService& sink) {
                c.Resolve<InternalAdsServiceModel>().InstallAdsAnalytics(
                    std::make_shared<AdsAnalyticsAdapter>(sink));
            });
        }
    }
    c.Bind<IAdsAnalyticsService>().To<AdsAnalyticsService>().AndSelf().AsSingle().FromMethod(
        [](Container& container) {
            return std::make_shared<AdsAnalyticsService>(container.Resolve<InternalAdsServiceModel>());
        });
    c.Bind<AdsTimeTracker>().AsSingle().FromMethod([](Container& container) {
        // The scheduler's clock is monotonic (virtual on the headless backend): cooldowns never follow a
        // change of the wall clock.
        engine::MainThreadScheduler& scheduler = container.Resolve<engine::Player>().Scheduler();
        // The lambda refers to the player's scheduler itself, not to the local name, so it stays
        // valid after the factory returns, for as long as the scheduler lives.
        return std::make_shared<AdsTimeTracker>([&scheduler] { return scheduler.Now(); });
    });
    c.Bind<AdsPerformTracker>().AsSingle().FromMethod([](Container& container) {
        return std::make_shared<AdsPerformTracker>(container.Resolve<engine::Prefs>());
    });
    // Needs no factory: it has no dependencies and starts with both flags false.
    c.Bind<AdsPermissionTracker>().AsSingle();
    c.Bind<IAdsAvailableService>().To<AdsAvailableService>().AndSelf().AsSingle().FromMethod(
        [](Container& container) {
            return std::make_shared<AdsAvailableService>(container.Resolve<InternalAdsServiceModel>(),
                                                         container.Resolve<AdsTimeTracker>(),
                                                         container.Resolve<IConnectivity>());
        });
    c.Bind<IAdsDisplayService>().To<AdsDisplayService>().AndSelf().AsSingle().FromMethod(
        [](Container& container) {
            return std::make_shared<AdsDisplayService>(
                container.Resolve<InternalAdsServiceModel>(), container.Resolve<AdsTimeTracker>(),
                container.Resolve<AdsPerformTracker>(), container.Resolve<AdsPermissionTracker>(),
                container.Resolve<IConnectivity>(), container.Resolve<engine::Player>().Scheduler());
        });
    // Impressions go through the service, so they reach whichever sink the model holds when they happen.
    c.Bind<MoPubAnalytics>().AsSingle().FromMethod([](Container& container) {
        return std::make_shared<MoPubAnalytics>(container.Resolve<MoPubAdsAdapter>(),
                                                container.Resolve<IAdsAnalyticsService>());
    });
    // Decided once, at installation. Without the remote service the model stays on the local
    // configuration it was built with.
    if (c.TryResolve<fw::remote::RemoteConfigService>() != nullptr) {
        // Nothing else asks for this object, so NonLazy is what gets it made.
        c.Bind<engine::di::IInitializable>().To<AdsRemoteConfigAdapter>().AsSingle().NonLazy().FromMethod(
            [](Container& container) {
                return std::make_shared<AdsRemoteConfigAdapter>(
                    container.Resolve<engine::json::ConfigAssets>(),
                    container.Resolve<InternalAdsServiceModel>(), container.Resolve<AdsSettings>().config);
            });
    }
    // The flag is copied into the factory by value. Capturing the installer instead would leave a
    // dangling pointer, because MakeModule's installer is a local that may be gone when the
    // factory runs.
    c.Bind<engine::di::IInitializable>().To<AdsStarter>().AsSingle().NonLazy().FromMethod(
        [withAnalytics = withAnalytics](Container& container) {
            // The display service keeps the sink it finds at its first use, in the starter: the analytics
            // service (and so its hook) comes first.
            if (withAnalytics) {
                // Called for its effect, so the result is dropped. It needs a statement of its
                // own: C++ does not fix the order in which the arguments below are evaluated, so
                // there the display service could be made first.
                container.TryResolve<fw::analytics::IAnalyticsService>();
            }
            return std::make_shared<AdsStarter>(container.Resolve<AdsDisplayService>(),
                                                container.TryResolve<fw::privacy::ConsentState>(),
                                                container.Resolve<MoPubAnalytics>());
        });
}

// Describes the module without installing anything. With analytics off and remote on, for example,
// it comes after "privacy" and "remote".
engine::di::Module MakeModule(bool withAnalytics, bool withRemote) {
    engine::di::Module module;
    module.name = "ads";
    module.after = {"privacy"};
    if (withAnalytics) {
        module.after.push_back("analytics");
    }
    // This flag affects only the order; the installer finds out for itself whether the remote
    // service is present.
    if (withRemote) {
        module.after.push_back("remote");
    }
    // Declared because InstallBindings reads this asset straight away, before any binding is made.
    module.assets = {engine::di::AssetUse::Of<AdsSettings>(kAdsSettingsAsset)};
    // Captures the flag by value, since the function object is kept in the module after MakeModule
    // returns.
    module.installProject = [withAnalytics](Container& c) {
        AdsInstaller installer;
        installer.withAnalytics = withAnalytics;
        c.Install(installer);
    };
    return module;
}

}  // namespace fw::ads
