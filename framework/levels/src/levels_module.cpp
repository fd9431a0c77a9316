/*
 * Describes the levels module: its order after data and profile, its reward asset and its
 * project-wide bindings.
 */
#include <fw/levels/level_config.h>
#include <fw/levels/level_services.h>
#include <fw/levels/levels_module.h>

namespace fw::levels {

engine::di::Module MakeModule() {
    engine::di::Module module;
    module.name = "levels";
    module.after = {"data", "profile"};
    module.assets = {engine::di::AssetUse::Of<LevelReward>(kLevelRewardAsset)};
    module.installProject = [](engine::di::Container& c) {
        c.Install<LevelSystemInstaller>();
        auto& assets = c.Resolve<engine::json::ConfigAssets>();
        // The cast drops const but shares ownership, so changes made through the binding alter the
        // loaded asset itself.
        c.Bind<LevelReward>().FromInstance(
            std::const_pointer_cast<LevelReward>(assets.GetShared<LevelReward>(kLevelRewardAsset)));
    };
    return module;
}

}  // namespace fw::levels
