#pragma once
// One subsystem as the composition root sees it: a name, the modules it must come after, the
// configuration assets it reads, and what it installs in the project container and in each scene's.
//
//   engine::di::Module MakeModule() {
//       engine::di::Module module;
//       module.name = "quests";
//       module.after = {"data", "profile"};
//       module.assets = {engine::di::AssetUse::Of<QuestsSettings>("framework/QuestsSettings")};
//       module.installProject = [](engine::di::Container& c) { c.Install<QuestsInstaller>(); };
//       return module;
//   }
//
// The program lists its modules in one place and hands the list to the composition root, which orders
// them by their `after` constraints (the list order breaks ties), loads every declared asset before
// anything is installed, and fails at start naming a missing or circular module. While a module
// installs, resolving a binding of a module it did not declare it comes after is an error, so the
// constraints are checked, not list positions that happen to work.

#include <engine/di/container.h>
#include <engine/json/config_assets.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::di {

// A configuration asset a module reads, with the record type it is read as.
struct AssetUse {
    std::string name;
    void (*load)(engine::json::ConfigAssets& assets, std::string_view name) = nullptr;

    template <engine::json::Record T>
    static AssetUse Of(std::string name) {
        return {std::move(name),
                [](engine::json::ConfigAssets& assets, std::string_view n) { assets.Get<T>(n); }};
    }
};

struct Module {
    std::string name;
    std::vector<std::string> after;
    std::vector<AssetUse> assets;
    // Checks across the module's assets, run after all of them loaded; throws AssetError.
    std::function<void(engine::json::ConfigAssets&)> checkAssets;
    std::function<void(Container&)> installProject;
    // Called for every scene's container with the scene's name.
    std::function<void(Container&, std::string_view sceneName)> installScene;
};

using ModuleList = std::vector<Module>;

// A module list that cannot be ordered: a duplicate name, an `after` naming no module, or a cycle.
class ModuleError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The modules in install order: each after everything it names, otherwise in list order. `provided`
// names modules that exist outside the list (the composition root's own), which may be named in `after`.
std::vector<const Module*> OrderModules(const ModuleList& modules,
                                        const std::vector<std::string>& provided = {});

// Whether `module` may use what `other` binds: `other` is one of its `after` names, directly or through
// them. `provided` modules are usable by everyone.
bool ModuleMayUse(const std::vector<const Module*>& ordered, const Module& module, std::string_view other);

}  // namespace engine::di
