#pragma once
// Factories that build objects through the container, so what they make receives its injections.

#include <fw/app/resources.h>

#include <engine/core/game_object.h>
#include <engine/di/container.h>
#include <engine/di/scene_context.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fw::app {

class IPrefabFactory {
  public:
    virtual ~IPrefabFactory() = default;
    // Instantiates the template through the container and returns its top object.
    virtual engine::GameObject& InstantiateTemplate(const engine::Recipe& prefab) = 0;

    // The template's first component of type T (searching its whole hierarchy). Throws when it has none.
    template <class T>
    T& Create(const engine::Recipe& prefab) {
        return ComponentOf<T>(InstantiateTemplate(prefab), "template");
    }

  protected:
    template <class T>
    static T& ComponentOf(engine::GameObject& root, std::string_view what) {
        T* component = root.GetComponentInChildren<T>(true);
        if (component == nullptr) {
            throw std::runtime_error("The " + std::string(what) + " \"" + root.Name() + "\" has no " +
                                     engine::di::TypeName<T>());
        }
        return *component;
    }
};

class IResourceObjectFactory {
  public:
    virtual ~IResourceObjectFactory() = default;
    virtual engine::GameObject& InstantiateResource(std::string_view path) = 0;

    template <class T>
    T& Create(std::string_view path) {
        engine::GameObject& root = InstantiateResource(path);
        T* component = root.GetComponentInChildren<T>(true);
        if (component == nullptr) {
            throw std::runtime_error("The resource \"" + std::string(path) + "\" has no " +
                                     engine::di::TypeName<T>());
        }
        return *component;
    }
};

// Borrows the container it was bound in and the resources (both outlive it).
class ObjectsFactory final : public IPrefabFactory, public IResourceObjectFactory {
  public:
    using Inject = engine::di::Ctor<engine::di::Container&, Resources&>;
    ObjectsFactory(engine::di::Container& container, Resources& resources)
        : container_(&container), resources_(&resources) {}

    using IPrefabFactory::Create;
    using IResourceObjectFactory::Create;

    engine::GameObject& InstantiateTemplate(const engine::Recipe& prefab) override {
        return engine::di::InstantiatePrefab(*container_, prefab);
    }
    engine::GameObject& InstantiateResource(std::string_view path) override {
        return engine::di::InstantiatePrefab(*container_, resources_->Template(path));
    }

  private:
    engine::di::Container* container_;
    Resources* resources_;
};

// Base of factories of plain objects: builds them with their parameterless constructor, then injects
// them through the container it was given.
class DiFactory {
  public:
    virtual ~DiFactory() = default;

    void Inject(engine::di::Container& container) { container_ = &container; }
    using InjectMethods = engine::di::Methods<&DiFactory::Inject>;

    template <class T>
    void Inject(T& object) {
        Container().Inject(object);
    }

  protected:
    template <class T>
    std::unique_ptr<T> CreateInternal() {
        auto object = std::make_unique<T>();
        Container().Inject(*object);
        return object;
    }

  private:
    engine::di::Container& Container() const {
        if (container_ == nullptr) {
            throw std::logic_error("DiFactory used before the container injected it");
        }
        return *container_;
    }
    engine::di::Container* container_ = nullptr;
};

}  // namespace fw::app
