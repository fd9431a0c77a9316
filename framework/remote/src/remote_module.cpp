/*
 * Registers the remote configuration service with the project container and has it started along
 * with the project. The installer binds a web client if none can be resolved, then the service,
 * then a starter whose Initialize calls Start. MakeModule describes this to the host: the module's
 * order, the assets it uses and the installer to run.
 */
#include <fw/remote/remote_module.h>

#include <engine/core/application.h>
#include <engine/core/player.h>
#include <engine/di/container.h>
#include <engine/di/roles.h>

#include <memory>

namespace fw::remote {

namespace {

using engine::di::Container;

class RemoteConfigStarter final : public engine::di::IInitializable {
  public:
    explicit RemoteConfigStarter(RemoteConfigService& service) : service_(service) {}
    void Initialize() override { service_.Start(); }

  private:
    RemoteConfigService& service_;
};

}  // namespace

void RemoteConfigInstaller::InstallBindings(Container& c) {
    // Finds another module's client only if that module was installed earlier, which is why
    // MakeModule sets an order.
    if (c.TryResolve<engine::net::WebClient>() == nullptr) {
        c.Bind<engine::net::WebClient>().AsSingle().FromMethod([](Container& container) {
            engine::Application& app = container.Resolve<engine::Application>();
            // The reachability check holds the application by reference, so the application must
            // outlive the client.
            return std::make_shared<engine::net::WebClient>(
                container.Resolve<engine::Player>().Scheduler(),
                [&app] { return app.InternetReachability() != engine::NetworkReachability::NotReachable; });
        });
    }
    c.Bind<RemoteConfigService>().AsSingle().FromMethod([](Container& container) {
        auto& assets = container.Resolve<engine::json::ConfigAssets>();
        return std::make_shared<RemoteConfigService>(
            assets, container.Resolve<engine::net::WebClient>(),
            container.Resolve<engine::Player>().Scheduler(),
            assets.Get<RemoteConfigSettings>(kRemoteConfigSettingsAsset),
            container.Resolve<engine::Application>().PersistentDataPath(),
            std::vector<std::string>{kGameAdsRemoteAsset, kRateUsRemoteAsset});
    });
    // NonLazy because no other binding here asks for the starter; resolving it also creates the
    // service.
    c.Bind<engine::di::IInitializable>().To<RemoteConfigStarter>().AsSingle().NonLazy().FromMethod(
        [](Container& container) {
            return std::make_shared<RemoteConfigStarter>(container.Resolve<RemoteConfigService>());
        });
}

engine::di::Module MakeModule(bool withPrivacy) {
    engine::di::Module module;
    module.name = "remote";
    if (withPrivacy) {
        module.after = {"privacy"};  // its web client
    }
    // Lists the settings and both records the service overlays; a record added to the installer's
    // list belongs here too.
    module.assets = {engine::di::AssetUse::Of<RemoteConfigSettings>(kRemoteConfigSettingsAsset),
                     engine::di::AssetUse::Of<GameAdsRemoteConfig>(kGameAdsRemoteAsset),
                     engine::di::AssetUse::Of<RateUsRemoteConfig>(kRateUsRemoteAsset)};
    module.installProject = [](Container& c) { c.Install<RemoteConfigInstaller>(); };
    return module;
}

}  // namespace fw::remote
