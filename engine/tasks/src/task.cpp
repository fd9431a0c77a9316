/*
 * Classifies stored task exceptions by rethrowing them, so that cancellation stays apart from real
 * failures, and provides two small coroutines, for no work and for a list of tasks.
 */
#include <engine/log.h>
#include <engine/tasks/task.h>

#include <string>

namespace engine {
namespace detail {

bool IsCanceledError(const std::exception_ptr& error) noexcept {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The error must be non-null, since std::rethrow_exception requires one.
void LogForgottenError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceled&) {
        // Cancellation is how owners end their flows; it is not a failure.
    } catch (const std::exception& e) {
        log::Error(std::string("Unhandled exception in a fire-and-forget task: ") + e.what());
    } catch (...) {
        log::Error("Unhandled exception in a fire-and-forget task: a non-standard exception");
    }
}

}  // namespace detail

Task<void> CompletedTask() {
    co_return;
}

Task<void> WhenAll(std::vector<Task<void>> tasks) {
    // The vector was taken by value, so the coroutine frame keeps the tasks alive across this
    // await.
    co_await detail::AwaitEachThenRethrowFirst(tasks);
}

}  // namespace engine
