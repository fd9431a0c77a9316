#pragma once
// The container meets the scenes.
//
// ProjectContext is the composition root's glue. It builds the project-wide container from the project
// installers before the first scene's container, then for every scene that activates:
//   1. makes the scene's child container and runs the installers stored in the scene's definition
//      (SceneDefinition::installers holds an InstallerList);
//   2. injects every injectable component of the scene, inactive objects included, before their Awake;
//   3. builds the container: non-lazy services, then Initialize.
// Each frame the tick roles of the project container and then of each scene container (in activation order)
// run from the Player's FixedUpdate, Update and LateUpdate hooks. When a scene unloads its container is
// disposed while the scene's objects still live; the project container goes when the survivors' scene
// unloads at shutdown. Recipes instantiated while a ProjectContext lives are injected by the container of the
// scene they land in (InstantiatePrefab picks the container explicitly).
//
// Injectable components derive from Injectable<Self> (beside engine::Component) and declare InjectMethods
// and/or InjectFields as any class does.
//
// Scene sources, for Bind<T>().From(...):
//   ComponentInHierarchy()              the first T in the container's scene (or all loaded scenes for the
//                                       project container), inactive objects included; not owned
//   NewComponentOnNewGameObject(name)   a new object holding a new T, injected before its Awake; the
//                                       object is destroyed when the container is torn down
//   ComponentInNewPrefab(recipe)        the recipe instantiated and injected; the T found in it; the object
//                                       is destroyed at teardown. With pools: UnderTransformGroup(name)
// The objects these two make (and pool groups) live in the container's scene; those of the project
// container live in the survivors' scene, since it outlasts every scene load.
//
// Ownership: the ProjectContext owns every container it makes. It may be destroyed before the Player (it
// then tears its containers down and removes its hooks) or after it (the Player's shutdown has done that
// already). Disposed scene containers are freed at the end of the frame, since a tick may be running in one.
// Pool items made from a recipe are expected to carry T on the recipe's top object. Main thread only.

#include <engine/core/game_object.h>
#include <engine/core/player.h>
#include <engine/core/scene.h>
#include <engine/di/container.h>
#include <engine/di/factory.h>
#include <engine/di/installer.h>

#include <memory>
#include <string>
#include <vector>

namespace engine::di {

// What a scene definition's installers hook holds: the scene's installers, run in order.
using InstallerList = std::vector<std::shared_ptr<Installer>>;

class IInjectable {
  public:
    virtual void InjectDependencies(Container& container) = 0;

  protected:
    ~IInjectable() = default;
};

// Mix-in for a component class Self: injection uses Self's declarations. A subclass with declarations of
// its own derives from Injectable<Subclass> too, or overrides InjectDependencies with
// container.Inject(*this).
template <class Self>
class Injectable : public IInjectable {
  public:
    void InjectDependencies(Container& container) override { container.Inject(static_cast<Self&>(*this)); }

  protected:
    ~Injectable() = default;
};

// Injects every injectable component under `root` (root included, inactive objects too), depth first.
void InjectHierarchy(Container& container, GameObject& root);

// Runs the recipe under `parent` (null: a root of the container's scene, or of the active scene) and injects
// the new components from `container` before their Awake. Throws DiError when the container knows no scenes.
GameObject& InstantiatePrefab(Container& container, const Recipe& recipe, Transform* parent = nullptr);

namespace detail {
Scene& TargetScene(Container& container, const TypeInfo* type);
// Where objects a container owns are made: its scene, or the survivors' scene for the project container.
Scene& OwnedObjectScene(Container& container, const TypeInfo* type);
// InstantiatePrefab into `scene` (null: as InstantiatePrefab chooses) when there is no parent.
GameObject& InstantiatePrefabIn(Container& container, const Recipe& recipe, Transform* parent, Scene* scene);
// Keeps a made object alive for its container and destroys it (deferred) when the container lets go.
std::shared_ptr<void> OwnObject(GameObject& object);
GameObject& PoolGroup(Container& container, const std::string& name);
}  // namespace detail

struct ComponentInHierarchy {
    static constexpr const char* kName = "component in hierarchy";

    template <class T>
    std::function<detail::Produced(Container&)> Make() const {
        return [](Container& c) -> detail::Produced {
            T* found = nullptr;
            if (Scene* scene = c.GetScene()) {
                found = scene->FindFirstObjectOfType<T>(true);
            } else if (SceneManager* manager = c.GetSceneManager()) {
                found = manager->FindFirstObjectOfType<T>(true);
            }
            return detail::Produced{found, nullptr};
        };
    }
};

struct NewComponentOnNewGameObject {
    static constexpr const char* kName = "new component on new object";
    explicit NewComponentOnNewGameObject(std::string objectName = {}) : name(std::move(objectName)) {}
    std::string name;

