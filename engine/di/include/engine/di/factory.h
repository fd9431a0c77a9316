#pragma once
// Factories and memory pools served by the container.
//
// Factory<T, Args...>: Create(args...) makes a T from runtime arguments plus injected dependencies (the
// runtime arguments come first in T's constructor, the Inject list after them). Bind a factory (or a class
// deriving from one) with container.BindFactory<F>(); the factory then creates through the container that
// holds the binding. A plain T comes back as std::unique_ptr<T> (the caller owns it); a scene component
// comes back as T* (its object owns it).
//
// MemoryPool<T, Args...>: a pre-filled store of reusable items. Spawn(args...) takes an inactive item (or
// makes new ones when none is left, one at a time or doubling, up to the maximum size) and calls
// Reinitialize(args..., item); Despawn(item) gives it back and calls OnDespawned(item). The defaults of the
// two hooks call item.OnSpawned(args...) and item.OnDespawned() when T has them; a derived pool overrides
// them. Bind with container.BindMemoryPool<P>(): the pool is single and non-lazy, so it is filled when the
// container is built. Spawn and Despawn do not allocate while the pool has room.
//
// Ownership: the pool owns its items (active or not) and destroys them in reverse creation order when it is
// destroyed, that is when its container is torn down. Main thread only.

#include <engine/di/container.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
class Component;
}

namespace engine::di {

template <class T>
inline constexpr bool kIsSceneComponent = std::is_base_of_v<engine::Component, T>;

template <class T, class... Args>
class Factory {
  public:
    using Product = T;
    using Result = std::conditional_t<kIsSceneComponent<T>, T*, std::unique_ptr<T>>;
    using Creator = std::function<Result(Container&, Args...)>;

    Factory() = default;
    virtual ~Factory() = default;
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    Result Create(Args... args) {
        if (!creator_) {
            throw DiError("factory of " + TypeName<T>() + " has no source: bind it with BindFactory");
        }
        return creator_(*container_, std::forward<Args>(args)...);
    }

    // Called by the factory binding once the factory is built.
    void Setup(Container& container, Creator creator) {
        container_ = &container;
        creator_ = std::move(creator);
    }

  private:
    Container* container_ = nullptr;
    Creator creator_;
};

enum class PoolExpand : std::uint8_t { OneAtATime, Double, Fixed };

struct PoolSettings {
    std::size_t initialSize = 0;
    std::size_t maxSize = std::numeric_limits<std::size_t>::max();
    PoolExpand expand = PoolExpand::OneAtATime;
};

template <class T, class... Args>
class MemoryPool {
  public:
    using Item = T;
    // Makes one item, inactive: `object` is the item, `owner` keeps it alive (null: someone else owns it).
    using Maker = std::function<detail::Produced(Container&)>;
    // Extra steps of the item's source (a scene item is shown on spawn and parked on despawn).
    struct ItemHooks {
        std::function<void(T&)> created;
        std::function<void(T&)> spawned;
        std::function<void(T&)> despawned;
    };

    MemoryPool() = default;
    virtual ~MemoryPool() { Clear(); }
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    T& Spawn(Args... args) {
        if (free_.empty()) {
            Grow();
        }
        const std::size_t slot = free_.back();
        free_.pop_back();
        slots_[slot].active = true;
        T& item = *slots_[slot].item;
        if (hooks_.spawned) {
            hooks_.spawned(item);
        }
        Reinitialize(args..., item);
        return item;
    }

    void Despawn(T& item) {
        auto it = index_.find(&item);
        if (it == index_.end()) {
            throw DiError("despawn of " + TypeName<T>() + ": the item is not from this pool");
        }
        Slot& slot = slots_[it->second];
        if (!slot.active) {
            throw DiError("despawn of " + TypeName<T>() + ": the item is already in the pool");
        }
        slot.active = false;
        OnDespawned(item);
        if (hooks_.despawned) {
            hooks_.despawned(item);
        }
        free_.push_back(it->second);
    }

    bool Owns(const T& item) const { return index_.contains(&item); }
    std::size_t NumTotal() const { return slots_.size(); }
    std::size_t NumInactive() const { return free_.size(); }
    std::size_t NumActive() const { return slots_.size() - free_.size(); }
    const PoolSettings& Settings() const { return settings_; }

    // Adds inactive items until the pool holds `count` (never beyond the maximum size).
    void Prefill(std::size_t count) {
        const std::size_t before = free_.size();
        while (slots_.size() < count && slots_.size() < settings_.maxSize) {
            AddItem();
        }
        // New items are handed out in creation order.
        std::reverse(free_.begin() + static_cast<std::ptrdiff_t>(before), free_.end());
    }

