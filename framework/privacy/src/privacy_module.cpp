/*
 * Wires consent, geolocation, install referrer and support mail into the project container and
 * packs the result as an engine module. When the project is installed, InstallPrivacy binds the
 * settings assets first and then runs PrivacyInstaller, whose factories resolve those settings and
 * one another through the container. ConsentStartup then connects the device services to
 * ConsentState and starts the controller's check. Because the bindings are single, the support
 * messenger, the geolocation checker and the device services work with the same ConsentState. The
 * scene hook adds the dialog root to one named scene.
 */
#include <fw/privacy/privacy_module.h>

#include <fw/privacy/consent_state.h>
#include <fw/privacy/gdpr_controller.h>
#include <fw/privacy/gdpr_root.h>
#include <fw/privacy/geolocation.h>
#include <fw/privacy/install_referrer.h>
#include <fw/privacy/support_messenger.h>

#include <sdk/device/advertising_id.h>
#include <sdk/device/native_bridge.h>

#include <engine/core/player.h>
#include <engine/json/config_assets.h>
#include <engine/net/web_client.h>

namespace fw::privacy {

namespace {

using engine::di::Container;

// Starts the consent check once the project is built, and hands consent to the SDK stand-ins.
class ConsentStartup final : public engine::di::IInitializable, public engine::di::IDisposable {
  public:
    using Inject = engine::di::Ctor<GdprController&, ConsentState&, sdk::device::AdvertisingIdService&,
                                    sdk::device::NativeBridge&>;
    ConsentStartup(GdprController& controller, ConsentState& consent,
                   sdk::device::AdvertisingIdService& advertising, sdk::device::NativeBridge& bridge)
        : controller_(controller), consent_(consent), advertising_(advertising), bridge_(bridge) {}
    // Both receivers are registered before the check starts, so a decision reached while
    // StartStateCheck is still running already finds them in place.
    void Initialize() override {
        consent_.AddReceiver(advertising_);
        consent_.AddReceiver(bridge_);
        controller_.StartStateCheck();
    }
    // Mirrors Initialize: each receiver added there is taken out here, so ConsentState keeps no
    // reference to the two services after disposal. A receiver added above needs its removal here.
    void Dispose() override {
        consent_.RemoveReceiver(advertising_);
        consent_.RemoveReceiver(bridge_);
    }

