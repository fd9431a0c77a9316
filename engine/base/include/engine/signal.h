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
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
struct SignalStateBase {
    virtual ~SignalStateBase() = default;
    virtual void Remove(std::uint64_t id) = 0;
    virtual bool Has(std::uint64_t id) const = 0;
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
    // False once disconnected by any means: by hand, by owner token, by Clear, or with the signal.
    bool Connected() const {
        auto state = state_.lock();
        return id_ != 0 && state && state->Has(id_);
    }

  private:
    std::weak_ptr<detail::SignalStateBase> state_;
    std::uint64_t id_ = 0;
};

class ScopedConnection {
  public:
    ScopedConnection() = default;
    explicit ScopedConnection(Connection c) : connection_(std::move(c)) {}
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
    // Handlers connected while a raise runs wait in `pending`, so `slots` never moves under the
    // handler being called; dead slots (id 0) are only erased once no raise runs.
    std::vector<Slot> slots;
    std::vector<Slot> pending;
    std::uint64_t nextId = 1;
    std::size_t dead = 0;  // slots killed since the last Settle, so a raise settles only when needed
    int raising = 0;
    // Set when the signal dies during one of its raises: the state then frees itself once the
    // outermost raise returns.
    std::shared_ptr<SignalState> self;

    std::uint64_t Add(std::function<void(Args...)> handler, const void* owner) {
        const std::uint64_t id = nextId++;
        (raising > 0 ? pending : slots).push_back(Slot{id, owner, std::move(handler)});
        return id;
    }
    void Remove(std::uint64_t id) override {
        KillIf([id](const Slot& slot) { return slot.id == id; });
    }
    bool Has(std::uint64_t id) const override {
        for (const auto* list : {&slots, &pending}) {
            for (const auto& slot : *list) {
                if (slot.id == id) {
                    return true;
                }
            }
        }
        return false;
    }
    void RemoveOwner(const void* owner) {
        if (owner != nullptr) {
            KillIf([owner](const Slot& slot) { return slot.owner == owner; });
        }
    }
    void RemoveAll() {
        KillIf([](const Slot&) { return true; });
    }
    template <typename Pred>
    void KillIf(Pred pred) {
        for (auto* list : {&slots, &pending}) {
            for (auto& slot : *list) {
                if (slot.id != 0 && pred(slot)) {
                    slot.id = 0;
                    ++dead;
                }
            }
        }
        Settle();
    }
    // Erases dead slots and admits the pending ones, unless a raise runs.
    void Settle() {
        if (raising > 0 || (dead == 0 && pending.empty())) {
            return;
        }
        dead = 0;
        std::erase_if(slots, [](const Slot& slot) { return slot.id == 0; });
        for (auto& slot : pending) {
            if (slot.id != 0) {
                slots.push_back(std::move(slot));
            }
        }
        pending.clear();
    }
    // The outermost raise ends: a handler destroyed the signal (free the state, nothing runs on it
    // any more), or handlers came and went during the raise.
    void AfterRaise() {
        if (self) {
            std::shared_ptr<SignalState> last = std::move(self);
            return;
        }
        Settle();
    }
    std::size_t LiveCount() const {
        std::size_t n = 0;
        for (const auto* list : {&slots, &pending}) {
            for (const auto& slot : *list) {
                n += slot.id != 0 ? 1 : 0;
            }
        }
        return n;
    }
};

}  // namespace detail

// The publisher's side. Keep it private and expose its Sink.
template <typename... Args>
class Signal {
  public:
    using Handler = std::function<void(Args...)>;

    Signal() : state_(std::make_shared<State>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    Signal(Signal&&) noexcept = default;
    Signal& operator=(Signal&& other) noexcept {
        if (this != &other) {
            Orphan();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Signal() { Orphan(); }

    // Calls every live handler in the order they were connected. Arguments are passed as lvalues, so
    // handlers taking by value get copies.
    void Raise(Args... args) const {
        State* s = state_.get();
        if (s == nullptr || s->slots.empty()) {
            return;
        }
        ++s->raising;
        const std::size_t count = s->slots.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (s->slots[i].id != 0) {
                s->slots[i].handler(args...);
            }
        }
        if (--s->raising == 0 && (s->self || s->dead != 0 || !s->pending.empty())) {
            s->AfterRaise();
        }
    }

    // Disconnects every handler (the owner's reset, e.g. when a window is reused).
    void Clear() {
        if (state_) {
            state_->RemoveAll();
        }
    }

    std::size_t HandlerCount() const { return state_ ? state_->LiveCount() : 0; }
    bool Empty() const { return HandlerCount() == 0; }

    Sink<Args...> GetSink() const { return Sink<Args...>(state_); }
    operator Sink<Args...>() const { return GetSink(); }  // NOLINT: a publisher returns its signal as a sink

  private:
    using State = detail::SignalState<Args...>;

    // Dying while raising must not free the slots the raise walks: the state keeps itself alive and
    // the raise frees it once it has called the remaining handlers.
    void Orphan() {
        if (State* s = state_.get(); s != nullptr && s->raising > 0) {
            s->self = std::move(state_);
        }
        state_.reset();
    }

    std::shared_ptr<State> state_;
};

// The subscriber's view of a Signal: connect only.
template <typename... Args>
class Sink {
  public:
    using Handler = std::function<void(Args...)>;

    Sink() = default;

    // Connected until the returned connection is dropped.
    [[nodiscard]] ScopedConnection Connect(Handler handler) const {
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

    // Live handlers; 0 once the signal is gone. Read-only, so a test can see who is still connected.
    std::size_t HandlerCount() const {
        auto state = state_.lock();
        return state ? state->LiveCount() : 0;
    }

  private:
    friend class Signal<Args...>;
    explicit Sink(const std::shared_ptr<detail::SignalState<Args...>>& state) : state_(state) {}
    std::weak_ptr<detail::SignalState<Args...>> state_;
};

}  // namespace engine
