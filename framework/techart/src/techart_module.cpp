/*
 * Describes the techart module: it declares the eye movement settings asset and, when the project
 * is installed, binds that asset in the container.
 */
#include <fw/techart/eyes.h>
#include <fw/techart/techart_module.h>

#include <engine/json/config_assets.h>

#include <memory>
#include <string>

namespace fw::techart {

engine::di::Module MakeModule() {
    engine::di::Module module;
    module.name = "techart";
    module.assets = {
        engine::di::AssetUse::Of<EyesMovementSettings>(std::string(EyesMovementSettings::kAssetName))};
    module.installProject = [](engine::di::Container& c) {
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        // The cast drops const without copying, so the binding refers to the same object that
        // ConfigAssets handed out.
        c.Bind<EyesMovementSettings>().FromInstance(std::const_pointer_cast<EyesMovementSettings>(
            assets.GetShared<EyesMovementSettings>(EyesMovementSettings::kAssetName)));
    };
    return module;
}

}  // namespace fw::techart
