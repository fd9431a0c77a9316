/*
 * Ties containers to the running player: one project container made on first need, and a child of
 * it for each activated scene. Scene signals create and dispose the scene containers, frame hooks
 * tick them, and the instantiate hook injects newly created objects. InstantiatePrefab chooses
 * another container for that hook through g_explicit, which it must restore afterwards. The other
 * helpers decide which scene receives objects that a container creates or owns.
 */
#include <engine/di/scene_context.h>
#include <engine/log.h>

#include <any>
#include <exception>

namespace engine::di {

namespace {

// While InstantiatePrefab runs, the instantiate hook injects from this container instead of the scene's.
struct ExplicitInstantiate {
    Container* container;
    // Set by OnInstantiated, so that InstantiatePrefabIn knows whether it still has to inject.
    bool injected;
};
// Null when no explicit instantiate is running; otherwise it points at a local of
// InstantiatePrefabIn.
ExplicitInstantiate* g_explicit = nullptr;

}  // namespace

// The list is complete before the first injection, so components added by an injection are not
// visited.
void InjectHierarchy(Container& container, GameObject& root) {
    std::vector<IInjectable*> injectables;
    root.GetComponentsInChildren<IInjectable>(injectables, true);
    for (IInjectable* injectable : injectables) {
        injectable->InjectDependencies(container);
    }
}

GameObject& InstantiatePrefab(Container& container, const Recipe& recipe, Transform* parent) {
    return detail::InstantiatePrefabIn(container, recipe, parent, nullptr);
}

namespace detail {

// A parent decides the place if given, then scene, then TargetScene. Throws if the container has
// no scene manager.
GameObject& InstantiatePrefabIn(Container& container, const Recipe& recipe, Transform* parent, Scene* scene) {
    SceneManager* manager = container.GetSceneManager();
    if (manager == nullptr) {
        throw DiError("container \"" + container.Name() + "\" knows no scenes: cannot instantiate a prefab");
    }
    ExplicitInstantiate frame{&container, false};
    // Calls can nest, when an object being created instantiates another prefab; each puts back the
    // frame of the one around it.
    ExplicitInstantiate* previous = g_explicit;
    g_explicit = &frame;
    GameObject* root = nullptr;
    try {
        root = parent != nullptr
                   ? &manager->Instantiate(recipe, parent)
                   : &manager->Instantiate(
                         recipe, scene != nullptr ? *scene : detail::TargetScene(container, nullptr));
    } catch (...) {
        // Without this, g_explicit would keep pointing at a frame that no longer exists.
        g_explicit = previous;
        throw;
    }
    g_explicit = previous;
    if (!frame.injected) {
        // No ProjectContext hook on this manager: inject now, after the new objects' Awake.
        InjectHierarchy(container, *root);
    }
    return *root;
}

// Prefers the container's own scene, then the active one, then the survivor scene. The type serves
// only the error message and may be null.
Scene& TargetScene(Container& container, const TypeInfo* type) {
    if (Scene* scene = container.GetScene()) {
        return *scene;
    }
    SceneManager* manager = container.GetSceneManager();
    if (manager == nullptr) {
        throw DiError((type != nullptr ? type->Name() + ": " : std::string()) + "container \"" +
                      container.Name() + "\" knows no scenes to create objects in");
    }
    if (Scene* active = manager->GetActiveScene()) {
        return *active;
    }
    return manager->SurvivorScene();
}

Scene& OwnedObjectScene(Container& container, const TypeInfo* type) {
    if (Scene* scene = container.GetScene()) {
        return *scene;
    }
    // A container of no scene (the project's) outlives every scene load: so must what it owns.
    Scene& target = TargetScene(container, type);
    return target.Manager().SurvivorScene();
}

// The deleter asks the object's scene manager to destroy it instead of deleting memory. The weak
// reference makes it do nothing when the object has already gone or is about to go, for example
// with its scene.
std::shared_ptr<void> OwnObject(GameObject& object) {
    WeakRef<GameObject> ref(object);
    return std::shared_ptr<void>(&object, [ref](void*) {
        if (GameObject* alive = ref.Get(); alive != nullptr && !alive->IsDestroyPending()) {
            alive->Scenes().Destroy(*alive);
        }
    });
}

// Reuses a root object of the same name, so pools asking for one name share a group. A root
// waiting for destruction is passed over, as it would take its children with it.
GameObject& PoolGroup(Container& container, const std::string& name) {
    Scene& scene = OwnedObjectScene(container, nullptr);
    for (std::size_t i = 0; i < scene.RootCount(); ++i) {
        if (scene.Root(i).Name() == name && !scene.Root(i).IsDestroyPending()) {
            return scene.Root(i);
        }
    }
    return scene.CreateGameObject(name);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------------------

ProjectContext::ProjectContext(Player& player, InstallerList projectInstallers)
    : player_(&player), projectInstallers_(std::move(projectInstallers)) {
    // The handlers capture this, so the context must stay at its address until Shutdown drops the
    // connections.
    SceneManager& scenes = player.Scenes();
    connections_.push_back(
        scenes.SceneActivated().Connect([this](Scene& scene) { OnSceneActivated(scene); }));
    connections_.push_back(
        scenes.SceneUnloading().Connect([this](Scene& scene) { OnSceneUnloading(scene); }));
    connections_.push_back(player.Stopped().Connect([this] { Shutdown(); }));
    connections_.push_back(scenes.AddInstantiateHook([this](GameObject& root) { OnInstantiated(root); }));
    connections_.push_back(player.AddFrameHook(
        FramePhase::FixedUpdate, [this] { ForEachContainer([](Container& c) { c.FixedTick(); }); }));
    connections_.push_back(player.AddFrameHook(FramePhase::Update,
                                               [this] { ForEachContainer([](Container& c) { c.Tick(); }); }));
    connections_.push_back(player.AddFrameHook(
        FramePhase::LateUpdate, [this] { ForEachContainer([](Container& c) { c.LateTick(); }); }));
    // A scene's container may be disposed by code running in one of its own objects, so
    // DisposeScene parks it in retired_ and it is freed here.
    connections_.push_back(player.AddFrameHook(FramePhase::EndOfFrame, [this] {
        if (!retired_.empty()) {
            retired_.clear();
        }
    }));
}

ProjectContext::~ProjectContext() {
    Shutdown();
}

// Built on the first call. The scene manager is set before the installers run, so they can use it
// and scene containers created later copy it. The null scene marks a container that belongs to no
// scene, which sends its owned objects to the survivor scene.
Container& ProjectContext::Project() {
    if (!project_) {
        project_ = std::make_unique<Container>("project");
        if (player_ != nullptr) {
            project_->SetSceneContext(&player_->Scenes(), nullptr);
        }
        for (const auto& installer : projectInstallers_) {
            if (installer) {
                project_->Install(*installer);
            }
        }
        project_->Build();
    }
    return *project_;
}

// Compares addresses and returns null for a scene without an entry. The entry keeps ownership.
Container* ProjectContext::ForScene(const Scene& scene) const {
    for (const SceneEntry& entry : scenes_) {
        if (entry.scene == &scene) {
            return entry.container.get();
        }
    }
    return nullptr;
}

// The project container goes first, and only once built; scenes follow in order of activation.
template <class Fn>
void ProjectContext::ForEachContainer(Fn&& fn) {
    if (project_ && project_->IsBuilt()) {
        fn(*project_);
    }
    // By index: a tick may load or unload scenes, which adds or removes entries.
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        fn(*scenes_[i].container);
    }
}

// The order matters: install, validate, inject the scene's objects, then Build, so initializers
// meet components that already have their dependencies. Failures are logged and not thrown; a
// scene container that failed keeps its entry, so unloading still disposes it.
void ProjectContext::OnSceneActivated(Scene& scene) {
    if (shutDown_) {
        return;
    }
    Container* project = nullptr;
    try {
        project = &Project();
    } catch (const std::exception& error) {
        log::Error(std::string("project container failed: ") + error.what());
        return;
    }
    scenes_.push_back(SceneEntry{&scene, project->CreateChild(scene.Name()), false});
    // Refers to the container on the heap, not to the entry, so it stays valid when scenes_ grows
    // or shifts.
    Container& container = *scenes_.back().container;
    container.SetSceneContext(&player_->Scenes(), &scene);
    const InstallerList* installers = nullptr;
    if (scene.Definition() != nullptr && scene.Definition()->installers.has_value()) {
        // The pointer form of any_cast gives null for a wrong type instead of throwing.
        installers = std::any_cast<InstallerList>(&scene.Definition()->installers);
        if (installers == nullptr) {
            log::Error(
                "scene \"" + scene.Name() +
                "\": its installers hook holds no engine::di::InstallerList; its container stays empty");
        }
    }
    try {
        if (installers != nullptr) {
            for (const auto& installer : *installers) {
                if (installer) {
                    container.Install(*installer);
                }
            }
        }
        container.Validate();
        for (GameObject* root : scene.GetRootGameObjects()) {
            InjectHierarchy(container, *root);
        }
        // Looked up again because injection may have changed scenes_. Ready is set before Build so
        // that prefabs instantiated by sources or initializers are injected by the hook.
        for (SceneEntry& entry : scenes_) {
            if (entry.container.get() == &container) {
                entry.ready = true;
            }
        }
        container.Build();
    } catch (const std::exception& error) {
        log::Error("scene \"" + scene.Name() + "\": container failed: " + error.what());
    }
}

void ProjectContext::OnSceneUnloading(Scene& scene) {
    if (scene.IsSurvivorScene()) {
        // Application exit: every scene container is gone by now; the project services go last.
        Shutdown();
        return;
    }
    for (std::size_t i = 0; i < scenes_.size(); ++i) {
        if (scenes_[i].scene == &scene) {
            DisposeScene(i);
            return;
        }
    }
}

// The entry goes before Dispose runs, so disposers no longer find this container through ForScene
// and it gets no more ticks.
void ProjectContext::DisposeScene(std::size_t index) {
    std::unique_ptr<Container> container = std::move(scenes_[index].container);
    scenes_.erase(scenes_.begin() + static_cast<std::ptrdiff_t>(index));
    container->Dispose();
    retired_.push_back(std::move(container));
}

void ProjectContext::OnInstantiated(GameObject& root) {
    if (g_explicit != nullptr) {
        // Only the first root reported during an explicit instantiate is injected here, from the
        // container named in the frame.
        if (!g_explicit->injected) {
            g_explicit->injected = true;
            InjectHierarchy(*g_explicit->container, root);
        }
        return;
    }
    Scene& scene = root.GetScene();
    for (const SceneEntry& entry : scenes_) {
        if (entry.scene == &scene) {
            // A scene still being set up injects all of its objects itself.
            if (entry.ready && !entry.container->IsDisposed()) {
                InjectHierarchy(*entry.container, root);
            }
            return;
        }
    }
    // The survivor scene normally has no entry of its own; its objects get their services from the
    // project container.
    if (scene.IsSurvivorScene() && project_ && !project_->IsDisposed()) {
        InjectHierarchy(*project_, root);
    }
}

void ProjectContext::Shutdown() {
    if (shutDown_) {
        return;
    }
    // Set first, so a nested call returns at once and scenes activated from now on get no
    // container.
    shutDown_ = true;
    // Scenes go before the project container whose services they use, the latest first. The
    // disposed project container is kept, so Project() returns it instead of building a new one.
    while (!scenes_.empty()) {
        DisposeScene(scenes_.size() - 1);
    }
    if (project_) {
        project_->Dispose();
    }
    connections_.clear();
    player_ = nullptr;
}

}  // namespace engine::di
