/*
 * Tests how a tween's completion wakes a waiting coroutine, with a log that records the order of
 * events. OnCompleteAwaitable takes over the tween's completion callback, while GetAwaiter adds
 * itself beside those already there. A finished or empty handle gives a task that is already
 * complete, and a killed tween leaves its task pending.
 */
#include <fw/app/tasks/tween_extensions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Task;
using engine::TweenHandle;
namespace tx = fw::app::TweenExtensions;

// The task is moved into the coroutine, but log is only a pointer, so the vector must outlive it.
// The text logged tells whether the tween was still active at the moment of resuming.
Task<void> AwaitThenLog(Task<TweenHandle> task, std::vector<std::string>* log) {
    TweenHandle tween = co_await std::move(task);
    log->push_back(tween.IsActive() ? "resumed while active" : "resumed");
}

class TweenExtensionsTest : public ::testing::Test {
  protected:
    TweenHandle MakeTween() {
        return tweens.Value(0.0f, 1.0f, 1.0f, [this](float v) { value = v; });
    }
    engine::TweenManager tweens;
    float value = 0.0f;
    std::vector<std::string> log;
};

TEST_F(TweenExtensionsTest, OnCompleteAwaitableReplacesCallbacksAndResumesBeforeItsOwn) {
    TweenHandle tween = MakeTween();
    // Set first so that its absence from the log shows it was replaced. "resumed" must then come
    // before "callback", so the waiting code continues ahead of the callback passed in.
    tween.OnComplete([this] { log.push_back("earlier callback"); });
    Task<TweenHandle> task = tx::OnCompleteAwaitable(tween, [this] { log.push_back("callback"); });
    Task<void> flow = AwaitThenLog(std::move(task), &log);

    tweens.Update(0.5f);
    EXPECT_TRUE(log.empty());
    tweens.Update(0.5f);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"resumed", "callback"}));
    EXPECT_TRUE(flow.IsCompletedSuccessfully());
}

TEST_F(TweenExtensionsTest, GetAwaiterKeepsTheOtherCallbacksAndGivesTheTween) {
    TweenHandle tween = MakeTween();
    tween.OnComplete([this] { log.push_back("earlier callback"); });
    Task<TweenHandle> task = tx::GetAwaiter(tween);
    // Added after the awaiter, to show that it drops neither the callbacks set before it nor those
    // added later.
    tween.AddOnComplete([this] { log.push_back("later callback"); });

    tweens.Update(1.0f);
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_TRUE(task.Result() == tween);
    EXPECT_EQ(log, (std::vector<std::string>{"earlier callback", "later callback"}));
}

TEST_F(TweenExtensionsTest, InactiveTweenFinishesAtOnceAndAKilledOneLeavesTheTaskPending) {
    TweenHandle done = MakeTween();
    done.Complete();
    EXPECT_TRUE(tx::GetAwaiter(done).IsCompletedSuccessfully());
    EXPECT_TRUE(tx::OnCompleteAwaitable(done).IsCompletedSuccessfully());
    EXPECT_TRUE(tx::GetAwaiter(TweenHandle{}).IsCompletedSuccessfully());

    TweenHandle killed = MakeTween();
    Task<void> flow = AwaitThenLog(tx::GetAwaiter(killed), &log);
    killed.Kill();
    // Two seconds are well past the 1 s duration, so the task is not merely early: a kill never
    // counts as completion.
    tweens.Update(2.0f);
    EXPECT_FALSE(flow.IsDone());
    EXPECT_TRUE(log.empty());
}

}  // namespace
