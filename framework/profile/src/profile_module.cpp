/*
 * Describes the profile module, placed after "data" because its installer resolves the
 * DataContainer as soon as it runs.
 */
#include <fw/profile/profile_module.h>
#include <fw/profile/user_profile_model.h>

namespace fw::profile {

engine::di::Module MakeModule() {
    engine::di::Module module;
    module.name = "profile";
    module.after = {"data"};
    module.installProject = [](engine::di::Container& c) { c.Install<UserProfileInstaller>(); };
    return module;
}

}  // namespace fw::profile