  private:
    GdprController& controller_;
    ConsentState& consent_;
    sdk::device::AdvertisingIdService& advertising_;
    sdk::device::NativeBridge& bridge_;
};

// T must offer kAssetName, the name the asset is looked up by. The cast changes only the pointer's
// constness and copies nothing: the container shares ownership of the object ConfigAssets handed
// out, so a write through the binding would change the asset for its other holders too.
template <class T>
void BindAsset(Container& c, engine::json::ConfigAssets& assets) {
    c.Bind<T>().FromInstance(std::const_pointer_cast<T>(assets.GetShared<T>(T::kAssetName)));
}

}  // namespace

void PrivacyInstaller::InstallBindings(Container& c) {
    // The reachability test is a callback, so the client sees the network state at the time it
    // asks and not the state when it was built. It captures the Application by reference, so the
    // Application has to outlive the client.
    c.Bind<engine::net::WebClient>().AsSingle().FromMethod([](Container& container) {
        engine::Application& app = container.Resolve<engine::Application>();
        return std::make_shared<engine::net::WebClient>(
            container.Resolve<engine::Player>().Scheduler(),
            [&app] { return app.InternetReachability() != engine::NetworkReachability::NotReachable; });
    });
    c.Bind<sdk::device::AdvertisingIdService>().AsSingle().FromMethod([](Container& container) {
        const auto& standIns = container.Resolve<DeviceStandIns>();
        // The three settings are passed by position, so their order here has to follow the field
        // order of AdvertisingIdSettings.
        return std::make_shared<sdk::device::AdvertisingIdService>(
            container.Resolve<engine::Prefs>(), container.Resolve<engine::Player>().Scheduler(),
            sdk::device::AdvertisingIdSettings{standIns.advertisingIdSupported, standIns.limitedAdTracking,
                                               standIns.advertisingIdNeverAnswers});
    });
    c.Bind<sdk::device::NativeBridge>().AsSingle().FromMethod([](Container& container) {
        const auto& standIns = container.Resolve<DeviceStandIns>();
        sdk::device::InstallReferrerSettings referrer;
        referrer.available = standIns.installReferrerAvailable;
        referrer.neverAnswer = standIns.installReferrerNeverAnswers;
        referrer.answerDelaySeconds = standIns.installReferrerDelaySeconds;
        // Details are copied only when the asset gives some; an empty value leaves the default
        // that InstallReferrerSettings came with.
        if (!standIns.installReferrerDetails.empty()) {
            referrer.details = standIns.installReferrerDetails;
        }
        return std::make_shared<sdk::device::NativeBridge>(container.Resolve<engine::Player>().Scheduler(),
                                                           referrer);
    });
    c.Bind<IDataStorage>().AsSingle().FromMethod([](Container& container) {
        return std::make_shared<PlayerPrefsDataStorage>(container.Resolve<engine::Prefs>());
    });
    // The model asks for the IDataStorage interface, so replacing the storage means changing only
    // the binding above.
    c.Bind<GdprModel>().AsSingle().FromMethod(
        [](Container& container) { return std::make_shared<GdprModel>(container.Resolve<IDataStorage>()); });
    c.Bind<WWWTask>().AsSingle().FromMethod([](Container& container) {
        return std::make_shared<WWWTask>(container.Resolve<engine::net::WebClient>(),
                                         container.Resolve<engine::Player>().Scheduler());
    });
    // One object serves both lifecycle interfaces and, through AndSelf, its own type. ConsentState
    // and ConsentStartup resolve GdprController by that type, so they get the very instance the
    // container initializes and disposes.
    c.Bind<engine::di::IInitializable, engine::di::IDisposable>()
        .To<GdprController>()
        .AndSelf()
        .AsSingle()
        .NonLazy()
        .FromMethod([](Container& container) {
            return std::make_shared<GdprController>(container.Resolve<GdprModel>(),
                                                    container.Resolve<WWWTask>(),
                                                    container.Resolve<GdprLinksSettings>());
        });
    c.Bind<ConsentState>().AsSingle().FromMethod([](Container& container) {
        return std::make_shared<ConsentState>(container.Resolve<GdprController>());
    });
    // There is no factory here: the container builds it from the constructor list in Inject. It is
    // NonLazy because no other binding here resolves it, and without it the consent check would
    // not be started from this module.
    c.Bind<engine::di::IInitializable, engine::di::IDisposable>().To<ConsentStartup>().AsSingle().NonLazy();
    c.Bind<GeolocationChecker>().AsSingle().FromMethod([](Container& container) {
        return std::make_shared<GeolocationChecker>(
            container.Resolve<engine::net::WebClient>(), container.Resolve<engine::Application>(),
            container.Resolve<ConsentState>(), container.Resolve<GeolocationSettings>());
    });
    // AndSelf is needed beside IGeoData because the support messenger's factory resolves
    // GeolocationManager by its concrete type.
    c.Bind<IGeoData>().To<GeolocationManager>().AndSelf().AsSingle().FromMethod([](Container& container) {
        return std::make_shared<GeolocationManager>(container.Resolve<GeolocationChecker>());
    });
    // The timeout is read from DeviceStandIns once, when the bridge is built; a later change to
    // the settings does not reach it.
    c.Bind<InstallReffererBridge>().AsSingle().FromMethod([](Container& container) {
        return std::make_shared<InstallReffererBridge>(
            container.Resolve<sdk::device::NativeBridge>(), container.Resolve<engine::Player>().Scheduler(),
            container.Resolve<DeviceStandIns>().installReferrerTimeoutSeconds);
    });
    // Android's messenger everywhere but on iOS: it is the one the game's composition names.
    c.Bind<engine::di::IInitializable>().To<SupportMessenger>().AndSelf().AsSingle().NonLazy().FromMethod(
        [](Container& container) -> std::shared_ptr<SupportMessenger> {
            auto& geo = container.Resolve<GeolocationManager>();
            auto& settings = container.Resolve<SupportSettings>();
            auto& advertising = container.Resolve<sdk::device::AdvertisingIdService>();
            auto& app = container.Resolve<engine::Application>();
            auto& consent = container.Resolve<ConsentState>();
            // The branches return pointers to different classes, which is why the lambda spells
            // out its return type: both convert to shared_ptr<SupportMessenger>. The choice is
            // made once, when the messenger is built.
            if (app.Platform() == engine::RuntimePlatform::IPhone) {
                return std::make_shared<IosSupportMessenger>(geo, settings, advertising, app, consent);
            }
            return std::make_shared<AndroidSupportMessenger>(geo, settings, advertising, app, consent);
        });
}

// ConfigAssets must already be resolvable in the container. The assets are bound before the
// installer runs, so its factories find their settings whenever the container calls them.
void InstallPrivacy(Container& c) {
    auto& assets = c.Resolve<engine::json::ConfigAssets>();
    BindAsset<GdprLinksSettings>(c, assets);
    BindAsset<OfflineCountryLimitations>(c, assets);
    BindAsset<GeolocationSettings>(c, assets);
    BindAsset<SupportSettings>(c, assets);
    BindAsset<DeviceStandIns>(c, assets);
    c.Install<PrivacyInstaller>();
}

engine::di::Module MakeModule(std::string dialogScene) {
    engine::di::Module module;
    module.name = "privacy";
    // Names the same five asset types that InstallPrivacy binds; a new settings type has to be
    // added in both places.
    module.assets = {
        engine::di::AssetUse::Of<GdprLinksSettings>(std::string(GdprLinksSettings::kAssetName)),
        engine::di::AssetUse::Of<OfflineCountryLimitations>(
            std::string(OfflineCountryLimitations::kAssetName)),
        engine::di::AssetUse::Of<GeolocationSettings>(std::string(GeolocationSettings::kAssetName)),
        engine::di::AssetUse::Of<SupportSettings>(std::string(SupportSettings::kAssetName)),
        engine::di::AssetUse::Of<DeviceStandIns>(std::string(DeviceStandIns::kAssetName)),
    };
    module.installProject = [](Container& c) { InstallPrivacy(c); };
    // With an empty scene name the hook stays unset and no scene gets a dialog root. Otherwise the
    // lambda keeps its own copy of the name, since it runs long after this function has returned.
    if (!dialogScene.empty()) {
        // Made while the scene's container is being built, so the scene's injection reaches it.
        module.installScene = [dialogScene](Container& c, std::string_view scene) {
            // Scenes with another name are passed over, and so is a container that has no scene
            // attached.
            if (scene == dialogScene && c.GetScene() != nullptr) {
                AddGdprRoot(*c.GetScene());
            }
        };
    }
    return module;
}

}  // namespace fw::privacy
