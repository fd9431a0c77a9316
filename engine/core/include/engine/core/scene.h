#pragma once
// Scenes: the registry of scene recipes, loading (at once or over frames), unloading, survivors, and the
// world-wide services on objects (instantiate, deferred destroy, queries).
//
// Order when a scene activates (LoadScene, or an asynchronous load reaching activation):
//   1. in single mode every loaded scene is unloaded (see below); survivors stay;
//   2. the new Scene is created and made active (single mode, or when no scene was active);
//   3. its recipe runs with the life cycle held: objects and components exist, no Awake has run;
//   4. SceneActivated(scene) is raised: the composition root builds the scene's container here and
//      injects the scene's components, before any of their Awake/Start;
//   5. Awake, then OnEnable, for every active object's components, depth first in hierarchy order;
//   6. SceneLoaded(scene) is raised; Start runs before each component's first update.
// Order when a scene unloads:
//   1. SceneUnloading(scene) is raised (the scene container is torn down here, components still live);
//   2. the scene's cancellation source is cancelled, so tasks bound to LifetimeToken() end;
//   3. OnDisable, then OnDestroy, for its components; the scene is no longer loaded;
//   4. SceneUnloaded(scene) is raised. Memory is released at the end of the frame.
//
// Instantiate runs a recipe with the life cycle held, then the instantiate hooks (the DI layer injects
// the new components there), then Awake/OnEnable of the new objects.
//
// Ownership: the SceneManager belongs to one Player (its world) and owns every scene and, through them,
// every object, and the world's WorldState (the registries of the modules above, outliving every
// object). Objects reach their world through it: GetScene().Manager().GetPlayer(). Scene references
// stay valid until the end of the frame their scene was unloaded in; hold the scene's name or check
// IsLoaded() across frames. Asynchronous operations are shared: the manager keeps one until it is done,
// callers may keep it longer.

#include <engine/core/game_object.h>
#include <engine/core/world_state.h>
#include <engine/signal.h>
#include <engine/tasks/cancellation.h>

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Player;
class SceneManager;

enum class LoadSceneMode : std::uint8_t { Single, Additive };

class Scene;

// Builds a scene's content: creates its objects and components.
using SceneBuilder = std::function<void(Scene& scene)>;
// Builds a hierarchy under `parent` (null: a root of `scene`) and returns its top object.
using Recipe = std::function<GameObject&(Scene& scene, Transform* parent)>;

// One registered scene.
struct SceneDefinition {
    std::string name;
    SceneBuilder build;
    // Opaque to the engine: the composition root stores the scene's installers here and reads them back
    // (std::any_cast) when the scene activates.
    std::any installers;
};

class Scene {
  public:
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return name_; }
    // Unique per scene instance (a scene loaded twice has two handles); never 0.
    std::uint32_t Handle() const { return handle_; }
    bool IsLoaded() const { return loaded_; }
    // The scene that holds objects marked DontDestroyOnLoad.
    bool IsSurvivorScene() const { return definition_ == nullptr; }
    // Null for the survivors' scene.
    const SceneDefinition* Definition() const { return definition_; }
    SceneManager& Manager() const { return *manager_; }

    // A new active object, a root of this scene or a child of `parent` (which must be in this scene).
    template <typename TTransform = Transform>
    GameObject& CreateGameObject(std::string name, Transform* parent = nullptr);

    std::size_t RootCount() const { return roots_.size(); }
    GameObject& Root(std::size_t index) const { return *roots_[index]; }
    std::vector<GameObject*> GetRootGameObjects() const;

    // Depth first over the roots in order, parent before children.
    template <typename T>
    T* FindFirstObjectOfType(bool includeInactive = false) const;
    template <typename T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;

    // Cancelled when the scene unloads: tasks owned by the scene wait on it.
    CancellationToken LifetimeToken() const { return lifetime_.Token(); }

  private:
    friend class SceneManager;
    friend class GameObject;
    friend class Transform;

    Scene(SceneManager& manager, std::string name, const SceneDefinition* definition, std::uint32_t handle);
    GameObject& NewObject(std::string name, Transform* parent, std::unique_ptr<Transform> transform);

    SceneManager* manager_;
    std::string name_;
    const SceneDefinition* definition_;
    std::uint32_t handle_;
    bool loaded_ = true;
    bool unloading_ = false;
    std::vector<std::unique_ptr<GameObject>> roots_;
    CancellationSource lifetime_;
};

