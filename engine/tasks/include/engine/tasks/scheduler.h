#pragma once
// The main-thread scheduler: next-frame and delay waiters, work posted from other threads, and the
// fire-and-forget flows it owns. The frame loop sets its clock (SetTime) and calls Pump once per frame.
//
// Pump order: next-frame waiters queued before this Pump began, then delays that are due by Now(), then
// work posted before this Pump began (in posting order). Whatever is queued while a Pump runs waits for the
// next one, so a flow awaiting NextFrame() in a loop advances exactly one step per frame.
//
// Cancellation: NextFrame and Delay take a token. A waiter whose token is cancelled resumes on the next Pump
// (a pending delay does not wait for its due time) and OperationCanceled is thrown at its co_await; if the
// token is already cancelled when awaited, it throws at once without suspending. This is how a scene ends
// its pending flows: it cancels its source on unload and they unwind on the next frame, before anything
// else of theirs runs. Destructors run, but code after a cancelled await does not.
//
// Ownership and lifetime: the scheduler does not own the coroutines that wait on it, only refers to them;
// a coroutine frame destroyed while waiting unhooks itself. It does own the flows handed to Forget() while
// it is current. Destroying the scheduler destroys those flows (and everything they await), drops posted
// work without running it, and lets go of every other waiter, which is then never resumed: its owner (the
// Task holding it) frees it as usual. Nothing is resumed during teardown.
//
// Threads: Post and Current are thread-safe; everything else is main-thread only.

#include <engine/tasks/cancellation.h>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadScheduler;

namespace detail {

// What an awaitable parked on the scheduler shares with it. The scheduler resets `scheduler` when it lets
// go of the waiter (resumed or torn down), so the awaitable knows whether it must unhook itself.
struct ScheduledWait {
    MainThreadScheduler* scheduler = nullptr;
    CancellationToken token;
    bool queued = false;
};

// Intrusive list node of a fire-and-forget flow owned by a scheduler (lives in the flow's frame).
// Work posted without a heap allocation (answers that arrive again and again, say). The poster owns the
// node and keeps it alive until exactly one of `run` (during a Pump) or `drop` (the scheduler destroyed
// with it still queued) is called. A node is queued at most once at a time.
struct PostedNode {
    void (*run)(PostedNode&) = nullptr;
    void (*drop)(PostedNode&) = nullptr;
};

struct DetachedFlowNode {
    DetachedFlowNode* prev = nullptr;
    DetachedFlowNode* next = nullptr;
    MainThreadScheduler* owner = nullptr;
    std::coroutine_handle<> handle;
};

}  // namespace detail

// Awaitable returned by NextFrame(): resumes on the next Pump.
class NextFrameAwaitable {
  public:
    NextFrameAwaitable(MainThreadScheduler& scheduler, CancellationToken token)
        : scheduler_(&scheduler), token_(std::move(token)) {}
    NextFrameAwaitable(const NextFrameAwaitable& other)
        : scheduler_(other.scheduler_), token_(other.token_) {}
    NextFrameAwaitable& operator=(const NextFrameAwaitable&) = delete;
    ~NextFrameAwaitable();

    bool await_ready() const noexcept { return token_.IsCancellationRequested(); }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const { token_.ThrowIfCancellationRequested(); }

  private:
    MainThreadScheduler* scheduler_;
    CancellationToken token_;
    detail::ScheduledWait wait_;
};

// Awaitable returned by Delay(): resumes on the first Pump at which Now() has reached the start time plus
// the delay (within a microsecond, so frame deltas that accumulate rounding land on the expected frame).
// The start time is Now() when the co_await begins. A delay of zero, a negative one or NaN resumes on the
// next Pump.
class DelayAwaitable {
  public:
    DelayAwaitable(MainThreadScheduler& scheduler, double seconds, CancellationToken token)
        : scheduler_(&scheduler), seconds_(seconds > 0.0 ? seconds : 0.0), token_(std::move(token)) {}
    DelayAwaitable(const DelayAwaitable& other)
        : scheduler_(other.scheduler_), seconds_(other.seconds_), token_(other.token_) {}
    DelayAwaitable& operator=(const DelayAwaitable&) = delete;
    ~DelayAwaitable();

    bool await_ready() const noexcept { return token_.IsCancellationRequested(); }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const { token_.ThrowIfCancellationRequested(); }

  private:
    MainThreadScheduler* scheduler_;
    double seconds_;
    CancellationToken token_;
    detail::ScheduledWait wait_;
};

class MainThreadScheduler {
  public:
    MainThreadScheduler();
    ~MainThreadScheduler();
    MainThreadScheduler(const MainThreadScheduler&) = delete;
    MainThreadScheduler& operator=(const MainThreadScheduler&) = delete;

