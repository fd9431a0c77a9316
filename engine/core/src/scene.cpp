/*
 * Owns the scenes and their object trees and takes components through awake, enable, start,
 * per-frame calls, disable and destroy. A scene is built under a hold that collects new active
 * objects, so they wake together once the build and the activation handlers are done. Enabled
 * components are listed by raw pointer and know their own slot, so leaving a list is a single
 * write of null. Destruction has two stages: callbacks run and ids are released first while
 * ownership is parked in the freed lists, then FlushDestroyed frees the memory.
 */
#include <engine/core/scene.h>
#include <engine/log.h>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "guarded.h"

namespace engine {

namespace {

using detail::Guarded;

// Appends rather than `"'" + name + "'"`, which trips a false -Wrestrict in GCC 12 at -O2.
std::string Quoted(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out.push_back('\'');
    out.append(name);
    out.push_back('\'');
    return out;
}

// Out of line and cold, so the per-component call stays a bare virtual call in a small frame: the step's
// name and the message are only made when something was thrown. Called from a catch handler, it
// rethrows the exception being handled to read it.
[[gnu::cold, gnu::noinline]] void ReportLifecycleFailure(const Component& c, std::string_view step) {
    try {
        throw;
    } catch (const std::exception& e) {
        log::Error("Exception in " + c.TypeName() + "." + std::string(step) + " on " +
                   Quoted(c.gameObject().Name()) + ": " + e.what());
    } catch (...) {
        log::Error("Unknown exception in " + c.TypeName() + "." + std::string(step) + " on " +
                   Quoted(c.gameObject().Name()));
    }
}

[[gnu::cold, gnu::noinline]] void ReportLifecycleFailure(const Component& c, LifecycleStep step) {
    ReportLifecycleFailure(c, ToString(step));
}

}  // namespace

// Catches whatever the callback throws, so one failing component does not keep its siblings from
// being called. Callers set their state flags before invoking Awake, OnEnable or Start, so a
// callback that throws counts as delivered and is not retried.
template <typename Fn>
void SceneManager::Invoke(Component& c, std::string_view step, Fn&& fn) {
    try {
        fn(c);
    } catch (...) {
        ReportLifecycleFailure(c, step);
    }
}

template <typename Fn>
void SceneManager::Invoke(Component& c, LifecycleStep step, Fn&& fn) {
    try {
        fn(c);
    } catch (...) {
        ReportLifecycleFailure(c, step);
    }
}

// ---- Scene -------------------------------------------------------------------------------------

Scene::Scene(SceneManager& manager, std::string name, const SceneDefinition* definition, std::uint32_t handle)
    : manager_(&manager), name_(std::move(name)), definition_(definition), handle_(handle) {}

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (const auto& root : roots_) {
        out.push_back(root.get());
    }
    return out;
}

GameObject& Scene::NewObject(std::string name, Transform* parent, std::unique_ptr<Transform> transform) {
    // The parent decides the scene: a child joins its parent's scene even when NewObject was
    // called on another one.
    Scene& target = parent != nullptr ? parent->GetScene() : *this;
    std::unique_ptr<GameObject> object(new GameObject(target, std::move(name)));
    GameObject& ref = *object;
    ref.InstallTransform(std::move(transform));
    GameObject* parentObject = parent != nullptr ? &parent->gameObject() : nullptr;
    if (parentObject != nullptr) {
        ref.parent_ = parentObject;
        parentObject->children_.push_back(std::move(object));
        // A child made under an inactive parent starts inactive, so nothing below wakes it;
        // RefreshActive does so once the parent is activated.
        ref.activeInHierarchy_ = parentObject->activeInHierarchy_;
    } else {
        target.roots_.push_back(std::move(object));
        ref.activeInHierarchy_ = true;
    }
    if (!target.loaded_) {
        log::Error("Object " + Quoted(ref.Name()) + " was created in scene " + Quoted(target.name_) +
                   ", which is unloaded; it will never run");
        ref.activeInHierarchy_ = false;
    }
    SceneManager& manager = *target.manager_;
    // The object is already linked to its parent and scene here, so an Awake can rely on both.
    // Under a hold it is only noted and wakes when the hold ends.
    if (ref.activeInHierarchy_) {
        if (manager.LifecycleHeld()) {
            manager.Hold(ref);
        } else {
            manager.AwakenSubtree(ref);
        }
    }
    if (parentObject != nullptr) {
        manager.NotifyChildrenChanged(*parentObject);
    }
    return ref;
}

