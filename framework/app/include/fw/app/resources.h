#pragma once
// Named resources: object templates (recipes) and loaded configuration assets, looked up by path the way
// installers and factories name them ("MonoEventsBroadcaster", "SpriteAtlasesContainer").
//
// Ownership: bound as an instance in the project-wide container by the composition root, which owns it.
// Assets are shared; templates are copied recipes.

#include <engine/core/scene.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>

namespace fw::app {

class ResourceNotFound : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Resources {
  public:
    void RegisterTemplate(std::string path, engine::Recipe recipe) {
        templates_[std::move(path)] = std::move(recipe);
    }
    bool HasTemplate(std::string_view path) const { return templates_.find(path) != templates_.end(); }
    // Throws ResourceNotFound naming the path.
    const engine::Recipe& Template(std::string_view path) const {
        auto it = templates_.find(path);
        if (it == templates_.end()) {
            throw ResourceNotFound("Resource template not found: \"" + std::string(path) + "\"");
        }
        return it->second;
    }

    template <class T>
    void RegisterAsset(std::string path, std::shared_ptr<T> asset) {
        assets_[std::move(path)] = Asset{std::type_index(typeid(T)), std::move(asset)};
    }
    // Throws ResourceNotFound when missing or of another type.
    template <class T>
    std::shared_ptr<T> Load(std::string_view path) const {
        auto it = assets_.find(path);
        if (it == assets_.end()) {
            throw ResourceNotFound("Resource not found: \"" + std::string(path) + "\"");
        }
        if (it->second.type != std::type_index(typeid(T))) {
            throw ResourceNotFound("Resource \"" + std::string(path) + "\" is not of the requested type");
        }
        return std::static_pointer_cast<T>(it->second.object);
    }

  private:
    struct Asset {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    std::map<std::string, engine::Recipe, std::less<>> templates_;
    std::map<std::string, Asset, std::less<>> assets_;
};

}  // namespace fw::app