// Progress of an asynchronous scene load or unload. Progress goes 0 to 0.9 over the loading frames;
// a load whose activation is held stops at 0.9; activation makes it 1 and done, then Completed fires.
// A failed operation (unknown scene) is done at once with progress 0 and Error() set.
class AsyncOperation {
  public:
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;
    virtual ~AsyncOperation() = default;

    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& SceneName() const { return sceneName_; }

    // True by default. While false a load waits at 0.9 after loading, and so do loads started after it
    // (unloads do not wait).
    bool AllowSceneActivation() const { return allowActivation_; }
    void SetAllowSceneActivation(bool allow) { allowActivation_ = allow; }

    // Raised once, when the operation is done (also when it failed).
    Sink<AsyncOperation&> Completed() { return completed_; }
    // Calls `handler` when done; at once if it already is.
    void OnCompleted(std::function<void(AsyncOperation&)> handler);

  protected:
    explicit AsyncOperation(std::string sceneName) : sceneName_(std::move(sceneName)) {}

  private:
    friend class SceneManager;
    std::string sceneName_;
    std::string error_;
    float progress_ = 0.0f;
    bool done_ = false;
    bool allowActivation_ = true;
    int framesRun_ = 0;
    Signal<AsyncOperation&> completed_;
};

class SceneLoadOperation final : public AsyncOperation {
  public:
    SceneLoadOperation(std::string sceneName, LoadSceneMode mode)
        : AsyncOperation(std::move(sceneName)), mode_(mode) {}
    LoadSceneMode Mode() const { return mode_; }
    // The activated scene, once done (null before, or when it failed).
    Scene* LoadedScene() const { return scene_; }

  private:
    friend class SceneManager;
    LoadSceneMode mode_;
    Scene* scene_ = nullptr;
};

class SceneUnloadOperation final : public AsyncOperation {
  public:
    explicit SceneUnloadOperation(std::string sceneName, std::uint32_t handle)
        : AsyncOperation(std::move(sceneName)), handle_(handle) {}

  private:
    friend class SceneManager;
    std::uint32_t handle_;
};

class SceneManager {
  public:
    using InstantiateHook = std::function<void(GameObject& root)>;

    explicit SceneManager(Player& owner);
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // The world this manager belongs to.
    Player& GetPlayer() const { return *owner_; }
    // Per-world registries of the modules above the core (see world_state.h).
    WorldState& World() { return world_; }

    // ---- registry ----
    // Registering a name twice replaces the earlier definition for later loads (an info line says so).
    void RegisterScene(SceneDefinition definition);
    void RegisterScene(std::string name, SceneBuilder build, std::any installers = {});
    bool IsRegistered(std::string_view name) const;