    // The scheduler the free awaitables (NextFrame, Delay) and Forget use. The engine sets it at start-up;
    // tests set their own (ScopedCurrentScheduler). A scheduler that is current clears it when destroyed.
    static MainThreadScheduler* Current();
    static void SetCurrent(MainThreadScheduler* scheduler);

    // Seconds on the loop's clock (virtual time in tests). Set by the frame loop before Pump.
    double Now() const { return now_; }
    void SetTime(double seconds) { now_ = seconds; }

    // Runs one frame's continuations (see the order above). Must not be called from inside a Pump.
    void Pump();
    // Advances the clock by `deltaSeconds`, then pumps.
    void RunFrame(double deltaSeconds);
    // Number of Pumps so far.
    std::uint64_t FrameCount() const { return frameCount_; }

    // Queues `work` to run on the main thread during the next Pump. Thread-safe. An exception thrown by the
    // work is logged and the remaining work still runs.
    void Post(std::function<void()> work);
    // The same for a node the poster owns (see detail::PostedNode); runs in order with the other work.
    void Post(detail::PostedNode& node);

    NextFrameAwaitable NextFrame(CancellationToken token = {}) { return {*this, std::move(token)}; }
    DelayAwaitable Delay(double seconds, CancellationToken token = {}) {
        return {*this, seconds, std::move(token)};
    }
    template <typename Rep, typename Period>
    DelayAwaitable Delay(std::chrono::duration<Rep, Period> duration, CancellationToken token = {}) {
        return {*this, std::chrono::duration<double>(duration).count(), std::move(token)};
    }

    // Coroutines currently waiting on a next frame or a delay.
    std::size_t WaitingCount() const;
    // Fire-and-forget flows owned by this scheduler that have not finished.
    std::size_t OwnedFlowCount() const;

    // Used by the awaitables and Forget; not for callers.
    void QueueNextFrame(std::coroutine_handle<> handle, detail::ScheduledWait& wait);
    void QueueDelay(double seconds, std::coroutine_handle<> handle, detail::ScheduledWait& wait);
    void Unhook(detail::ScheduledWait& wait);
    void Adopt(detail::DetachedFlowNode& node);
    void Release(detail::DetachedFlowNode& node);

  private:
    struct FrameWaiter {
        std::coroutine_handle<> handle;
        detail::ScheduledWait* wait;
    };
    struct DelayWaiter {
        double due;
        std::uint64_t sequence;
        std::coroutine_handle<> handle;
        detail::ScheduledWait* wait;
    };

    static void ResumeWaiter(std::coroutine_handle<>& handle, detail::ScheduledWait*& wait);
    void RunPostedWork();

    double now_ = 0.0;
    std::uint64_t frameCount_ = 0;
    std::uint64_t delaySequence_ = 0;
    bool pumping_ = false;

    // Each pair swaps or refills per Pump and keeps its capacity, so a steady frame allocates nothing.
    std::vector<FrameWaiter> nextFrame_;
    std::vector<FrameWaiter> resumingFrame_;
    std::vector<DelayWaiter> delays_;
    std::vector<DelayWaiter> dueDelays_;

    // One of the two is set; a node costs no allocation once the lists have grown.
    struct PostedWork {
        std::function<void()> work;
        detail::PostedNode* node = nullptr;
    };
    mutable std::mutex postMutex_;
    std::vector<PostedWork> posted_;
    std::vector<PostedWork> runningPosted_;

    detail::DetachedFlowNode* flows_ = nullptr;
    std::size_t flowCount_ = 0;
};

// Makes a scheduler current for a scope and restores the previous one afterwards.
class ScopedCurrentScheduler {
  public:
    explicit ScopedCurrentScheduler(MainThreadScheduler& scheduler)
        : previous_(MainThreadScheduler::Current()) {
        MainThreadScheduler::SetCurrent(&scheduler);
    }
    ~ScopedCurrentScheduler() { MainThreadScheduler::SetCurrent(previous_); }
    ScopedCurrentScheduler(const ScopedCurrentScheduler&) = delete;
    ScopedCurrentScheduler& operator=(const ScopedCurrentScheduler&) = delete;

  private:
    MainThreadScheduler* previous_;
};

namespace detail {
// The current scheduler, or std::logic_error naming `what` when there is none.
MainThreadScheduler& CurrentSchedulerFor(const char* what);
}  // namespace detail

// Awaitables on the current scheduler. They throw std::logic_error when no scheduler is current.
NextFrameAwaitable NextFrame(CancellationToken token = {});
DelayAwaitable Delay(double seconds, CancellationToken token = {});
template <typename Rep, typename Period>
DelayAwaitable Delay(std::chrono::duration<Rep, Period> duration, CancellationToken token = {}) {
    return detail::CurrentSchedulerFor("Delay").Delay(duration, std::move(token));
}

}  // namespace engine
