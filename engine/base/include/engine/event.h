#pragma once
// Multicast event. Add returns a Connection; Remove takes it back (or every handler of an owner token).
// Raising is safe while handlers add or remove handlers: removed ones are skipped at once, added ones
// are first called on the next raise. Raising with no handler does nothing and never allocates.
//
// Ownership: the event owns its handlers. A Connection may outlive the event (it then does nothing);
// ScopedConnection disconnects when destroyed, so a subscriber cannot be called after it is gone.

#include <engine/signal.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

template <typename... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    Event() : state_(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    Connection Add(Handler handler, const void* owner = nullptr) {
        std::uint64_t id = state_->nextId++;
        state_->slots.push_back(Slot{id, owner, std::move(handler)});
        return Connection(state_, id);
    }
    Connection operator+=(Handler handler) { return Add(std::move(handler)); }

    void Remove(Connection& connection) { connection.Disconnect(); }
    // Removes every handler added with this owner token.
    void RemoveOwner(const void* owner) {
        for (auto& slot : state_->slots) {
            if (slot.owner == owner && owner != nullptr) {
                state_->Kill(slot);
            }
        }
        state_->CompactIfIdle();
    }
    void Clear() {
        for (auto& slot : state_->slots) {
            state_->Kill(slot);
        }
        state_->CompactIfIdle();
    }

    // Calls every live handler in the order they were added. Arguments are passed as lvalues, so
    // handlers taking by value get copies.
    void Raise(Args... args) const {
        std::shared_ptr<State> keep = state_;  // a handler may destroy the event's owner
        State& s = *keep;
        ++s.raising;
        const std::size_t count = s.slots.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (s.slots[i].id != 0) {
                // Slots live in a deque and dead ones are only erased once no raise runs, so the
                // handler being called stays in place even if it removes itself or adds others.
                s.slots[i].handler(args...);
            }
        }
        --s.raising;
        s.CompactIfIdle();
    }
    void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

    std::size_t HandlerCount() const {
        std::size_t n = 0;
        for (const auto& slot : state_->slots) {
            n += slot.id != 0 ? 1 : 0;
        }
        return n;
    }
    bool Empty() const { return HandlerCount() == 0; }

  private:
    struct Slot {
        std::uint64_t id;
        const void* owner;
        Handler handler;
    };
    struct State final : detail::SignalStateBase {
        std::deque<Slot> slots;
        std::uint64_t nextId = 1;
        int raising = 0;

        void Kill(Slot& slot) {
            if (slot.id == 0) {
                return;
            }
            slot.id = 0;
        }
        void Remove(std::uint64_t id) override {
            for (auto& slot : slots) {
                if (slot.id == id) {
                    Kill(slot);
                    break;
                }
            }
            CompactIfIdle();
        }
        void CompactIfIdle() {
            if (raising > 0) {
                return;
            }
            std::erase_if(slots, [](const Slot& slot) { return slot.id == 0; });
        }
    };

    std::shared_ptr<State> state_;
};

}  // namespace engine
