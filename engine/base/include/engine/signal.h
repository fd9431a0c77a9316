#pragma once
// Signals owned by their publishers. A publisher keeps a `Signal<Args...>` private and exposes its
// `Sink<Args...>`: only the owner can raise or clear it, subscribers can only connect.
//
//   class Wallet {
//     public:
//       engine::Sink<int> CoinsChanged() { return coinsChanged_; }
//     private:
//       engine::Signal<int> coinsChanged_;
//   };
//   engine::ScopedConnection c = wallet.CoinsChanged().Connect([](int coins) { ... });
//
// `Connect` returns a ScopedConnection that disconnects itself when dropped, so a subscriber cannot be
// called after it is gone. The rare subscriber that must outlive every scope uses `ConnectExplicit`,
// which returns a plain Connection (it stays connected until disconnected by hand or the signal dies).
// Raising is safe while handlers connect or disconnect: disconnected ones are skipped at once, new ones
// are first called on the next raise. Raising with no handler does nothing and never allocates.
//
// Ownership: the signal owns its handlers. A Connection or Sink may outlive the signal (they then do
// nothing).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

namespace detail {
struct SignalStateBase {
    virtual ~SignalStateBase() = default;
    virtual void Remove(std::uint64_t id) = 0;
};
}  // namespace detail

class Connection {
  public:
    Connection() = default;
    Connection(std::weak_ptr<detail::SignalStateBase> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}

    void Disconnect() {
        if (auto state = state_.lock()) {
            state->Remove(id_);
        }
        state_.reset();
        id_ = 0;
    }
    bool Connected() const { return id_ != 0 && !state_.expired(); }

  private:
    std::weak_ptr<detail::SignalStateBase> state_;
    std::uint64_t id_ = 0;
};

class ScopedConnection {
  public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : connection_(std::move(c)) {}  // NOLINT: implicit by design
    ScopedConnection(ScopedConnection&& other) noexcept : connection_(std::exchange(other.connection_, {})) {}
    ScopedConnection& operator=(ScopedConnection&& other) noexcept {
        if (this != &other) {
            connection_.Disconnect();
            connection_ = std::exchange(other.connection_, {});
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { connection_.Disconnect(); }

    void Disconnect() { connection_.Disconnect(); }
    bool Connected() const { return connection_.Connected(); }
    // Gives up the scope: the handler then stays connected until disconnected by hand.
    Connection Release() { return std::exchange(connection_, {}); }

  private:
    Connection connection_;
};

template <typename... Args>
class Sink;

namespace detail {

template <typename... Args>
struct SignalState final : SignalStateBase {
    struct Slot {
        std::uint64_t id;
        const void* owner;
        std::function<void(Args...)> handler;
    };
    // A deque keeps the handler being called in place while handlers are added during a raise; dead
    // slots are only erased once no raise runs.
    std::deque<Slot> slots;
    std::uint64_t nextId = 1;
    int raising = 0;

    std::uint64_t Add(std::function<void(Args...)> handler, const void* owner) {
        const std::uint64_t id = nextId++;
        slots.push_back(Slot{id, owner, std::move(handler)});
        return id;
    }
    void Remove(std::uint64_t id) override {
        for (auto& slot : slots) {
            if (slot.id == id) {
                slot.id = 0;
                break;
            }
        }
        CompactIfIdle();
    }
    void RemoveOwner(const void* owner) {
        if (owner == nullptr) {
            return;
        }
        for (auto& slot : slots) {
            if (slot.owner == owner) {
                slot.id = 0;
            }
        }
        CompactIfIdle();
    }
    void CompactIfIdle() {
        if (raising == 0) {
            std::erase_if(slots, [](const Slot& slot) { return slot.id == 0; });
        }
    }
};

}  // namespace detail

// The publisher's side. Keep it private and expose Sink().
template <typename... Args>
class Signal {
  public:
    using Handler = std::function<void(Args...)>;

    Signal() : state_(std::make_shared<State>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    Signal(Signal&&) noexcept = default;
    Signal& operator=(Signal&&) noexcept = default;

    // Calls every live handler in the order they were connected. Arguments are passed as lvalues, so
    // handlers taking by value get copies.
    void Raise(Args... args) const {
        std::shared_ptr<State> keep = state_;  // a handler may destroy the signal's owner
        State& s = *keep;
        ++s.raising;
        const std::size_t count = s.slots.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (s.slots[i].id != 0) {
                s.slots[i].handler(args...);
            }
        }
        --s.raising;
        s.CompactIfIdle();
    }

    // Disconnects every handler (the owner's reset, e.g. when a window is reused).
    void Clear() {
        for (auto& slot : state_->slots) {
            slot.id = 0;
        }
        state_->CompactIfIdle();
    }

    std::size_t HandlerCount() const {
        std::size_t n = 0;
        for (const auto& slot : state_->slots) {
            n += slot.id != 0 ? 1 : 0;
        }
        return n;
    }
    bool Empty() const { return HandlerCount() == 0; }

    Sink<Args...> GetSink() const { return Sink<Args...>(state_); }
    operator Sink<Args...>() const { return GetSink(); }  // NOLINT: a publisher returns its signal as a sink

  private:
    using State = detail::SignalState<Args...>;
    std::shared_ptr<State> state_;
};

// The subscriber's view of a Signal: connect only.
template <typename... Args>
class Sink {
  public:
    using Handler = std::function<void(Args...)>;

    Sink() = default;

    // Connected until the returned connection is dropped.
    ScopedConnection Connect(Handler handler) const {
        return ScopedConnection(ConnectExplicit(std::move(handler)));
    }

    // Connected until disconnected by hand, by DisconnectOwner(owner), or until the signal dies.
    Connection ConnectExplicit(Handler handler, const void* owner = nullptr) const {
        auto state = state_.lock();
        if (!state) {
            return {};
        }
        const std::uint64_t id = state->Add(std::move(handler), owner);
        return Connection(std::weak_ptr<detail::SignalStateBase>(state), id);
    }

    // Disconnects every handler connected with this owner token.
    void DisconnectOwner(const void* owner) const {
        if (auto state = state_.lock()) {
            state->RemoveOwner(owner);
        }
    }

  private:
    friend class Signal<Args...>;
    explicit Sink(const std::shared_ptr<detail::SignalState<Args...>>& state) : state_(state) {}
    std::weak_ptr<detail::SignalState<Args...>> state_;
};

}  // namespace engine