// ---- AsyncOperation ----------------------------------------------------------------------------

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> handler) {
    if (done_) {
        handler(*this);
    } else {
        // Raised once; the handler lives as long as the operation, which its starter owns.
        completed_.GetSink().ConnectExplicit(std::move(handler));
    }
}

// ---- SceneManager: registry and loading --------------------------------------------------------

SceneManager::SceneManager(Player& owner) : owner_(&owner), world_(*this) {
    // In the body: nextHandle_ is declared after survivors_, so an initialiser would read it unset.
    survivors_.reset(new Scene(*this, "DontDestroyOnLoad", nullptr, nextHandle_++));
    frameList_.reserve(1024);
    startQueue_.reserve(256);
    pendingDestroy_.reserve(64);
}

SceneManager::~SceneManager() {
    UnloadAll();
    FlushDestroyed();
}

void SceneManager::RegisterScene(SceneDefinition definition) {
    if (definition.name.empty()) {
        throw std::invalid_argument("A scene needs a name to be registered");
    }
    // Checked at registration because ActivateScene calls build without testing it.
    if (!definition.build) {
        throw std::invalid_argument("Scene " + Quoted(definition.name) + " has no build function");
    }
    if (IsRegistered(definition.name)) {
        log::Info("Scene " + Quoted(definition.name) +
                  " registered again; later loads use the new definition");
    }
    // Older definitions stay alive: scenes loaded from them still point at them.
    definitions_.push_back(std::make_unique<SceneDefinition>(std::move(definition)));
}

void SceneManager::RegisterScene(std::string name, SceneBuilder build, std::any installers) {
    RegisterScene(SceneDefinition{std::move(name), std::move(build), std::move(installers)});
}

const SceneDefinition* SceneManager::Lookup(std::string_view name) const {
    // Searches from the newest entry back, so the latest registration of a name wins over older
    // ones kept for scenes already loaded.
    for (auto it = definitions_.rbegin(); it != definitions_.rend(); ++it) {
        if ((*it)->name == name) {
            return it->get();
        }
    }
    return nullptr;
}

bool SceneManager::IsRegistered(std::string_view name) const {
    return Lookup(name) != nullptr;
}

Scene* SceneManager::GetSceneByName(std::string_view name) const {
    // With the same scene loaded twice, the one loaded first is found. The survivors' scene is not
    // in loaded_, so this never returns it.
    for (const auto& scene : loaded_) {
        if (scene->name_ == name) {
            return scene.get();
        }
    }
    return nullptr;
}

void SceneManager::SetActiveScene(Scene& scene) {
    if (!scene.loaded_ || scene.IsSurvivorScene()) {
        log::Error("Scene " + Quoted(scene.name_) + " cannot be made active: it is not a loaded scene");
        return;
    }
    active_ = &scene;
}

Scene* SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    const SceneDefinition* definition = Lookup(name);
    // Checked before anything is unloaded: a single load of an unknown name leaves the current
    // scenes as they are.
    if (definition == nullptr) {
        log::Error("Scene " + Quoted(name) + " cannot be loaded: no scene of that name is registered");
        return nullptr;
    }
    if (mode == LoadSceneMode::Single) {
        UnloadLoadedScenes();
    }
    Scene& scene = CreateScene(*definition, mode);
    ActivateScene(scene);
    // A handler or an Awake may have unloaded the scene during its own activation. The reference
    // can still be read then, as UnloadNow parks the scene in freedScenes_ until the next flush.
    return scene.loaded_ ? &scene : nullptr;
}

Scene& SceneManager::CreateScene(const SceneDefinition& definition, LoadSceneMode mode) {
    loaded_.push_back(std::unique_ptr<Scene>(new Scene(*this, definition.name, &definition, nextHandle_++)));
    Scene& scene = *loaded_.back();
    // The scene becomes active before its build function runs, so an Instantiate without a parent
    // inside a single load lands in the new scene. An additive load takes the role only when no
    // scene has it.
    if (mode == LoadSceneMode::Single || active_ == nullptr) {
        active_ = &scene;
    }
    return scene;
}