    // ---- loading ----
    // Loads and activates the scene now. Null, with an error naming the scene, when it is not registered.
    Scene* LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads over the next frames (see AsyncOperation). Never null.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name,
                                                       LoadSceneMode mode = LoadSceneMode::Single);
    // Unloads on the next frame. Unloading a scene that is not loaded fails the operation with an error.
    std::shared_ptr<SceneUnloadOperation> UnloadSceneAsync(std::string_view name);
    std::shared_ptr<SceneUnloadOperation> UnloadSceneAsync(Scene& scene);
    // Frames an asynchronous load spends before it reaches 0.9 (at least 1; 3 by default).
    void SetLoadFrames(int frames) { loadFrames_ = frames < 1 ? 1 : frames; }
    bool HasPendingOperations() const { return !operations_.empty(); }

    // ---- loaded scenes ----
    // Loaded scenes in load order, the survivors' scene excluded.
    std::size_t SceneCount() const { return loaded_.size(); }
    Scene& GetSceneAt(std::size_t index) const { return *loaded_[index]; }
    // First loaded scene with that name, or null.
    Scene* GetSceneByName(std::string_view name) const;
    // Where objects made without a parent go; null when no scene is loaded.
    Scene* GetActiveScene() const { return active_; }
    void SetActiveScene(Scene& scene);
    Scene& SurvivorScene() { return *survivors_; }

    // ---- objects ----
    // Moves the object's root (with its subtree) to the survivors' scene: it outlives single loads.
    void DontDestroyOnLoad(GameObject& object);
    // Runs the recipe under `parent` (or as a root of the active scene, or of the survivors' scene when
    // none is loaded), then the instantiate hooks, then the life cycle. Returns the recipe's object.
    GameObject& Instantiate(const Recipe& recipe, Transform* parent = nullptr);
    GameObject& Instantiate(const Recipe& recipe, Scene& scene);
    // Runs `hook` on the root of every later Instantiate until the returned connection is dropped.
    [[nodiscard]] ScopedConnection AddInstantiateHook(InstantiateHook hook);
    // Marks for destruction at the end of the frame (OnDisable, OnDestroy, then release). Repeated calls
    // do nothing. Destroying a Transform destroys its object.
    void Destroy(GameObject& object);
    void Destroy(Component& component);
    // Destroys now; for editor-like tooling and tests, not for game code in a frame.
    void DestroyImmediate(GameObject& object);

    // Over the loaded scenes in load order, then the survivors.
    template <typename T>
    T* FindFirstObjectOfType(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;

    // ---- events (see the order at the top of this file) ----
    Sink<Scene&> SceneActivated() { return sceneActivated_; }
    Sink<Scene&> SceneLoaded() { return sceneLoaded_; }
    Sink<Scene&> SceneUnloading() { return sceneUnloading_; }
    Sink<Scene&> SceneUnloaded() { return sceneUnloaded_; }

    // Components enabled on active objects right now (those that receive frame calls).
    std::size_t EnabledComponentCount() const { return frameList_.size() - frameHoles_; }

    // ---- frame entry points, called by Player ----
    void StepOperations();
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    void DeliverFocus(bool hasFocus);
    void DeliverPause(bool paused);
    // End-of-frame destroys, then memory of everything destroyed or unloaded is released.
    void FlushDestroyed();
    // Unloads every scene, the survivors last (application exit).
    void UnloadAll();

  private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend class Scene;

    Scene& CreateScene(const SceneDefinition& definition, LoadSceneMode mode);
    void ActivateScene(Scene& scene);
    void UnloadNow(Scene& scene);
    void UnloadLoadedScenes();
    void ActivateLoad(SceneLoadOperation& op);
    void Finish(AsyncOperation& op);

    // Life cycle.
    bool LifecycleHeld() const { return !holds_.empty(); }
    void Hold(GameObject& object);
    void RefreshActive(GameObject& object);  // recomputes activeInHierarchy_ of the subtree
    void AwakenSubtree(GameObject& object);
    void AwakenComponent(Component& component);
    void EnableComponent(Component& component);
    void DisableComponent(Component& component);
    void DisableSubtree(GameObject& object);
    void DestroySubtree(GameObject& object);
    // Disables, runs OnDestroy if it was awoken, marks it destroyed; the caller frees or keeps its storage.
    void RetireComponent(Component& component);
    void DestroyComponentNow(Component& component);
    void DestroyObjectNow(GameObject& object);
    std::unique_ptr<GameObject> Detach(GameObject& object);
    void Reparent(GameObject& object, GameObject* newParent, Scene& target);
    void NotifyParentChanged(GameObject& object);
    void NotifyChildrenChanged(GameObject& object);
    void PushHold();
    // Wakes what the hold collected, or hands it to the enclosing hold unless `independent`.
    void PopHold(bool independent);
    const SceneDefinition* Lookup(std::string_view name) const;
    void Compact();

    template <typename Fn>
    void Invoke(Component& c, LifecycleStep step, Fn&& fn);
    template <typename Fn>
    void Invoke(Component& c, std::string_view step, Fn&& fn);
    // `call`: the Component::k*Call bit components must have (0: every listed component).
    template <typename Fn>
    void ForEachFrameComponent(LifecycleStep step, std::uint8_t call, bool startedOnly, Fn&& fn);

    Player* owner_;
    // First, so it is destroyed last: objects unregister from it while they are torn down.
    WorldState world_;
    std::vector<std::unique_ptr<SceneDefinition>> definitions_;
    std::vector<std::unique_ptr<Scene>> loaded_;
    std::unique_ptr<Scene> survivors_;
    Scene* active_ = nullptr;
    std::uint32_t nextHandle_ = 1;

    std::vector<std::shared_ptr<AsyncOperation>> operations_;
    int loadFrames_ = 3;

    // One entry per scene build or recipe running: objects changed meanwhile, awaiting their life cycle.
    std::vector<std::vector<WeakRef<GameObject>>> holds_;

    std::vector<Component*> frameList_;  // enabled components, in enable order; null = hole
    std::size_t frameHoles_ = 0;
    std::size_t fixedListed_ = 0, updateListed_ = 0, lateListed_ = 0;  // listed components per call
    int iterating_ = 0;
    std::vector<Component*> startQueue_;

    struct PendingDestroy {
        Object* object;
        ObjectId id;
        bool isObject;
    };
    std::vector<PendingDestroy> pendingDestroy_;
    std::vector<std::unique_ptr<GameObject>> freedObjects_;
    std::vector<std::unique_ptr<Component>> freedComponents_;
    std::vector<std::unique_ptr<Scene>> freedScenes_;

    Signal<GameObject&> instantiateHooks_;

    Signal<Scene&> sceneActivated_;
    Signal<Scene&> sceneLoaded_;
    Signal<Scene&> sceneUnloading_;
    Signal<Scene&> sceneUnloaded_;
};

