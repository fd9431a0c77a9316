#pragma once
// Task<T>: an eager coroutine task. Calling a coroutine that returns Task<T> runs its body at once, up to its
// first suspension; awaiting a finished task continues at once; an exception leaving the body is carried by
// the task and rethrown at whoever awaits it (or reads Result()).
//
// Ownership: a Task owns its coroutine frame. Destroying a Task whose coroutine is suspended destroys the
// frame there: its locals are destroyed, the tasks it owns are destroyed with it, and the awaitables it sits
// in unhook themselves (from the scheduler, from a completion source), so it is never resumed afterwards.
// A coroutine awaiting a task that is destroyed before finishing is never resumed (its own owner frees it).
// Forget() hands a task to the current scheduler, which frees it when it ends or when the scheduler goes.
//
// Threads: main thread only. Continuations run synchronously on the thread that finishes the awaited work.
//
// Coroutine rules on this toolchain: name a lambda (or the task) in a variable before a co_await expression
// uses it; coroutine lambdas must not capture (their captures die with the lambda object): pass parameters
// by value instead.

#include <engine/tasks/cancellation.h>
#include <engine/tasks/scheduler.h>

#include <concepts>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

template <typename T = void>
class Task;

namespace detail {

class PromiseBase;

// The awaiter side of an await on a task, so either side can cut the link when it goes first.
struct TaskAwaitLink {
    PromiseBase* child = nullptr;
};

class PromiseBase {
  public:
    PromiseBase() = default;
    PromiseBase(const PromiseBase&) = delete;
    PromiseBase& operator=(const PromiseBase&) = delete;
    ~PromiseBase() {
        if (link_ != nullptr) {
            link_->child = nullptr;  // the awaiter stays suspended; nothing will resume it from here
        }
    }

    std::suspend_never initial_suspend() const noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename P>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<P> self) noexcept {
            PromiseBase& promise = self.promise();
            if (promise.link_ != nullptr) {
                promise.link_->child = nullptr;
                promise.link_ = nullptr;
            }
            std::coroutine_handle<> next = std::exchange(promise.continuation_, nullptr);
            return next ? next : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { error_ = std::current_exception(); }

    const std::exception_ptr& Error() const noexcept { return error_; }

    void Attach(std::coroutine_handle<> continuation, TaskAwaitLink& link) {
        if (continuation_) {
            throw std::logic_error("Task awaited by two coroutines at once");
        }
        continuation_ = continuation;
        link_ = &link;
        link.child = this;
    }
    void Detach() noexcept {
        continuation_ = nullptr;
        link_ = nullptr;
    }

  protected:
    std::exception_ptr error_;

  private:
    std::coroutine_handle<> continuation_;
    TaskAwaitLink* link_ = nullptr;
};

template <typename T>
class Promise final : public PromiseBase {
  public:
    Task<T> get_return_object() noexcept;
    template <typename U = T>
    requires std::constructible_from<T, U&&>
    void return_value(U&& value) { value_.emplace(std::forward<U>(value)); }

    T& Value() { return *value_; }

  private:
    std::optional<T> value_;
};

template <>
class Promise<void> final : public PromiseBase {
  public:
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
    void Value() const noexcept {}
};

bool IsCanceledError(const std::exception_ptr& error) noexcept;

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
  public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;
    using ValueType = T;

    // An empty task (no coroutine); awaiting it throws std::logic_error.
    Task() = default;
    explicit Task(Handle handle) noexcept : handle_(handle) {}
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool Valid() const noexcept { return static_cast<bool>(handle_); }
    bool IsDone() const noexcept { return handle_ && handle_.done(); }
    bool IsFaulted() const noexcept { return IsDone() && handle_.promise().Error() != nullptr; }
    bool IsCanceled() const noexcept {
        return IsFaulted() && detail::IsCanceledError(handle_.promise().Error());
    }
    bool IsCompletedSuccessfully() const noexcept { return IsDone() && handle_.promise().Error() == nullptr; }
    std::exception_ptr Error() const noexcept { return IsDone() ? handle_.promise().Error() : nullptr; }

    // The result of a finished task; rethrows its error. std::logic_error when it has not finished.
    decltype(auto) Result() & {
        CheckFinished();
        return handle_.promise().Value();
    }
    decltype(auto) Result() && {
        CheckFinished();
        if constexpr (!std::is_void_v<T>) {
            return T(std::move(handle_.promise().Value()));
        }
    }