void SceneManager::ActivateScene(Scene& scene) {
    // Objects the build creates are collected instead of woken, which lets SceneActivated handlers
    // work on the finished tree before the first Awake.
    PushHold();
    Guarded("Building scene " + Quoted(scene.name_), [&] { scene.definition_->build(scene); });
    Guarded("SceneActivated handler of scene " + Quoted(scene.name_), [&] { sceneActivated_.Raise(scene); });
    // A scene is whole once activated: it wakes now even when loaded from inside another hold (a splash
    // scene's flow loading the next scene while its own container is built).
    PopHold(true);
    if (scene.loaded_) {
        Guarded("SceneLoaded handler of scene " + Quoted(scene.name_), [&] { sceneLoaded_.Raise(scene); });
    }
}

void SceneManager::UnloadLoadedScenes() {
    // A snapshot: handlers run meanwhile may load or unload scenes themselves.
    std::vector<Scene*> scenes;
    scenes.reserve(loaded_.size());
    // Newest scene first, the reverse of loading order. A scene that a handler unloads in the
    // meantime is skipped by the check in UnloadNow.
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
        scenes.push_back(it->get());
    }
    for (Scene* scene : scenes) {
        UnloadNow(*scene);
    }
}

void SceneManager::UnloadNow(Scene& scene) {
    if (!scene.loaded_ || scene.unloading_) {
        return;  // an OnDestroy or handler asked again while this unload runs
    }
    scene.unloading_ = true;
    Guarded("SceneUnloading handler of scene " + Quoted(scene.name_), [&] { sceneUnloading_.Raise(scene); });
    scene.lifetime_.Cancel();
    // Two passes, so the whole scene has had OnDisable before its first OnDestroy. Both go by
    // index and read the size each time because callbacks may add roots; loaded_ is still true, so
    // a root made in an OnDestroy is destroyed by the same loop.
    for (std::size_t i = 0; i < scene.roots_.size(); ++i) {
        DisableSubtree(*scene.roots_[i]);
    }
    for (std::size_t i = 0; i < scene.roots_.size(); ++i) {
        DestroySubtree(*scene.roots_[i]);
    }
    scene.loaded_ = false;
    if (scene.IsSurvivorScene()) {
        // The survivors' scene itself stays; its objects go.
        for (auto& root : scene.roots_) {
            freedObjects_.push_back(std::move(root));
        }
        scene.roots_.clear();
        scene.loaded_ = true;
        scene.unloading_ = false;
        return;
    }
    auto it = std::find_if(loaded_.begin(), loaded_.end(), [&](const auto& s) { return s.get() == &scene; });
    if (it != loaded_.end()) {
        // Parked instead of freed: the SceneUnloaded handlers below, and callers further up the
        // stack, still hold references to this scene and its objects.
        freedScenes_.push_back(std::move(*it));
        loaded_.erase(it);
    }
    if (active_ == &scene) {
        // The oldest scene still loaded takes over, or none when this was the last.
        active_ = loaded_.empty() ? nullptr : loaded_.front().get();
    }
    Guarded("SceneUnloaded handler of scene " + Quoted(scene.name_), [&] { sceneUnloaded_.Raise(scene); });
}

void SceneManager::UnloadAll() {
    UnloadLoadedScenes();
    // Survivors go after the ordinary scenes, so their objects are still there while those scenes
    // run OnDestroy.
    UnloadNow(*survivors_);
    for (auto& op : operations_) {
        if (!op->done_) {
            // Waiting operations are finished with an error instead of just dropped, so whoever
            // waits on their completion hears about it.
            op->error_ = "Scene operation for " + Quoted(op->sceneName_) + " was abandoned at shutdown";
            Finish(*op);
        }
    }
    operations_.clear();
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    auto op = std::make_shared<SceneLoadOperation>(std::string(name), mode);
    if (!IsRegistered(name)) {
        op->error_ = "Scene " + Quoted(name) + " cannot be loaded: no scene of that name is registered";
        log::Error(op->error_);
        // A failed request still returns an operation, already done and with its error set.
        // OnCompleted calls a handler at once on a finished operation, so callers need no separate
        // path for failure.
        Finish(*op);
        return op;
    }
    operations_.push_back(op);
    return op;
}

std::shared_ptr<SceneUnloadOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    Scene* scene = GetSceneByName(name);
    if (scene == nullptr) {
        auto op = std::make_shared<SceneUnloadOperation>(std::string(name), 0);
        op->error_ = "Scene " + Quoted(name) + " cannot be unloaded: it is not loaded";
        log::Error(op->error_);
        Finish(*op);
        return op;
    }
    return UnloadSceneAsync(*scene);
}

