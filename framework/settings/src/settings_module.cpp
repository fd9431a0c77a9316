/*
 * Builds the settings module's descriptor; the install lambda runs when the module is installed,
 * not inside MakeModule.
 */
#include <fw/settings/settings_config.h>
#include <fw/settings/settings_module.h>
#include <fw/settings/settings_services.h>
#include <fw/settings/vibration_controller.h>

namespace fw::settings {

engine::di::Module MakeModule() {
    engine::di::Module module;
    module.name = "settings";
    // RegisterSettingsData resolves data::DataContainer during installation, so it has to be bound
    // by then.
    module.after = {"data"};
    module.assets = {engine::di::AssetUse::Of<SettingsSO>(kSettingsAsset)};
    module.installProject = [](engine::di::Container& c) {
        // Records are loaded while installers run, so every service reads them already loaded.
        RegisterSettingsData(c);
        BindSettingsServices(c);
        c.Install<VibrationInstaller>();
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        // The cast copies nothing: the container binds the very object ConfigAssets returned.
        c.Bind<SettingsSO>().FromInstance(
            std::const_pointer_cast<SettingsSO>(assets.GetShared<SettingsSO>(kSettingsAsset)));
    };
    return module;
}

}  // namespace fw::settings