// Shorthands that reach the object's own SceneManager.
inline void Destroy(GameObject& object) {
    object.Scenes().Destroy(object);
}
inline void Destroy(Component& component) {
    component.Scenes().Destroy(component);
}
inline void DontDestroyOnLoad(GameObject& object) {
    object.Scenes().DontDestroyOnLoad(object);
}

// ---- templates ---------------------------------------------------------------------------------

template <typename TTransform>
GameObject& Scene::CreateGameObject(std::string name, Transform* parent) {
    static_assert(std::is_base_of_v<Transform, TTransform>, "CreateGameObject needs a Transform type");
    GameObject*& slot = GameObject::Constructing();
    GameObject* previous = slot;
    slot = nullptr;  // the transform is attached by NewObject
    auto transform = std::make_unique<TTransform>();
    slot = previous;
    return NewObject(std::move(name), parent, std::move(transform));
}

template <typename T>
T* Scene::FindFirstObjectOfType(bool includeInactive) const {
    for (const auto& root : roots_) {
        if (T* t = root->GetComponentInChildren<T>(includeInactive)) {
            return t;
        }
    }
    return nullptr;
}

template <typename T>
void Scene::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
    for (const auto& root : roots_) {
        root->GetComponentsInChildren<T>(out, includeInactive);
    }
}

template <typename T>
T* SceneManager::FindFirstObjectOfType(bool includeInactive) const {
    for (const auto& scene : loaded_) {
        if (T* t = scene->FindFirstObjectOfType<T>(includeInactive)) {
            return t;
        }
    }
    return survivors_->FindFirstObjectOfType<T>(includeInactive);
}

template <typename T>
std::vector<T*> SceneManager::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (const auto& scene : loaded_) {
        scene->FindObjectsOfType<T>(out, includeInactive);
    }
    survivors_->FindObjectsOfType<T>(out, includeInactive);
    return out;
}

}  // namespace engine