std::shared_ptr<SceneUnloadOperation> SceneManager::UnloadSceneAsync(Scene& scene) {
    // The operation keeps the handle and not a pointer, as the scene may be gone by the time the
    // operation is stepped.
    auto op = std::make_shared<SceneUnloadOperation>(scene.name_, scene.handle_);
    if (!scene.loaded_ || scene.IsSurvivorScene()) {
        op->error_ = "Scene " + Quoted(scene.name_) + " cannot be unloaded: it is not a loaded scene";
        log::Error(op->error_);
        Finish(*op);
        return op;
    }
    operations_.push_back(op);
    return op;
}

void SceneManager::StepOperations() {
    if (operations_.empty()) {
        return;
    }
    // Operations started while these run (from activation callbacks) begin next frame.
    const std::size_t count = operations_.size();
    // Loads activate in the order they were requested. If the first has allowActivation_ off, a
    // second one that is ready stays at 0.9 until the first has gone; unloads do not wait.
    bool earlierLoadWaiting = false;
    for (std::size_t i = 0; i < count && i < operations_.size(); ++i) {
        // The copy keeps the operation alive if a callback clears the list, as UnloadAll does, or
        // makes it grow. The size test in the loop condition covers the cleared case.
        std::shared_ptr<AsyncOperation> op = operations_[i];
        if (op->done_) {
            continue;
        }
        if (auto* unload = dynamic_cast<SceneUnloadOperation*>(op.get())) {
            for (const auto& scene : loaded_) {
                if (scene->handle_ == unload->handle_) {
                    UnloadNow(*scene);
                    break;
                }
            }
            // A scene that went away meanwhile (a single load replaced it) counts as unloaded.
            op->progress_ = 1.0f;
            Finish(*op);
            continue;
        }
        auto& load = static_cast<SceneLoadOperation&>(*op);
        // With loadFrames_ at 3, progress reads 0.3, 0.6 and 0.9 over three frames, and the third
        // may already activate. It rests at 0.9 while activation is withheld and reaches 1 only in
        // ActivateLoad.
        if (load.framesRun_ < loadFrames_) {
            ++load.framesRun_;
            load.progress_ = load.framesRun_ >= loadFrames_ ? 0.9f
                                                            : 0.9f * static_cast<float>(load.framesRun_) /
                                                                  static_cast<float>(loadFrames_);
        }
        if (load.framesRun_ >= loadFrames_ && load.allowActivation_ && !earlierLoadWaiting) {
            ActivateLoad(load);
        } else {
            earlierLoadWaiting = true;
        }
    }
    // Finished entries are removed only after the loop, so the indices above stay valid.
    std::erase_if(operations_, [](const auto& op) { return op->done_; });
}

void SceneManager::ActivateLoad(SceneLoadOperation& op) {
    // Looked up again by name, so a definition registered after the request is the one that gets
    // built.
    const SceneDefinition* definition = Lookup(op.sceneName_);
    if (definition == nullptr) {
        op.error_ =
            "Scene " + Quoted(op.sceneName_) + " cannot be loaded: no scene of that name is registered";
        log::Error(op.error_);
        Finish(op);
        return;
    }
    if (op.mode_ == LoadSceneMode::Single) {
        UnloadLoadedScenes();
    }
    Scene& scene = CreateScene(*definition, op.mode_);
    // Set before activation, so code that runs during the build or an Awake can already reach the
    // scene through the operation.
    op.scene_ = &scene;
    ActivateScene(scene);
    op.progress_ = 1.0f;
    Finish(op);
}

void SceneManager::Finish(AsyncOperation& op) {
    // Set before the handlers run: they see a finished operation, and a handler added from inside
    // one is called at once.
    op.done_ = true;
    Guarded("Completed handler of the operation on scene " + Quoted(op.sceneName_),
            [&] { op.completed_.Raise(op); });
}

// ---- SceneManager: objects ---------------------------------------------------------------------

std::unique_ptr<GameObject> SceneManager::Detach(GameObject& object) {
    // An object is owned either by its parent's children_ or, as a root, by its scene's roots_.
    // The result is empty when it is in neither, which Reparent takes as a reason to do nothing.
    // scene_ keeps its old value here.
    auto& owner = object.parent_ != nullptr ? object.parent_->children_ : object.scene_->roots_;
    auto it = std::find_if(owner.begin(), owner.end(), [&](const auto& o) { return o.get() == &object; });
    std::unique_ptr<GameObject> out;
    if (it != owner.end()) {
        out = std::move(*it);
        owner.erase(it);
    }
    object.parent_ = nullptr;
    return out;
}

