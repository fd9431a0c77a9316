#pragma once
// WorldState: the per-world slots that modules above the core fill with their own registries (the render
// model's cameras, lights, renderers and settings; the UI system), so that two worlds in one process
// (tests, an off-screen render beside a window, a tool) never see each other's objects. The core never
// names those types: a module asks for its type and gets that world's instance.
//
// Ownership: each SceneManager owns one, which outlives every scene and object of that world, so a
// component may keep a pointer to its world's registry while it is registered. A slot is made on first
// use (one allocation, T constructed from the SceneManager) and found afterwards by a per-type index,
// without allocating. Slots are destroyed in reverse order of creation. Main thread only.

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class SceneManager;

class WorldState {
  public:
    explicit WorldState(SceneManager& scenes) : scenes_(&scenes) {}
    ~WorldState();
    WorldState(const WorldState&) = delete;
    WorldState& operator=(const WorldState&) = delete;

    // This world's T, made from the SceneManager on first use.
    template <typename T>
    T& Get() {
        return *static_cast<T*>(Made<T>().get());
    }
    // The same instance, for holders that share its lifetime (the UI system's canvases).
    template <typename T>
    std::shared_ptr<T> Share() {
        return std::static_pointer_cast<T>(Made<T>());
    }
    // This world's T, or null when nothing asked for it yet.
    template <typename T>
    T* Find() const;

  private:
    template <typename T>
    const std::shared_ptr<void>& Made();
    static std::size_t NewSlot();
    template <typename T>
    static std::size_t SlotOf() {
        static const std::size_t slot = NewSlot();
        return slot;
    }

    SceneManager* scenes_;
    std::vector<std::shared_ptr<void>> slots_;  // by slot index; empty where not made
    std::vector<std::size_t> made_;             // slot indices in creation order
};

template <typename T>
const std::shared_ptr<void>& WorldState::Made() {
    const std::size_t slot = SlotOf<T>();
    if (slot >= slots_.size()) {
        slots_.resize(slot + 1);
    }
    if (!slots_[slot]) {
        slots_[slot] = std::make_shared<T>(*scenes_);
        made_.push_back(slot);
    }
    return slots_[slot];
}

template <typename T>
T* WorldState::Find() const {
    const std::size_t slot = SlotOf<T>();
    return slot < slots_.size() ? static_cast<T*>(slots_[slot].get()) : nullptr;
}

}  // namespace engine
