#include <engine/core/world_state.h>

#include <atomic>

namespace engine {

WorldState::~WorldState() {
    // Reverse order of creation, as a class destroys its members.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        slots_[*it].reset();
    }
}

std::size_t WorldState::NewSlot() {
    // Slot indices name types, not state: one counter for the process is what makes them stable.
    static std::atomic<std::size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace engine
