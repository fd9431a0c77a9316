#pragma once
// GameObject: a named node of a scene's hierarchy carrying components.
//
// Ownership: a scene owns its root objects and every object owns its children and its components, so
// destroying an object destroys its subtree. Objects are made only by Scene::CreateGameObject (or a
// recipe run by SceneManager::Instantiate); they are freed at the end of the frame they were destroyed
// in, so a raw pointer stays usable until then. Hold WeakRef<GameObject> across frames.
//
// Activity: ActiveSelf is the object's own switch; ActiveInHierarchy is true when it and every ancestor
// are active. Only components of objects active in the hierarchy receive life-cycle calls.

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/core/transform.h>

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace engine {

class Scene;

class GameObject final : public Object {
  public:
    ~GameObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // Free-form tag ("Untagged" by default) and object layer ("Default"; the UI uses "UI").
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    const std::string& Layer() const { return layer_; }
    void SetLayer(std::string layer);

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Activating delivers Awake/OnEnable to the subtree's components that become active; deactivating
    // delivers OnDisable.
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    Scene& GetScene() const { return *scene_; }
    SceneManager& Scenes() const;
    // The world (Player) the object lives in.
    Player& GetPlayer() const;
    GameObject* Parent() const { return parent_; }
    std::size_t ChildCount() const { return children_.size(); }
    GameObject& Child(std::size_t index) const { return *children_[index]; }
    bool IsDestroyPending() const { return destroyPending_; }

    // Creates a T (constructed from args) on this object. A T deriving from Transform replaces the
    // current Transform, keeping the local placement. If the object is active in the hierarchy, Awake
    // and OnEnable run before this returns (unless the life cycle is held while a scene or recipe is
    // being built).
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args);

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    void GetComponents(std::vector<T*>& out) const;
    // Self first, then ancestors.
    template <typename T>
    T* GetComponentInParent(bool includeInactive = false) const;
    // Depth first, parent before children, in sibling order; objects inactive in the hierarchy are
    // skipped unless includeInactive. Disabled components are included.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        GetComponentsInChildren(out, includeInactive);
        return out;
    }

    std::size_t ComponentCount() const { return components_.size(); }
    Component& ComponentAt(std::size_t index) const { return *components_[index]; }

  private:
    friend class Scene;
    friend class SceneManager;
    friend class Transform;
    friend class Component;

    GameObject(Scene& scene, std::string name);

    Component& Attach(std::unique_ptr<Component> component);
    void InstallTransform(std::unique_ptr<Transform> transform);
    static GameObject*& Constructing();

    template <typename T, typename Visit>
    bool VisitInChildren(bool includeInactive, Visit&& visit) const;
    template <typename T>
    static constexpr std::uint8_t FrameCallsOf();

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    std::string layer_ = "Default";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;
    GameObject* parent_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;  // [0] is the Transform
    // GetComponent's last hit.
    mutable const std::type_info* lookupType_ = nullptr;
    mutable std::size_t lookupSlot_ = 0;
    mutable ObjectId lookupId_{};  // ids never repeat, unlike addresses
    mutable void* lookupResult_ = nullptr;
    // The last two types asked for and not found. Only an added component can turn a miss into a hit
    // (removals cannot), so Attach and InstallTransform forget them.
    mutable const std::type_info* absentTypes_[2] = {nullptr, nullptr};
    mutable std::uint8_t nextAbsent_ = 0;
};

// ---- templates ---------------------------------------------------------------------------------

// Which frame calls T overrides, so components without, say, a LateUpdate cost nothing in that phase.
// `&T::Update` names Component::Update (reachable here, as a friend) unless T or a base between
// overrides it; an override declared protected or private is unreachable, which also means "overrides".
template <typename T>
constexpr std::uint8_t GameObject::FrameCallsOf() {
    std::uint8_t calls = 0;
    if constexpr (requires { &T::FixedUpdate; }) {
        calls |= std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>
                     ? 0
                     : Component::kFixedUpdateCall;
    } else {
        calls |= Component::kFixedUpdateCall;
    }
    if constexpr (requires { &T::Update; }) {
        calls |= std::is_same_v<decltype(&T::Update), void (Component::*)()> ? 0 : Component::kUpdateCall;
    } else {
        calls |= Component::kUpdateCall;
    }
    if constexpr (requires { &T::LateUpdate; }) {
        calls |=
            std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()> ? 0 : Component::kLateUpdateCall;
    } else {
        calls |= Component::kLateUpdateCall;
    }
    return calls;
}

template <typename T, typename... Args>
T& GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component subclass");
    GameObject*& slot = Constructing();
    GameObject* previous = slot;
    slot = this;
    std::unique_ptr<T> component;
    try {
        component = std::make_unique<T>(std::forward<Args>(args)...);
    } catch (...) {
        slot = previous;
        throw;
    }
    slot = previous;
    component->frameCalls_ &= FrameCallsOf<T>() | Component::kListed;
    T& ref = *component;
    if constexpr (std::is_base_of_v<Transform, T>) {
        InstallTransform(std::move(component));
    } else {
        Attach(std::move(component));
    }
    return ref;
}

template <typename T>
T* GameObject::GetComponent() const {
    if constexpr (std::is_same_v<T, Transform>) {
        return transform_;
    } else {
        // The last hit is remembered: components are only appended, so the first match can only move
        // when something before it is removed, which the slot and id check notices.
        const std::type_info* key = &typeid(T);
        if (lookupType_ == key && lookupSlot_ < components_.size()) {
            Component* c = components_[lookupSlot_].get();
            if (c->Id() == lookupId_ && !c->destroyed_) {
                return static_cast<T*>(lookupResult_);
            }
        }
        if (absentTypes_[0] == key || absentTypes_[1] == key) {
            return nullptr;
        }
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->destroyed_) {
                continue;
            }
            T* t = typeid(*c) == typeid(T) ? static_cast<T*>(c) : dynamic_cast<T*>(c);
            if (t != nullptr) {
                lookupType_ = key;
                lookupSlot_ = i;
                lookupId_ = c->Id();
                lookupResult_ = t;
                return t;
            }
        }
        absentTypes_[nextAbsent_] = key;
        nextAbsent_ ^= 1;
        return nullptr;
    }
}

template <typename T>
void GameObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyed_) {
            out.push_back(t);
        }
    }
}

template <typename T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    for (const GameObject* o = this; o != nullptr; o = o->parent_) {
        if (!includeInactive && !o->activeInHierarchy_) {
            continue;
        }
        if (T* t = o->GetComponent<T>()) {
            return t;
        }
    }
    return nullptr;
}

template <typename T, typename Visit>
bool GameObject::VisitInChildren(bool includeInactive, Visit&& visit) const {
    if (!includeInactive && !activeInHierarchy_) {
        return true;
    }
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->destroyed_) {
            if (!visit(t)) {
                return false;
            }
        }
    }
    for (const auto& child : children_) {
        if (!child->template VisitInChildren<T>(includeInactive, visit)) {
            return false;
        }
    }
    return true;
}

template <typename T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    VisitInChildren<T>(includeInactive, [&found](T* t) {
        found = t;
        return false;
    });
    return found;
}

template <typename T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    VisitInChildren<T>(includeInactive, [&out](T* t) {
        out.push_back(t);
        return true;
    });
}

template <typename T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_->GetComponentInParent<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace engine