namespace {
// The write to scene_ is passed in because this free function lacks the access to GameObject's
// fields that a lambda made inside Reparent has.
void SetSceneOfSubtree(GameObject& object, Scene& scene, void (*set)(GameObject&, Scene&)) {
    set(object, scene);
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        SetSceneOfSubtree(object.Child(i), scene, set);
    }
}
}  // namespace

void SceneManager::Reparent(GameObject& object, GameObject* newParent, Scene& target) {
    // Only ownership, parent and scene pointers move in this method; active flags are not
    // refreshed and no component is notified.
    std::unique_ptr<GameObject> owned = Detach(object);
    if (!owned) {
        return;
    }
    if (newParent != nullptr) {
        object.parent_ = newParent;
        newParent->children_.push_back(std::move(owned));
    } else {
        target.roots_.push_back(std::move(owned));
    }
    if (object.scene_ != &target) {
        SetSceneOfSubtree(object, target, [](GameObject& o, Scene& s) { o.scene_ = &s; });
    }
}

void SceneManager::NotifyParentChanged(GameObject& object) {
    // Goes by index, since a callback may add components and reallocate the vector. The whole
    // subtree is told, not just the object that moved.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (!c.destroyed_) {
            Invoke(c, "OnTransformParentChanged", [](Component& x) { x.OnTransformParentChanged(); });
        }
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) {
        NotifyParentChanged(*object.children_[i]);
    }
}

void SceneManager::NotifyChildrenChanged(GameObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (!c.destroyed_) {
            Invoke(c, "OnTransformChildrenChanged", [](Component& x) { x.OnTransformChildrenChanged(); });
        }
    }
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
    // Only roots can change scene on their own, so the call climbs to the top and moves the whole
    // tree, siblings of the given object included.
    GameObject* root = &object;
    while (root->parent_ != nullptr) {
        root = root->parent_;
    }
    if (root->scene_ == survivors_.get() || root->destroyed_) {
        return;
    }
    Reparent(*root, nullptr, *survivors_);
}

GameObject& SceneManager::Instantiate(const Recipe& recipe, Transform* parent) {
    Scene& scene = parent != nullptr ? parent->GetScene() : (active_ != nullptr ? *active_ : *survivors_);
    // Held so that the instantiate hooks see the complete object before any of its components has
    // had Awake.
    PushHold();
    GameObject* root = nullptr;
    try {
        root = &recipe(scene, parent);
    } catch (...) {
        // Whatever the recipe made before it threw stays in the scene; ending the hold wakes it or
        // passes it to the outer hold, and keeps the stack of holds balanced.
        PopHold(false);
        throw;
    }
    instantiateHooks_.Raise(*root);
    // Made while a scene is being built: it wakes with that scene, after its injection.
    PopHold(false);
    return *root;
}

GameObject& SceneManager::Instantiate(const Recipe& recipe, Scene& scene) {
    Scene* previous = active_;
    // The other overload puts a parentless object into the active scene, so the target is made
    // active for the duration of the call and the previous one is restored on both ways out.
    active_ = &scene;
    GameObject* root = nullptr;
    try {
        root = &Instantiate(recipe, nullptr);
    } catch (...) {
        active_ = previous;
        throw;
    }
    active_ = previous;
    return *root;
}

ScopedConnection SceneManager::AddInstantiateHook(InstantiateHook hook) {
    Sink<GameObject&> sink = instantiateHooks_;
    return sink.Connect([fn = std::move(hook)](GameObject& root) {
        Guarded("Instantiate hook on " + Quoted(root.Name()), [&] { fn(root); });
    });
}

void SceneManager::Destroy(GameObject& object) {
    if (object.destroyPending_ || object.destroyed_) {
        return;
    }
    object.destroyPending_ = true;
    // The id is stored beside the pointer so that FlushDestroyed can tell whether the object has
    // gone by another route before it touches the pointer.
    pendingDestroy_.push_back(PendingDestroy{&object, object.Id(), true});
}

void SceneManager::Destroy(Component& component) {
    // An object cannot live without its transform, so destroying the transform destroys the whole
    // object.
    if (&component == component.gameObject_->transform_) {
        Destroy(*component.gameObject_);
        return;
    }
    if (component.destroyPending_ || component.destroyed_) {
        return;
    }
    component.destroyPending_ = true;
    pendingDestroy_.push_back(PendingDestroy{&component, component.Id(), false});
}

