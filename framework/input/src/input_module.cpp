/*
 * Describes the "input" module: it declares two settings assets and, at project install, fetches
 * them and hands them to the installers for touch input and movement.
 */
#include <fw/input/movement.h>
#include <fw/input/player_input_settings.h>

#include <engine/json/config_assets.h>

#include <memory>

namespace fw::input {

engine::di::Module MakeModule() {
    engine::di::Module module;
    module.name = "input";
    module.assets = {
        engine::di::AssetUse::Of<PlayerInputSettings>(std::string(PlayerInputSettings::kAssetName)),
        engine::di::AssetUse::Of<MovementSettings>(std::string(MovementSettings::kAssetName))};
    module.installProject = [](engine::di::Container& c) {
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        // Dropping const only suits the installer's parameter; the settings still belong to the
        // asset service too, so nothing should write to them.
        PlayerInputInstaller input(std::const_pointer_cast<PlayerInputSettings>(
            assets.GetShared<PlayerInputSettings>(PlayerInputSettings::kAssetName)));
        PlayerMovementInstaller movement(std::const_pointer_cast<MovementSettings>(
            assets.GetShared<MovementSettings>(MovementSettings::kAssetName)));
        c.Install(input);
        c.Install(movement);
    };
    return module;
}

}  // namespace fw::input