    // Destroys the coroutine (see the ownership notes above) and leaves the task empty.
    void Reset() noexcept {
        if (handle_) {
            std::exchange(handle_, {}).destroy();
        }
    }

    template <bool Move>
    class Awaiter {
      public:
        explicit Awaiter(Handle handle) noexcept : handle_(handle) {}
        Awaiter(const Awaiter&) = delete;
        Awaiter& operator=(const Awaiter&) = delete;
        ~Awaiter() {
            if (link_.child != nullptr) {
                link_.child->Detach();  // we are destroyed first: the task must not resume a dead frame
            }
        }

        bool await_ready() const {
            if (!handle_) {
                throw std::logic_error("co_await on an empty Task");
            }
            return handle_.done();
        }
        void await_suspend(std::coroutine_handle<> awaiting) { handle_.promise().Attach(awaiting, link_); }
        decltype(auto) await_resume() {
            promise_type& promise = handle_.promise();
            if (promise.Error()) {
                std::rethrow_exception(promise.Error());
            }
            if constexpr (std::is_void_v<T>) {
                return;
            } else if constexpr (Move) {
                return T(std::move(promise.Value()));
            } else {
                return promise.Value();
            }
        }

      private:
        Handle handle_;
        detail::TaskAwaitLink link_;
    };

    Awaiter<false> operator co_await() & noexcept { return Awaiter<false>(handle_); }
    Awaiter<true> operator co_await() && noexcept { return Awaiter<true>(handle_); }

  private:
    void CheckFinished() const {
        if (!IsDone()) {
            throw std::logic_error(handle_ ? "Result of a Task that has not finished"
                                           : "Result of an empty Task");
        }
        if (handle_.promise().Error()) {
            std::rethrow_exception(handle_.promise().Error());
        }
    }

    Handle handle_;
};

namespace detail {
template <typename T>
Task<T> Promise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace detail

// Ready-made tasks.
Task<void> CompletedTask();
template <typename T>
Task<std::decay_t<T>> FromResult(T value) {
    co_return std::move(value);
}

// TaskCompletionSource<T>: a task finished by hand. The first of SetResult, SetException and SetCanceled
// wins (it returns true); later calls are ignored and return false.
//
// Ownership: the source and its tasks share one state; a task may outlive the source (if the source is
// destroyed unfinished, its tasks simply never finish). Every GetTask() call gives a new task that finishes
// with the state; each receives a copy of the result.
//
// Threads: main thread only. Waiters resume synchronously inside the winning Set call; to finish one from
// another thread, Post the Set call to the MainThreadScheduler.
template <typename T = void>
class TaskCompletionSource {
    struct State;

  public:
    TaskCompletionSource() : state_(std::make_shared<State>()) {}

    Task<T> GetTask() const { return Wait(state_); }

    template <typename U = T>
    requires(!std::is_void_v<U> && std::constructible_from<T, U&&>) bool SetResult(U&& value) {
        if (state_->completed) {
            return false;
        }
        state_->value.emplace(std::forward<U>(value));
        return Finish(nullptr);
    }
    bool SetResult() requires std::is_void_v<T> { return !state_->completed && Finish(nullptr); }
    bool SetException(std::exception_ptr error) {
        if (!error) {
            error =
                std::make_exception_ptr(std::logic_error("TaskCompletionSource::SetException with no error"));
        }
        return !state_->completed && Finish(std::move(error));
    }
    bool SetCanceled() { return SetException(std::make_exception_ptr(OperationCanceled())); }

    bool IsCompleted() const noexcept { return state_->completed; }

  private:
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        bool completed = false;
        std::vector<std::coroutine_handle<>*> waiters;  // slots of the awaiters parked below
    };

    class StateAwaiter {
      public:
        explicit StateAwaiter(State& state) : state_(state) {}
        StateAwaiter(const StateAwaiter&) = delete;
        StateAwaiter& operator=(const StateAwaiter&) = delete;
        ~StateAwaiter() {
            if (!handle_) {
                return;
            }
            // Destroyed while parked (its frame went away): blank the slot, the resumer may be mid-walk.
            for (auto& slot : state_.waiters) {
                if (slot == &handle_) {
                    slot = nullptr;
                }
            }
        }
        bool await_ready() const noexcept { return state_.completed; }
        void await_suspend(std::coroutine_handle<> handle) {
            handle_ = handle;
            state_.waiters.push_back(&handle_);
        }
        decltype(auto) await_resume() const {
            if (state_.error) {
                std::rethrow_exception(state_.error);
            }
            if constexpr (!std::is_void_v<T>) {
                return static_cast<T>(*state_.value);
            }
        }