void SceneManager::DestroyImmediate(GameObject& object) {
    // The callbacks run before this returns, but the memory stays until FlushDestroyed, so a
    // component may destroy its own object from inside a method.
    DestroyObjectNow(object);
}

void SceneManager::FlushDestroyed() {
    for (std::size_t i = 0; i < pendingDestroy_.size(); ++i) {  // OnDestroy may queue more
        // Copied out because an OnDestroy that queues more may reallocate the vector.
        PendingDestroy entry = pendingDestroy_[i];
        // With a parent and then its child queued, destroying the parent also releases the child's
        // id, so the second entry is skipped here.
        if (!detail::IsObjectAlive(entry.id)) {
            continue;
        }
        if (entry.isObject) {
            DestroyObjectNow(*static_cast<GameObject*>(entry.object));
        } else {
            DestroyComponentNow(*static_cast<Component*>(entry.object));
        }
    }
    pendingDestroy_.clear();
    if (!freedComponents_.empty() || !freedObjects_.empty() || !freedScenes_.empty()) {
        // Destructors of what is freed may destroy more; loop until nothing is left.
        while (!freedComponents_.empty() || !freedObjects_.empty() || !freedScenes_.empty()) {
            // The lists move into locals that die at the end of each pass, scenes first, then
            // objects, then components. Anything a destructor adds goes to the emptied members and
            // is taken by the next pass.
            auto components = std::move(freedComponents_);
            auto objects = std::move(freedObjects_);
            auto scenes = std::move(freedScenes_);
            freedComponents_.clear();
            freedObjects_.clear();
            freedScenes_.clear();
        }
    }
    if (iterating_ == 0 && frameHoles_ > 0) {
        Compact();
    }
}

void SceneManager::DestroyObjectNow(GameObject& object) {
    if (object.destroyed_) {
        return;
    }
    DisableSubtree(object);
    DestroySubtree(object);
    // Read before Detach, which resets parent_.
    GameObject* parent = object.parent_;
    std::unique_ptr<GameObject> owned = Detach(object);
    if (owned) {
        freedObjects_.push_back(std::move(owned));
    }
    if (parent != nullptr && !parent->destroyed_) {
        NotifyChildrenChanged(*parent);
    }
}

void SceneManager::RetireComponent(Component& component) {
    DisableComponent(component);
    // OnDestroy goes only to components that had Awake. The id is released after it, so the
    // component still counts as alive during the callback.
    if (component.awoken_) {
        Invoke(component, LifecycleStep::OnDestroy, [](Component& c) { c.OnDestroy(); });
    }
    component.destroyed_ = true;
    component.ReleaseId();
    if (component.startSlot_ >= 0) {
        // By its index: a scene torn down before its first frame would otherwise search the queue once per
        // component.
        startQueue_[static_cast<std::size_t>(component.startSlot_)] = nullptr;
        component.startSlot_ = -1;
    }
}

void SceneManager::DestroyComponentNow(Component& component) {
    if (component.destroyed_) {
        return;
    }
    RetireComponent(component);
    auto& list = component.gameObject_->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == &component; });
    if (it != list.end()) {
        // Taken out of the object at once but freed later, as this may be running inside one of
        // the component's own methods.
        freedComponents_.push_back(std::move(*it));
        list.erase(it);
    }
}

// ---- SceneManager: life cycle ------------------------------------------------------------------

void SceneManager::Hold(GameObject& object) {
    // Held weakly, since the object may be destroyed before the hold ends.
    holds_.back().emplace_back(&object);
}

void SceneManager::PushHold() {
    holds_.emplace_back();
}

void SceneManager::PopHold(bool independent) {
    std::vector<WeakRef<GameObject>> held = std::move(holds_.back());
    holds_.pop_back();
    // An Instantiate inside a scene's build hands its objects to the scene's hold, so they wake
    // with the rest. The outermost hold, or an independent one, wakes its own below.
    if (!independent && !holds_.empty()) {
        auto& outer = holds_.back();
        outer.insert(outer.end(), held.begin(), held.end());
        return;
    }
    // Parent and child may both be in the list. The parent's walk wakes the child first, and the
    // child's own entry then does nothing, because awoken_ and onEnableDelivered_ are already set.
    for (const auto& ref : held) {
        if (GameObject* o = ref.Get()) {
            AwakenSubtree(*o);
        }
    }
}

