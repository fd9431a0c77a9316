#pragma once
// Tweens as tasks. Each task finishes (with the tween's handle) when the tween completes, inside the tween
// manager's Update, and resumes its awaiter right there on the main thread.
//
// A tween that is already inactive (completed or killed) when passed in gives a finished task at once.
// A tween killed later without completing never runs its completion callbacks, so its task stays pending;
// the flow waiting on it ends with its owner (see Task ownership).

#include <engine/tasks/task.h>
#include <engine/tween/tween.h>

#include <functional>

namespace fw::app::TweenExtensions {

// Replaces the tween's completion callbacks with one that finishes the task and then calls `callback`
// (when given).
engine::Task<engine::TweenHandle> OnCompleteAwaitable(engine::TweenHandle tween,
                                                      std::function<void()> callback = {});

// Awaiting the tween itself: adds a completion callback (keeping the others) that removes itself and
// finishes the task. Use as `co_await GetAwaiter(tween)`.
engine::Task<engine::TweenHandle> GetAwaiter(engine::TweenHandle tween);

}  // namespace fw::app::TweenExtensions