      private:
        State& state_;
        std::coroutine_handle<> handle_;
    };

    static Task<T> Wait(std::shared_ptr<State> state) { co_return co_await StateAwaiter(*state); }

    bool Finish(std::exception_ptr error) {
        std::shared_ptr<State> keep = state_;  // a waiter may destroy this source
        State& state = *keep;
        state.error = std::move(error);
        state.completed = true;
        for (std::size_t i = 0; i < state.waiters.size(); ++i) {
            std::coroutine_handle<>* slot = std::exchange(state.waiters[i], nullptr);
            if (slot != nullptr) {
                std::coroutine_handle<> handle = std::exchange(*slot, nullptr);
                handle.resume();
            }
        }
        state.waiters.clear();
        return true;
    }

    std::shared_ptr<State> state_;
};

template <typename T = void>
Task<T> FromException(std::exception_ptr error) {
    TaskCompletionSource<T> source;
    source.SetException(std::move(error));
    return source.GetTask();
}
template <typename T = void>
Task<T> FromCanceled() {
    return FromException<T>(std::make_exception_ptr(OperationCanceled()));
}

// Waits for every task, then rethrows the first error in list order, if any. Finishes at once when all
// have already finished (or the list is empty). The returned task owns the given tasks.
Task<void> WhenAll(std::vector<Task<void>> tasks);

namespace detail {
// The waiting both WhenAll forms share; `tasks` stays owned by the caller's frame, which awaits this at once.
template <typename T>
Task<void> AwaitEachThenRethrowFirst(std::vector<Task<T>>& tasks) {
    std::exception_ptr first;
    for (auto& task : tasks) {
        try {
            co_await task;
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}
}  // namespace detail

template <typename T>
requires(!std::is_void_v<T>) Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
    co_await detail::AwaitEachThenRethrowFirst(tasks);
    std::vector<T> results;
    results.reserve(tasks.size());
    for (auto& task : tasks) {
        results.push_back(std::move(task).Result());
    }
    co_return results;
}

namespace detail {
template <typename T>
Task<void> AsVoidTask(Task<T> task) {
    co_await task;
}
inline Task<void> AsVoidTask(Task<void> task) {
    return task;
}

}  // namespace detail

template <typename... Ts>
requires(sizeof...(Ts) > 1) Task<void> WhenAll(Task<Ts>&&... tasks) {
    std::vector<Task<void>> all;
    all.reserve(sizeof...(Ts));
    (all.push_back(detail::AsVoidTask(std::move(tasks))), ...);
    return WhenAll(std::move(all));
}

namespace detail {

// A fire-and-forget flow: starts suspended so it can be adopted first, frees itself when it ends.
struct DetachedFlow {
    struct promise_type {
        DetachedFlowNode node;
        ~promise_type() {
            if (node.owner != nullptr) {
                node.owner->Release(node);
            }
        }
        DetachedFlow get_return_object() noexcept {
            return DetachedFlow{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept {}
    };
    std::coroutine_handle<promise_type> handle;
};

void LogForgottenError(const std::exception_ptr& error);

template <typename T>
DetachedFlow RunForgotten(Task<T> task) {
    try {
        co_await task;
    } catch (...) {
        LogForgottenError(std::current_exception());
    }
}

}  // namespace detail

// Fire-and-forget: lets `task` run to its end. Its first error ends the flow and is logged ("Unhandled
// exception in a fire-and-forget task: " + what); OperationCanceled ends it quietly. While unfinished the
// flow is owned by `owner` (default: the current scheduler), which destroys it if it is torn down first;
// with no owner it frees itself when it ends.
template <typename T>
void Forget(Task<T> task, MainThreadScheduler* owner = MainThreadScheduler::Current()) {
    if (!task.Valid()) {
        return;
    }
    if (task.IsDone()) {
        if (task.Error()) {
            detail::LogForgottenError(task.Error());
        }
        return;
    }
    auto flow = detail::RunForgotten(std::move(task));
    flow.handle.promise().node.handle = flow.handle;
    if (owner != nullptr) {
        owner->Adopt(flow.handle.promise().node);
    }
    flow.handle.resume();
}

}  // namespace engine