    // Destroys every item, latest first; spawned items are destroyed too.
    void Clear() {
        while (!slots_.empty()) {
            Slot last = std::move(slots_.back());
            slots_.pop_back();
            OnDestroyed(*last.item);
            last.owner.reset();
        }
        free_.clear();
        index_.clear();
    }

    // Called by the pool binding once the pool is built.
    void Setup(Container& container, PoolSettings settings, Maker maker, ItemHooks hooks = {}) {
        container_ = &container;
        settings_ = settings;
        maker_ = std::move(maker);
        hooks_ = std::move(hooks);
        free_.reserve(settings_.initialSize);
        Prefill(settings_.initialSize);
    }

  protected:
    virtual void OnCreated(T& /*item*/) {}
    virtual void Reinitialize(Args... args, T& item) {
        if constexpr (requires { item.OnSpawned(args...); }) {
            item.OnSpawned(args...);
        }
    }
    virtual void OnDespawned(T& item) {
        if constexpr (requires { item.OnDespawned(); }) {
            item.OnDespawned();
        }
    }
    virtual void OnDestroyed(T& /*item*/) {}

  private:
    struct Slot {
        T* item;
        std::shared_ptr<void> owner;
        bool active;
    };

    void Grow() {
        if (slots_.size() >= settings_.maxSize || settings_.expand == PoolExpand::Fixed) {
            throw DiError("pool of " + TypeName<T>() + " is full (" + std::to_string(slots_.size()) +
                          " items)");
        }
        std::size_t add = settings_.expand == PoolExpand::Double && !slots_.empty() ? slots_.size() : 1;
        add = std::min(add, settings_.maxSize - slots_.size());
        Prefill(slots_.size() + add);
    }

    void AddItem() {
        if (!maker_) {
            throw DiError("pool of " + TypeName<T>() + " has no source: bind it with BindMemoryPool");
        }
        detail::Produced made = maker_(*container_);
        if (made.object == nullptr) {
            throw DiError("pool of " + TypeName<T>() + ": its source gave no item");
        }
        T* item = static_cast<T*>(made.object);
        slots_.push_back(Slot{item, std::move(made.owner), false});
        index_.emplace(item, slots_.size() - 1);
        free_.push_back(slots_.size() - 1);
        if (hooks_.created) {
            hooks_.created(*item);
        }
        OnCreated(*item);
    }

    Container* container_ = nullptr;
    PoolSettings settings_;
    Maker maker_;
    ItemHooks hooks_;
    std::vector<Slot> slots_;
    std::vector<std::size_t> free_;
    std::unordered_map<const T*, std::size_t> index_;
};

// ---------------------------------------------------------------------------------------------------------
// Bindings

namespace detail {
template <class T, class... Args>
Factory<T, Args...>& FactoryBaseOf(Factory<T, Args...>&);
template <class T, class... Args>
MemoryPool<T, Args...>& PoolBaseOf(MemoryPool<T, Args...>&);
}  // namespace detail

// Configures a factory binding: F derives from Factory<T, Args...>. Single by default.
template <class F>
class FactoryBinder {
  public:
    using Base = std::remove_reference_t<decltype(detail::FactoryBaseOf(std::declval<F&>()))>;
    using T = typename Base::Product;
    using Creator = typename Base::Creator;

    explicit FactoryBinder(Container& container)
        : binder_(container.Bind<F>()), creator_(std::make_shared<Creator>()) {
        std::shared_ptr<Creator> creator = creator_;
        binder_.AsSingle().FromSource("factory", [creator](Container& c) {
            std::unique_ptr<F> factory = detail::Make<F>(c);
            factory->Setup(c, *creator);
            return detail::Own(std::move(factory));
        });
        if constexpr (!kIsSceneComponent<T>) {
            FromNew();
        }
    }

    FactoryBinder& WithId(std::string id) {
        binder_.WithId(std::move(id));
        return *this;
    }
    template <class... Roles>
    FactoryBinder& AlsoAs() {
        binder_.template AlsoAs<Roles...>();
        return *this;
    }
    // A new T per call through the container (constructor, field and method injection).
    FactoryBinder& FromNew() {
        *creator_ = [](Container& c, auto&&... args) {
            return c.template Instantiate<T>(std::forward<decltype(args)>(args)...);
        };
        return *this;
    }
    // method(Container&, Args...) returns what Create returns.
    template <class M>
    FactoryBinder& FromMethod(M method) {
        *creator_ = std::move(method);
        return *this;
    }
    // Each Create spawns from the pool bound as P (identifier `poolId`); the item goes back with Despawn.
    template <class P>
    FactoryBinder& FromPool(std::string poolId = {}) {
        static_assert(kIsSceneComponent<T>,
                      "FromPool serves component factories; use the pool itself for plain items");
        *creator_ = [poolId, pool = static_cast<P*>(nullptr)](Container& c, auto&&... args) mutable -> T* {
            if (pool == nullptr) {
                pool = &c.Resolve<P>(poolId);
            }
            return &pool->Spawn(std::forward<decltype(args)>(args)...);
        };
        return *this;
    }
    // A scene source (<engine/di/scene_context.h>), e.g. From(ComponentInNewPrefab(recipe)).
    template <class S>
    FactoryBinder& From(const S& source) {
        source.ConfigureFactory(*this);
        return *this;
    }
    // The low-level hook other sources use.
    FactoryBinder& FromCreator(Creator creator) {
        *creator_ = std::move(creator);
        return *this;
    }