void SceneManager::RefreshActive(GameObject& object) {
    const bool parentActive = object.parent_ != nullptr ? object.parent_->activeInHierarchy_ : true;
    const bool now = object.activeSelf_ && parentActive && !object.destroyed_ && object.scene_->loaded_;
    if (now == object.activeInHierarchy_) {
        return;
    }
    struct Flags {
        static void Set(GameObject& o, bool parentActive) {
            o.activeInHierarchy_ = parentActive && o.activeSelf_ && !o.destroyed_;
            for (auto& child : o.children_) {
                Set(*child, o.activeInHierarchy_);
            }
        }
    };
    // Flags of the whole subtree are settled before the first callback, so an OnEnable or
    // OnDisable sees the final state. A child whose activeSelf_ is off stays inactive when its
    // parent turns on.
    Flags::Set(object, parentActive && object.scene_->loaded_);
    if (!now) {
        DisableSubtree(object);
    } else if (LifecycleHeld()) {
        Hold(object);
    } else {
        AwakenSubtree(object);
    }
}

void SceneManager::AwakenSubtree(GameObject& object) {
    if (!object.activeInHierarchy_ || object.destroyed_) {
        return;
    }
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        AwakenComponent(*object.components_[i]);
        if (!object.activeInHierarchy_) {
            return;  // an Awake deactivated the object
        }
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) {
        AwakenSubtree(*object.children_[i]);
    }
}

void SceneManager::AwakenComponent(Component& c) {
    if (c.destroyed_) {
        return;
    }
    if (!c.awoken_) {
        // Set before the call, so an Awake that toggles its own object cannot run a second time.
        c.awoken_ = true;
        Invoke(c, LifecycleStep::Awake, [](Component& x) { x.Awake(); });
    }
    // Follows this component's Awake directly, so an earlier sibling can have OnEnable before a
    // later one has Awake. A component with enabled_ off gets its Awake only.
    EnableComponent(c);
}

void SceneManager::EnableComponent(Component& c) {
    if (c.onEnableDelivered_ || !c.enabled_ || c.destroyed_ || !c.gameObject_->activeInHierarchy_) {
        return;
    }
    c.onEnableDelivered_ = true;
    if (c.frameCalls_ != 0) {
        c.frameSlot_ = static_cast<std::int32_t>(frameList_.size());
        // The set of calls is copied, so DisableComponent subtracts exactly what was counted here
        // even if frameCalls_ changes in between.
        c.listedCalls_ = c.frameCalls_;
        frameList_.push_back(&c);
        fixedListed_ += (c.listedCalls_ & Component::kFixedUpdateCall) != 0 ? 1 : 0;
        updateListed_ += (c.listedCalls_ & Component::kUpdateCall) != 0 ? 1 : 0;
        lateListed_ += (c.listedCalls_ & Component::kLateUpdateCall) != 0 ? 1 : 0;
    }
    // A component disabled before its Start keeps its place in the queue; the slot test stops it
    // being queued twice when it is enabled again.
    if (!c.started_ && c.startSlot_ < 0) {
        c.startSlot_ = static_cast<std::int32_t>(startQueue_.size());
        startQueue_.push_back(&c);
    }
    Invoke(c, LifecycleStep::OnEnable, [](Component& x) { x.OnEnable(); });
}

void SceneManager::DisableComponent(Component& c) {
    if (!c.onEnableDelivered_) {
        return;
    }
    c.onEnableDelivered_ = false;
    if (c.frameSlot_ >= 0) {
        // Nulled and not erased: erasing would shift the entries under a running loop and make the
        // slots of later components wrong. Compact closes the hole afterwards.
        frameList_[static_cast<std::size_t>(c.frameSlot_)] = nullptr;
        c.frameSlot_ = -1;
        ++frameHoles_;
        fixedListed_ -= (c.listedCalls_ & Component::kFixedUpdateCall) != 0 ? 1 : 0;
        updateListed_ -= (c.listedCalls_ & Component::kUpdateCall) != 0 ? 1 : 0;
        lateListed_ -= (c.listedCalls_ & Component::kLateUpdateCall) != 0 ? 1 : 0;
        c.listedCalls_ = 0;
    }
    Invoke(c, LifecycleStep::OnDisable, [](Component& x) { x.OnDisable(); });
}

void SceneManager::DisableSubtree(GameObject& object) {
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        DisableComponent(*object.components_[i]);
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) {
        DisableSubtree(*object.children_[i]);
    }
}

