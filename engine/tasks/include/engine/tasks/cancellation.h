#pragma once
// Cooperative cancellation: a CancellationSource owns a flag that its CancellationTokens read.
//
// Ownership: the source and its tokens share one state, so a token stays valid (and keeps reporting the
// last state) after its source is gone. Destroying a source does NOT cancel it: an owner that goes away
// (a scene being unloaded) calls Cancel() first, which is what ends the work waiting on its token.
// A default-constructed token has no source and is never cancelled.
//
// Threads: Cancel, Register and the queries are thread-safe. Callbacks run on the thread that calls Cancel,
// in registration order; the scheduler awaitables of this module only read the flag, so a token may be
// cancelled from any thread without racing the main thread.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// Thrown into a flow that waited on a cancelled token, and carried by a cancelled task.
class OperationCanceled : public std::runtime_error {
  public:
    OperationCanceled() : std::runtime_error("The operation was canceled.") {}
    explicit OperationCanceled(const std::string& what) : std::runtime_error(what) {}
};

namespace detail {
struct CancellationState;
}

// Keeps a callback registered on a token; destroying or resetting it removes the callback.
// A registration may outlive its source (it then does nothing).
class CancellationRegistration {
  public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, std::uint64_t id)
        : state_(std::move(state)), id_(id) {}
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration() { Unregister(); }

    // Removes the callback if it has not run yet. Safe to call from inside any cancellation callback.
    void Unregister();
    bool Registered() const { return id_ != 0 && !state_.expired(); }

  private:
    std::weak_ptr<detail::CancellationState> state_;
    std::uint64_t id_ = 0;
};

class CancellationToken {
  public:
    CancellationToken() = default;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state) : state_(std::move(state)) {}

    // The empty token: no source, never cancelled.
    static CancellationToken None() { return {}; }

    bool IsCancellationRequested() const;
    // False for the empty token.
    bool CanBeCanceled() const { return state_ != nullptr; }
    // Throws OperationCanceled when cancelled.
    void ThrowIfCancellationRequested() const;

    // Calls `callback` once when the source is cancelled; at once (before returning) if it already is.
    // On the empty token the callback is never called. Keep the registration alive for as long as the
    // callback may run.
    [[nodiscard]] CancellationRegistration Register(std::function<void()> callback) const;

    friend bool operator==(const CancellationToken& a, const CancellationToken& b) {
        return a.state_ == b.state_;
    }

  private:
    std::shared_ptr<detail::CancellationState> state_;
};

class CancellationSource {
  public:
    CancellationSource();
    ~CancellationSource();
    CancellationSource(CancellationSource&&) noexcept;
    CancellationSource& operator=(CancellationSource&&) noexcept;
    CancellationSource(const CancellationSource&) = delete;
    CancellationSource& operator=(const CancellationSource&) = delete;

    // A source that is cancelled when any of `parents` is (or already was), and can be cancelled on its own.
    // It unhooks from the parents when destroyed.
    static CancellationSource CreateLinked(std::initializer_list<CancellationToken> parents);
    static CancellationSource CreateLinked(const std::vector<CancellationToken>& parents);

    CancellationToken Token() const { return CancellationToken(state_); }
    bool IsCancellationRequested() const;
    // Sets the flag and runs the callbacks once; later calls do nothing. An exception thrown by a callback
    // is logged and the remaining callbacks still run.
    void Cancel();

  private:
    std::shared_ptr<detail::CancellationState> state_;
    std::vector<CancellationRegistration> parentLinks_;
};

}  // namespace engine
