#pragma once
// Component: behaviour attached to a GameObject, and the one place the life cycle is named.
//
// Life cycle, in the order the engine calls it (LifecycleStep lists the same stages):
//   Awake        once, when the component first exists on an object that is active in the hierarchy
//                (at AddComponent, or later when the object becomes active). Called even when the
//                component itself is disabled.
//   OnEnable     each time the component becomes enabled on an active object (right after Awake the
//                first time).
//   Start        once, before the first FixedUpdate/Update the component receives; a component enabled
//                during a frame's Update starts on the next frame.
//   FixedUpdate  zero or more times per frame, once per fixed step (Time::FixedDeltaTime).
//   Update       once per frame.
//   LateUpdate   once per frame, after every Update and after the task continuations.
//   OnApplicationFocus / OnApplicationPause
//                when the backend reports a change, delivered to enabled components of active objects
//                during the frame's input phase.
//   OnDisable    each time it stops being enabled (disabled, object deactivated, or before destroy).
//   OnDestroy    once, when destroyed (at the end of the frame Destroy was called in), only if Awake ran.
//                A destroyed object's subtree first gets every OnDisable, then every OnDestroy, each
//                depth first with parents before children. Unloading a scene does the same for all of it.
//
// Scene content and instantiated recipes are built with the life cycle held: their components exist
// (so the dependency-injection layer can inject them) before any Awake runs. See SceneManager.
//
// Ownership: a GameObject owns its components; a component lives until it or its object is destroyed.
// Components are created only through GameObject::AddComponent, so gameObject() is valid from the
// constructor on. An exception thrown from a life-cycle call is logged, naming the component and the
// object, and the frame goes on.

#include <engine/core/object.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Transform;
class Scene;
class SceneManager;
class Player;

enum class LifecycleStep : std::uint8_t {
    Awake,
    OnEnable,
    Start,
    FixedUpdate,
    Update,
    LateUpdate,
    OnApplicationFocus,
    OnApplicationPause,
    OnDisable,
    OnDestroy,
};
std::string_view ToString(LifecycleStep step);

class Component : public Object {
  public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    Scene& GetScene() const;
    SceneManager& Scenes() const;
    // The world (Player) the component lives in: its time, input, screen and scheduler.
    Player& GetPlayer() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const;
    bool HasAwoken() const { return awoken_; }
    bool HasStarted() const { return started_; }
    // Destroy was called and the end of the frame has not come yet.
    bool IsDestroyPending() const { return destroyPending_; }

    // Demangled class name, for log lines.
    std::string TypeName() const;

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  protected:
    Component();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    // After the object moved to another parent (or to or from the root).
    virtual void OnTransformParentChanged() {}
    // After a child was added to, removed from or reordered under this object.
    virtual void OnTransformChildrenChanged() {}

    // Components that never need per-frame calls (Transform) stay out of the frame lists. Call it from
    // the constructor. (Which of FixedUpdate/Update/LateUpdate a class overrides is found on its own.)
    void SetReceivesFrameCalls(bool receives) { frameCalls_ = receives ? kAllFrameCalls | kListed : 0; }

  private:
    friend class GameObject;
    friend class SceneManager;
    friend class Player;

    GameObject* gameObject_;
    std::int32_t frameSlot_ = -1;  // index in SceneManager's list of enabled components
    bool enabled_ = true;
    bool awoken_ = false;
    bool onEnableDelivered_ = false;  // between a delivered OnEnable and its OnDisable
    bool started_ = false;
    std::int32_t startSlot_ = -1;  // index in SceneManager's start queue while a Start is due
    bool destroyPending_ = false;
    bool destroyed_ = false;
    // Bits of the per-frame calls the class overrides; listedCalls_ is what the frame lists count for
    // it while it is enabled.
    static constexpr std::uint8_t kFixedUpdateCall = 1, kUpdateCall = 2, kLateUpdateCall = 4;
    static constexpr std::uint8_t kAllFrameCalls = kFixedUpdateCall | kUpdateCall | kLateUpdateCall;
    static constexpr std::uint8_t kListed =
        8;  // in the frame lists at all (focus and pause go to all listed)
    std::uint8_t frameCalls_ = kAllFrameCalls | kListed;
    std::uint8_t listedCalls_ = 0;
};

}  // namespace engine

// The template members above need the complete GameObject.
#include <engine/core/game_object.h>  // IWYU pragma: export