    Binder<F>& GetBinder() { return binder_; }

  private:
    Binder<F> binder_;
    std::shared_ptr<Creator> creator_;
};

// Configures a pool binding: P derives from MemoryPool<T, Args...>. Single and non-lazy.
template <class P>
class PoolBinder {
  public:
    using Base = std::remove_reference_t<decltype(detail::PoolBaseOf(std::declval<P&>()))>;
    using T = typename Base::Item;
    using Maker = typename Base::Maker;
    using ItemHooks = typename Base::ItemHooks;

    struct Config {
        PoolSettings settings;
        Maker maker;
        ItemHooks hooks;
    };

    explicit PoolBinder(Container& container)
        : binder_(container.Bind<P>()), config_(std::make_shared<Config>()) {
        std::shared_ptr<Config> config = config_;
        binder_.AsSingle().NonLazy().FromSource("memory pool", [config](Container& c) {
            std::unique_ptr<P> pool = detail::Make<P>(c);
            pool->Setup(c, config->settings, config->maker, config->hooks);
            return detail::Own(std::move(pool));
        });
        if constexpr (!kIsSceneComponent<T> && detail::Creatable<T>()) {
            FromNew();
        }
    }

    PoolBinder& WithId(std::string id) {
        binder_.WithId(std::move(id));
        return *this;
    }
    PoolBinder& WithInitialSize(std::size_t size) {
        config_->settings.initialSize = size;
        return *this;
    }
    PoolBinder& WithMaxSize(std::size_t size) {
        config_->settings.maxSize = size;
        return *this;
    }
    PoolBinder& WithFixedSize(std::size_t size) {
        config_->settings.initialSize = size;
        config_->settings.maxSize = size;
        config_->settings.expand = PoolExpand::Fixed;
        return *this;
    }
    PoolBinder& ExpandByOneAtATime() {
        config_->settings.expand = PoolExpand::OneAtATime;
        return *this;
    }
    PoolBinder& ExpandByDoubling() {
        config_->settings.expand = PoolExpand::Double;
        return *this;
    }
    // Items built through the container; the pool owns them.
    PoolBinder& FromNew() {
        config_->maker = [](Container& c) {
            InjectScopeFor scope(c);
            return detail::Own(detail::Make<T>(c));
        };
        return *this;
    }
    // method(Container&) returns std::unique_ptr<U> (owned by the pool) or U* (owned elsewhere).
    template <class M>
    PoolBinder& FromMethod(M method) {
        config_->maker = [method = std::move(method)](Container& c) mutable -> detail::Produced {
            auto made = method(c);
            if constexpr (std::is_pointer_v<decltype(made)>) {
                return detail::Produced{static_cast<T*>(made), nullptr};
            } else {
                return detail::Own(std::unique_ptr<T>(std::move(made)));
            }
        };
        return *this;
    }
    // A scene source (<engine/di/scene_context.h>), e.g. From(ComponentInNewPrefab(recipe)).
    template <class S>
    PoolBinder& From(const S& source) {
        source.ConfigurePool(*this);
        return *this;
    }
    // The low-level hook scene sources use.
    PoolBinder& FromMaker(Maker maker, ItemHooks hooks = {}) {
        config_->maker = std::move(maker);
        config_->hooks = std::move(hooks);
        return *this;
    }
    ItemHooks& Hooks() { return config_->hooks; }

    Binder<P>& GetBinder() { return binder_; }

  private:
    // Item construction shows up in request chains as the item type.
    struct InjectScopeFor : Container::InjectScope {
        explicit InjectScopeFor(Container& c) : Container::InjectScope(c, TypeOf<T>()) {}
    };

    Binder<P> binder_;
    std::shared_ptr<Config> config_;
};

template <class F>
FactoryBinder<F> Container::BindFactory() {
    return FactoryBinder<F>(*this);
}

template <class P>
PoolBinder<P> Container::BindMemoryPool() {
    return PoolBinder<P>(*this);
}

}  // namespace engine::di
