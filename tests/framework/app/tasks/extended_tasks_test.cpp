/*
 * Covers the bridges from engine operations to tasks and the continuation that runs on the main
 * thread. The fixture fixes a scene load at three frames, so the tests can name the frame in which
 * a wait must end. Cancellation means different things here: a cancelled wait ends as a success,
 * while a continuation whose source failed or was cancelled ends as cancelled.
 */
#include <fw/app/tasks/extended_tasks.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::Task;
namespace et = fw::app::ExtendedTasks;

class ExtendedTasksTest : public ::testing::Test {
  protected:
    ExtendedTasksTest() {
        world.RegisterScene("Game", [](engine::Scene&) {});
        // The tests step two frames, see the load still pending, and find it done after the third.
        world.Scenes().SetLoadFrames(3);
    }
    platform::headless::TestWorld world;
};

TEST_F(ExtendedTasksTest, WaitEngineOperationFinishesInTheFrameTheOperationIsDone) {
    std::shared_ptr<engine::AsyncOperation> load = world.Scenes().LoadSceneAsync("Game");
    Task<void> wait = et::WaitEngineOperation(load);
    world.Step(2);
    EXPECT_FALSE(wait.IsDone());
    world.Step(1);
    EXPECT_TRUE(load->IsDone());
    EXPECT_TRUE(wait.IsCompletedSuccessfully());

    // Neither an operation that is already done nor a null one needs a frame: the returned task is
    // complete at once.
    EXPECT_TRUE(et::WaitEngineOperation(load).IsCompletedSuccessfully());
    EXPECT_TRUE(et::WaitEngineOperation(nullptr).IsCompletedSuccessfully());
}

TEST_F(ExtendedTasksTest, WaitEngineOperationStopsWithoutErrorWhenItsTokenIsCancelled) {
    std::shared_ptr<engine::SceneLoadOperation> load = world.Scenes().LoadSceneAsync("Game");
    load->SetAllowSceneActivation(false);  // held: never done by itself
    engine::CancellationSource source;
    Task<void> wait = et::WaitEngineOperation(load, source.Token());
    world.Step(5);
    EXPECT_FALSE(wait.IsDone());
    source.Cancel();
    // The cancel is noticed when the next frame runs. It ends the wait alone; the load stays held
    // and unfinished.
    world.Step(1);
    EXPECT_TRUE(wait.IsCompletedSuccessfully());
    EXPECT_FALSE(load->IsDone());
}

TEST_F(ExtendedTasksTest, AwaitingAnOperationFinishesOnItsCompletedEventAndCarriesFailures) {
    Task<void> loaded = et::GetAwaiter(world.Scenes().LoadSceneAsync("Game"));
    world.Step(2);
    EXPECT_FALSE(loaded.IsDone());
    world.Step(1);
    EXPECT_TRUE(loaded.IsCompletedSuccessfully());

    Task<void> unknown = et::GetAwaiter(world.Scenes().LoadSceneAsync("Nowhere"));
    // An unknown scene fails within one frame, without the three frames of a normal load. The
    // error is stored in the task until Result throws it.
    world.Step(1);
    ASSERT_TRUE(unknown.IsFaulted());
    try {
        unknown.Result();
        FAIL() << "expected the load error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Nowhere"), std::string::npos) << e.what();
    }
}

// Three sources end in success, failure and cancellation after their continuations are attached.
// Only the first may run its callback. The failure's exception is not passed on: that continuation
// is cancelled, just like the one whose source was cancelled.
TEST_F(ExtendedTasksTest, ContinuationRunsAsPostedWorkOnlyAfterSuccess) {
    std::vector<std::string> calls;
    engine::TaskCompletionSource<> ok;
    engine::TaskCompletionSource<> failed;
    engine::TaskCompletionSource<int> canceled;
    Task<void> afterOk =
        et::ContinueWithCurrentContext(world.App(), ok.GetTask(), [&] { calls.push_back("ok"); });
    Task<void> afterFailed =
        et::ContinueWithCurrentContext(world.App(), failed.GetTask(), [&] { calls.push_back("failed"); });
    Task<void> afterCanceled =
        et::ContinueWithCurrentContext(world.App(), canceled.GetTask(), [&] { calls.push_back("canceled"); });

    ok.SetResult();
    failed.SetException(std::make_exception_ptr(std::runtime_error("show failed")));
    canceled.SetCanceled();
    EXPECT_TRUE(calls.empty());  // not inline: it waits for the main thread's queue
    world.Step(1);
    EXPECT_EQ(calls, std::vector<std::string>{"ok"});
    EXPECT_TRUE(afterOk.IsCompletedSuccessfully());
    EXPECT_TRUE(afterFailed.IsCanceled());
    EXPECT_TRUE(afterCanceled.IsCanceled());
}

TEST_F(ExtendedTasksTest, ContinuationIsSkippedOnceTheApplicationStoppedPlaying) {
    bool called = false;
    engine::TaskCompletionSource<> source;
    Task<void> after = et::ContinueWithCurrentContext(world.App(), source.GetTask(), [&] { called = true; });
    source.SetResult();
    world.Player().Shutdown();
    // The queue is pumped by hand after the shutdown, so the posted work does get its turn. It
    // must see that the application has stopped, skip the callback and still complete its task.
    world.Player().Scheduler().Pump();
    EXPECT_TRUE(after.IsCompletedSuccessfully());
    EXPECT_FALSE(called);
}

}  // namespace
