/*
 * Describes the screens module to the dependency container: its name, the modules it follows, the
 * asset it needs and two install steps. The project step binds the version settings, optional
 * instant ads and the settings controller. The scene step acts only for the scene named in
 * MakeModule. Both lambdas capture by value, so they stay valid after MakeModule returns.
 */
#include <fw/screens/app_update.h>
#include <fw/screens/end_windows.h>
#include <fw/screens/settings_window.h>

#include <engine/json/config_assets.h>
#include <fw/screens/screens_module.h>

namespace fw::screens {

engine::di::Module MakeModule(std::string scene, bool bindInstantAds, bool uiLayer,
                              UiSceneOptions uiOptions) {
    engine::di::Module module;
    module.name = "screens";
    module.after = {"data", "settings", "profile", "levels", "privacy", "analytics"};
    module.assets = {engine::di::AssetUse::Of<AppVersionComparerSettings>(kAppVersionComparerSettingsAsset)};
    module.installProject = [bindInstantAds](engine::di::Container& c) {
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        // The cast removes const without copying, so the container and the shared asset refer to
        // one object.
        c.Bind<AppVersionComparerSettings>().FromInstance(std::const_pointer_cast<AppVersionComparerSettings>(
            assets.GetShared<AppVersionComparerSettings>(kAppVersionComparerSettingsAsset)));
        if (bindInstantAds) {
            c.Bind<IRewardedAds>().To<InstantRewardedAds>().AsSingle();
        }
        // Made with the project, so the saved switches reach the services before anything plays.
        c.Bind<engine::di::IInitializable>().To<SettingsController>().AndSelf().AsSingle().NonLazy();
    };
    module.installScene = [scene, uiLayer, uiOptions](engine::di::Container& c, std::string_view name) {
        if (name != scene) {
            return;
        }
        c.Bind<VictoryWindowModel>().AsSingle();
        c.Bind<RestartWindowModel>().AsSingle();
        if (uiLayer) {
            // The captured options are const inside the lambda, so the default window is filled in
            // on a copy and a window chosen by the caller is kept.
            UiSceneOptions options = uiOptions;
            if (!options.settingsWindow.has_value()) {
                options.settingsWindow = ui::WindowType::Of<SettingsMenuController>();
            }
            UiSceneInstaller(options).InstallBindings(c);
        }
        // After the stacked-window system: the settings views join its templates.
        InstallSettingsWindow(c);
    };
    return module;
}

}  // namespace fw::screens
