#include <engine/core/player.h>
#include <fw/app/tasks/cancellation_source_root.h>
#include <fw/app/tasks/extended_tasks.h>

#include <stdexcept>

namespace fw::app::ExtendedTasks {
namespace {

// Resumes the awaiting flow from the scheduler's posted-work queue. A TaskCompletionSource sits in
// between so that a flow destroyed before the work runs is simply not resumed.
engine::Task<void> SwitchToMainThreadQueue() {
    engine::MainThreadScheduler* scheduler = engine::MainThreadScheduler::Current();
    if (scheduler == nullptr) {
        return engine::CompletedTask();
    }
    engine::TaskCompletionSource<> posted;
    engine::Task<void> task = posted.GetTask();
    scheduler->Post([posted]() mutable { posted.SetResult(); });
    return task;
}

}  // namespace

engine::Task<void> WaitEngineOperation(std::shared_ptr<engine::AsyncOperation> operation,
                                       engine::CancellationToken token) {
    if (!token.CanBeCanceled()) {
        token = CancellationSourceRoot::Token();
    }
    while (operation != nullptr && !operation->IsDone() && !token.IsCancellationRequested()) {
        co_await engine::NextFrame();
    }
}

engine::Task<void> GetAwaiter(std::shared_ptr<engine::AsyncOperation> operation) {
    if (operation == nullptr) {
        return engine::FromException(
            std::make_exception_ptr(std::invalid_argument("awaited a null engine operation")));
    }
    engine::TaskCompletionSource<> completed;
    engine::Task<void> task = completed.GetTask();
    // The handler captures no operation: the operation owns it, so a strong capture would keep it forever.
    operation->OnCompleted([completed](engine::AsyncOperation& done) mutable {
        if (done.Failed()) {
            completed.SetException(std::make_exception_ptr(std::runtime_error(done.Error())));
        } else {
            completed.SetResult();
        }
    });
    // The task holds the operation until it finishes.
    return [](engine::Task<void> inner, std::shared_ptr<engine::AsyncOperation>) -> engine::Task<void> {
        co_await std::move(inner);
    }(std::move(task), std::move(operation));
}

engine::Task<void> ContinueWithCurrentContext(const engine::Application& app, engine::Task<void> task,
                                              std::function<void()> callback) {
    // Read before the first suspension: the application may be gone by the time the task finishes.
    const engine::CancellationToken playing = app.PlayingToken();
    bool ranToCompletion = true;
    try {
        co_await task;
    } catch (...) {
        ranToCompletion = false;
    }
    if (!ranToCompletion) {
        throw engine::OperationCanceled("Continuation skipped: the awaited task did not run to completion");
    }
    engine::Task<void> switched = SwitchToMainThreadQueue();
    co_await std::move(switched);
    if (callback && !playing.IsCancellationRequested()) {
        callback();
    }
}

}  // namespace fw::app::ExtendedTasks
