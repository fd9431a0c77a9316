/*
 * Carries a one-way cancel signal from a source to its tokens and runs the callbacks registered on
 * them. Both sides meet in one mutex-guarded state, while a registration holds only a weak
 * reference and a slot id, so it may outlive that state. Cancelling flips the flag once, then
 * calls the callbacks in registration order with the lock released. Registering after that runs
 * the callback on the spot. A linked source is built from the same parts: a callback on its
 * parents cancels the child.
 */
#include <engine/log.h>
#include <engine/tasks/cancellation.h>

#include <atomic>
#include <exception>
#include <mutex>
#include <string>

namespace engine {
namespace detail {

struct CancellationState {
    struct Slot {
        std::uint64_t id;
        std::function<void()> callback;
    };

    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::vector<Slot> slots;
    // Ids start at 1 so that 0 can mark a slot whose callback was taken or removed.
    std::uint64_t nextId = 1;
    bool running = false;

    // Finds nothing once Cancel has taken the callback, so a callback that unregisters itself
    // passes through here without effect, and no call waits for a running callback to end.
    void Remove(std::uint64_t id) {
        std::function<void()> dropped;  // destroyed outside the lock: it may own a registration
        std::lock_guard lock(mutex);
        for (auto it = slots.begin(); it != slots.end(); ++it) {
            if (it->id != id) {
                continue;
            }
            dropped = std::move(it->callback);
            if (running) {
                it->id = 0;  // the runner walks by index; keep positions stable
            } else {
                slots.erase(it);
            }
            return;
        }
    }

    void Cancel() {
        {
            // Register tests the flag under this same mutex, so a racing registration either lands
            // in slots before the walk starts or sees the flag and runs its own callback; none is
            // lost.
            std::lock_guard lock(mutex);
            if (cancelled.load(std::memory_order_relaxed)) {
                return;
            }
            // Release pairs with the acquire loads in IsCancellationRequested, which take no lock.
            cancelled.store(true, std::memory_order_release);
            running = true;
        }
        // One slot at a time under the lock, so a callback may unregister later ones (or itself).
        for (std::size_t i = 0;; ++i) {
            std::function<void()> callback;
            {
                std::lock_guard lock(mutex);
                if (i >= slots.size()) {
                    slots.clear();
                    running = false;
                    break;
                }
                if (slots[i].id == 0) {
                    continue;
                }
                // Taken out and zeroed before the lock is dropped, because the callback may call
                // Unregister, which locks this non-recursive mutex again.
                callback = std::move(slots[i].callback);
                slots[i].id = 0;
            }
            try {
                callback();
            } catch (const std::exception& e) {
                log::Error(std::string("Cancellation callback failed: ") + e.what());
            } catch (...) {
                log::Error("Cancellation callback failed with a non-standard exception");
            }
        }
    }
};

}  // namespace detail

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
    // Without this check a self-move would unregister the callback it is meant to keep.
    if (this != &other) {
        Unregister();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void CancellationRegistration::Unregister() {
    if (id_ != 0) {
        if (auto state = state_.lock()) {
            state->Remove(id_);
        }
    }
    state_.reset();
    id_ = 0;
}

bool CancellationToken::IsCancellationRequested() const {
    return state_ != nullptr && state_->cancelled.load(std::memory_order_acquire);
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) {
        throw OperationCanceled();
    }
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    if (!state_ || !callback) {
        return {};
    }
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled.load(std::memory_order_relaxed)) {
            std::uint64_t id = state_->nextId++;
            state_->slots.push_back({id, std::move(callback)});
            return CancellationRegistration(state_, id);
        }
    }
    // Already cancelled: the callback runs on the calling thread with the mutex released, and its
    // exception reaches the caller, whereas Cancel logs it.
    callback();
    return {};
}

CancellationSource::CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}
CancellationSource::~CancellationSource() = default;
CancellationSource::CancellationSource(CancellationSource&&) noexcept = default;
CancellationSource& CancellationSource::operator=(CancellationSource&&) noexcept = default;

CancellationSource CancellationSource::CreateLinked(std::initializer_list<CancellationToken> parents) {
    return CreateLinked(std::vector<CancellationToken>(parents));
}

CancellationSource CancellationSource::CreateLinked(const std::vector<CancellationToken>& parents) {
    CancellationSource linked;
    std::weak_ptr<detail::CancellationState> weak = linked.state_;
    // A parent that is already cancelled runs the lambda inside Register, so the child is returned
    // cancelled.
    for (const auto& parent : parents) {
        // Weak: the parent must not keep the linked state alive, and must not cancel it once it is gone.
        linked.parentLinks_.push_back(parent.Register([weak] {
            if (auto state = weak.lock()) {
                state->Cancel();
            }
        }));
    }
    return linked;
}

bool CancellationSource::IsCancellationRequested() const {
    return state_ != nullptr && state_->cancelled.load(std::memory_order_acquire);
}

void CancellationSource::Cancel() {
    if (state_) {
        state_->Cancel();
    }
}

}  // namespace engine
