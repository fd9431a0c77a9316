/*
 * Turns a tween's completion into a task that yields the tween's handle. One form takes the
 * tween's replaceable completion callback, the other adds a removable one. An inactive tween gives
 * an already finished task in both.
 */
#include <fw/app/tasks/tween_extensions.h>

#include <memory>

namespace fw::app::TweenExtensions {

engine::Task<engine::TweenHandle> OnCompleteAwaitable(engine::TweenHandle tween,
                                                      std::function<void()> callback) {
    // On this path the callback is not invoked.
    if (!tween.IsActive()) {
        return engine::FromResult(tween);
    }
    engine::TaskCompletionSource<engine::TweenHandle> source;
    engine::Task<engine::TweenHandle> task = source.GetTask();
    tween.OnComplete([source, tween, callback = std::move(callback)] {
        // Copies first: the awaiter resumed by SetResult may replace this callback and destroy its captures.
        auto done = source;
        auto then = callback;
        done.SetResult(tween);
        // Runs after SetResult, so the task is already completed when the callback starts.
        if (then) {
            then();
        }
    });
    return task;
}

engine::Task<engine::TweenHandle> GetAwaiter(engine::TweenHandle tween) {
    if (!tween.IsActive()) {
        return engine::FromResult(tween);
    }
    engine::TaskCompletionSource<engine::TweenHandle> source;
    engine::Task<engine::TweenHandle> task = source.GetTask();
    // The id exists only after AddOnComplete returns, yet the handler needs it, so both share it
    // through this allocation.
    auto id = std::make_shared<engine::TweenCallbackId>(0);
    *id = tween.AddOnComplete([source, tween, id]() mutable {
        // Copied before RemoveOnComplete, which may destroy this handler and its captures while it
        // is still running.
        auto done = source;
        auto self = tween;
        self.RemoveOnComplete(*id);
        done.SetResult(self);
    });
    return task;
}

}  // namespace fw::app::TweenExtensions
