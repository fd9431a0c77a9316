#include <fw/screens/end_windows.h>
#include <fw/screens/screens_module.h>

namespace fw::screens {

engine::di::Module MakeModule(std::string scene, bool bindInstantAds) {
    engine::di::Module module;
    module.name = "screens";
    module.after = {"data", "profile", "levels", "analytics"};
    module.installProject = [bindInstantAds](engine::di::Container& c) {
        if (bindInstantAds) {
            c.Bind<IRewardedAds>().To<InstantRewardedAds>().AsSingle();
        }
    };
    module.installScene = [scene](engine::di::Container& c, std::string_view name) {
        if (name != scene) {
            return;
        }
        c.Bind<VictoryWindowModel>().AsSingle();
        c.Bind<RestartWindowModel>().AsSingle();
    };
    return module;
}

}  // namespace fw::screens