    template <class T>
    std::function<detail::Produced(Container&)> Make() const {
        return [name = name](Container& c) -> detail::Produced {
            Scene& scene = detail::OwnedObjectScene(c, TypeOf<T>());
            GameObject& object = scene.CreateGameObject(name.empty() ? TypeName<T>() : name);
            // Inactive until injected, so Awake already sees the dependencies.
            object.SetActive(false);
            T& component = object.AddComponent<T>();
            std::shared_ptr<void> owner = detail::OwnObject(object);
            detail::InjectMembers(c, component);
            object.SetActive(true);
            return detail::Produced{&component, std::move(owner)};
        };
    }
};

struct ComponentInNewPrefab {
    static constexpr const char* kName = "component in new prefab";
    explicit ComponentInNewPrefab(Recipe prefab) : recipe(std::move(prefab)) {}
    // Pools only: items wait under a root object of this name in the container's scene.
    ComponentInNewPrefab& UnderTransformGroup(std::string name) {
        group = std::move(name);
        return *this;
    }
    Recipe recipe;
    std::string group;

    template <class T>
    std::function<detail::Produced(Container&)> Make() const {
        return [recipe = recipe](Container& c) -> detail::Produced {
            GameObject& root =
                detail::InstantiatePrefabIn(c, recipe, nullptr, &detail::OwnedObjectScene(c, TypeOf<T>()));
            T* component = root.GetComponentInChildren<T>(true);
            if (component == nullptr) {
                c.GetSceneManager()->DestroyImmediate(root);
                return {};
            }
            return detail::Produced{component, detail::OwnObject(root)};
        };
    }

    // For BindMemoryPool<P>().From(...): items wait inactive under the group object (default "<T> pool", a
    // root of the container's scene, shared by pools naming the same group), are shown on spawn and go
    // back under the group, hidden, on despawn.
    template <class P>
    void ConfigurePool(PoolBinder<P>& binder) const {
        using T = typename PoolBinder<P>::T;
        auto holder = std::make_shared<WeakRef<GameObject>>();
        std::string groupName = group.empty() ? TypeName<T>() + " pool" : group;
        binder.FromMaker(
            [recipe = recipe, groupName, holder](Container& c) -> detail::Produced {
                GameObject& groupObject = detail::PoolGroup(c, groupName);
                *holder = groupObject;
                GameObject& root = InstantiatePrefab(c, recipe, &groupObject.transform());
                root.SetActive(false);
                T* component = root.GetComponentInChildren<T>(true);
                if (component == nullptr) {
                    c.GetSceneManager()->DestroyImmediate(root);
                    return {};
                }
                return detail::Produced{component, detail::OwnObject(root)};
            },
            {nullptr, [](T& item) { item.gameObject().SetActive(true); },
             [holder](T& item) {
                 GameObject& object = item.gameObject();
                 object.SetActive(false);
                 GameObject* groupObject = holder->Get();
                 if (groupObject != nullptr && object.transform().Parent() != &groupObject->transform()) {
                     object.transform().SetParent(&groupObject->transform(), false);
                 }
             }});
    }

    // For BindFactory<F>().From(...): each Create instantiates the recipe.
    template <class F>
    void ConfigureFactory(FactoryBinder<F>& binder) const {
        using T = typename FactoryBinder<F>::T;
        binder.FromCreator([recipe = recipe](Container& c) -> T* {
            GameObject& root = InstantiatePrefab(c, recipe);
            return root.GetComponentInChildren<T>(true);
        });
    }
};

class ProjectContext {
  public:
    // Subscribes to the Player's scenes and frame. The project container is built at the first scene
    // activation (or the first Project() call).
    ProjectContext(Player& player, InstallerList projectInstallers);
    ~ProjectContext();
    ProjectContext(const ProjectContext&) = delete;
    ProjectContext& operator=(const ProjectContext&) = delete;

    // The project-wide container, built on first use.
    Container& Project();
    // The container of a loaded scene, or null.
    Container* ForScene(const Scene& scene) const;
    // Scene containers first (latest first), then the project container. Runs once; the destructor and the
    // Player's shutdown call it.
    void Shutdown();

  private:
    struct SceneEntry {
        const Scene* scene;
        std::unique_ptr<Container> container;
        bool ready;  // installed and its objects injected
    };

    void OnSceneActivated(Scene& scene);
    void OnSceneUnloading(Scene& scene);
    void OnInstantiated(GameObject& root);
    void DisposeScene(std::size_t index);
    template <class Fn>
    void ForEachContainer(Fn&& fn);

    Player* player_;
    InstallerList projectInstallers_;
    std::unique_ptr<Container> project_;
    bool projectBuilding_ = false;
    bool shutDown_ = false;
    std::vector<SceneEntry> scenes_;
    // Disposed scene containers wait here until the frame ends: a tick may be running inside one.
    std::vector<std::unique_ptr<Container>> retired_;
    // Scene events, the instantiate hook and the frame hooks.
    std::vector<ScopedConnection> connections_;
};

}  // namespace engine::di
