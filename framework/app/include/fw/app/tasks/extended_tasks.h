#pragma once
// Engine operations as tasks, and continuations run back on the main thread.
//
// Ownership: the tasks keep the operation they wait on alive (shared), so the caller may drop its handle.
// Threads: main thread only; waiting one frame is co_await engine::NextFrame() on the current scheduler.

#include <engine/core/application.h>
#include <engine/core/scene.h>
#include <engine/tasks/task.h>

#include <functional>
#include <memory>

namespace fw::app::ExtendedTasks {

// Waits one frame at a time while the operation is not done and `token` is not cancelled, then finishes
// without error (also when cancelled, or when the operation failed). The empty token stands for the
// application root token. An operation already done (or a null one) finishes at once.
engine::Task<void> WaitEngineOperation(std::shared_ptr<engine::AsyncOperation> operation,
                                       engine::CancellationToken token = {});

// Awaiting the operation itself: finishes when the operation raises its completed event (at once when it
// is already done). A failed operation faults the task with std::runtime_error carrying its error text.
engine::Task<void> GetAwaiter(std::shared_ptr<engine::AsyncOperation> operation);

// The continuation of `task`: once `task` has finished, `callback` runs as posted main-thread work (on the
// current scheduler's next Pump; at once when there is no scheduler), but only if `task` ran to completion
// and `app` is still playing. When `task` failed or was cancelled the callback is skipped and
// the continuation ends cancelled (OperationCanceled), whatever the original error was.
engine::Task<void> ContinueWithCurrentContext(const engine::Application& app, engine::Task<void> task,
                                              std::function<void()> callback);

template <typename T>
engine::Task<void> ContinueWithCurrentContext(const engine::Application& app, engine::Task<T> task,
                                              std::function<void()> callback) {
    return ContinueWithCurrentContext(app, engine::detail::AsVoidTask(std::move(task)), std::move(callback));
}

}  // namespace fw::app::ExtendedTasks