void SceneManager::DestroySubtree(GameObject& object) {
    if (object.destroyed_) {
        return;
    }
    // Set before any callback, so a repeated request returns at once, and the cleared
    // activeInHierarchy_ keeps EnableComponent from enabling anything on this object again.
    object.destroyed_ = true;
    object.activeInHierarchy_ = false;
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component& c = *object.components_[i];
        if (c.destroyed_) {
            continue;
        }
        RetireComponent(c);  // disables again one enabled by an OnDisable/OnDestroy of a sibling
    }
    for (std::size_t i = 0; i < object.children_.size(); ++i) {
        DestroySubtree(*object.children_[i]);
    }
    object.ReleaseId();
}

// Closes holes in order: A, null, B becomes A, B, and B's slot changes from 2 to 1. It must run
// only while iterating_ is 0, as it moves entries that a loop addresses by index.
void SceneManager::Compact() {
    std::size_t out = 0;
    for (std::size_t i = 0; i < frameList_.size(); ++i) {
        if (Component* c = frameList_[i]) {
            c->frameSlot_ = static_cast<std::int32_t>(out);
            frameList_[out++] = c;
        }
    }
    frameList_.resize(out);
    frameHoles_ = 0;
}

template <typename Fn>
void SceneManager::ForEachFrameComponent(LifecycleStep step, std::uint8_t call, bool startedOnly, Fn&& fn) {
    // The per-call counts let a step that no listed component wants return without walking the
    // list. A call of 0 means no filter and uses the full list size.
    const std::size_t listed = call == Component::kFixedUpdateCall  ? fixedListed_
                               : call == Component::kUpdateCall     ? updateListed_
                               : call == Component::kLateUpdateCall ? lateListed_
                                                                    : frameList_.size();
    if (listed == 0) {
        return;
    }
    ++iterating_;
    // Components enabled during the loop are appended and wait for the next frame.
    const std::size_t count = frameList_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Component* c = frameList_[i];
        // Null marks a component disabled since the last compaction. The started test keeps Update
        // and its kin from reaching a component before its Start.
        if (c != nullptr && (c->started_ || !startedOnly) && (call == 0 || (c->listedCalls_ & call) != 0)) {
            Invoke(*c, step, fn);
        }
    }
    --iterating_;
    if (iterating_ == 0 && frameHoles_ > 0) {
        Compact();
    }
}

void SceneManager::RunStarts() {
    if (startQueue_.empty()) {
        return;
    }
    ++iterating_;
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {  // a Start may enable more components
        Component* c = startQueue_[i];
        if (c == nullptr) {
            continue;
        }
        // Cleared even when Start is not run: a component that is disabled by now drops out here,
        // and enabling it later queues it again.
        c->startSlot_ = -1;
        if (c->onEnableDelivered_ && !c->started_) {
            c->started_ = true;
            Invoke(*c, LifecycleStep::Start, [](Component& x) { x.Start(); });
        }
    }
    // Entries are null or have given up their slot by now, so no component is left with an index
    // into the emptied queue.
    startQueue_.clear();
    --iterating_;
    if (iterating_ == 0 && frameHoles_ > 0) {
        Compact();
    }
}

void SceneManager::RunFixedUpdate() {
    ForEachFrameComponent(LifecycleStep::FixedUpdate, Component::kFixedUpdateCall, true,
                          [](Component& c) { c.FixedUpdate(); });
}

void SceneManager::RunUpdate() {
    ForEachFrameComponent(LifecycleStep::Update, Component::kUpdateCall, true,
                          [](Component& c) { c.Update(); });
}

void SceneManager::RunLateUpdate() {
    ForEachFrameComponent(LifecycleStep::LateUpdate, Component::kLateUpdateCall, true,
                          [](Component& c) { c.LateUpdate(); });
}

void SceneManager::DeliverFocus(bool hasFocus) {
    // Reaches components that have not had Start yet, but only those in the frame list: one with
    // no per-frame calls is never listed and gets no focus or pause callback.
    ForEachFrameComponent(LifecycleStep::OnApplicationFocus, 0, false,
                          [hasFocus](Component& c) { c.OnApplicationFocus(hasFocus); });
}

void SceneManager::DeliverPause(bool paused) {
    ForEachFrameComponent(LifecycleStep::OnApplicationPause, 0, false,
                          [paused](Component& c) { c.OnApplicationPause(paused); });
}

}  // namespace engine
