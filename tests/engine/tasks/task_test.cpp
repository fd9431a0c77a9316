/*
 * Checks tasks without a scheduler: a TaskCompletionSource stands for the outside event, and
 * setting its outcome resumes the waiting coroutines inside that call. Tests therefore start a
 * flow, complete the source and compare at once. An outcome passes from the source to the tasks
 * taken from it, through co_await into the waiting flow, and out through Result, which throws if
 * the task failed. Many cases are about lifetime: a task, its awaiter or the source is destroyed
 * while something still waits, and the log shows that no destroyed frame is resumed.
 */
#include <engine/log.h>
#include <engine/tasks/task.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::Task;
using engine::TaskCompletionSource;

// Records its destruction, so a test can see a suspended frame's locals being destroyed.
struct Probe {
    explicit Probe(std::vector<std::string>* log) : log(log) {}
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe() { log->push_back("probe destroyed"); }
    std::vector<std::string>* log;
};

Task<int> Immediate(int value, std::vector<std::string>* log) {
    log->push_back("immediate body");
    co_return value;
}

Task<int> Throws(std::string message) {
    throw std::runtime_error(message);
    // Never reached, but it makes the function a coroutine. Without it the exception would leave
    // the call directly instead of being stored in the task.
    co_return 0;
}

// The source is copied into the frame and shares its state with the caller's copy, so completing
// that one resumes this flow.
Task<int> AwaitSource(TaskCompletionSource<int> source, std::vector<std::string>* log) {
    Probe probe(log);
    log->push_back("before await");
    int value = co_await source.GetTask();
    log->push_back("after await " + std::to_string(value));
    co_return value * 2;
}

// Waits through a pointer, so the inner task stays with the caller. co_await binds tighter than +,
// so 1 is added to the result: 20 gives 21.
Task<int> AddOne(Task<int>* inner) {
    co_return co_await *inner + 1;
}

// Takes the inner task by value, so the task lives as long as this frame does.
Task<std::string> Describe(Task<int> inner) {
    try {
        co_return "value " + std::to_string(co_await std::move(inner));
    } catch (const std::runtime_error& e) {
        co_return std::string("caught ") + e.what();
    }
}

TEST(Task, RunsEagerlyAndAwaitingAFinishedTaskContinuesAtOnce) {
    std::vector<std::string> log;
    Task<int> inner = Immediate(20, &log);
    ASSERT_EQ(log, std::vector<std::string>{"immediate body"});
    EXPECT_TRUE(inner.IsCompletedSuccessfully());
    // Reading the result leaves it in the task, which is why the same task can still be awaited
    // below.
    EXPECT_EQ(inner.Result(), 20);

    Task<int> outer = AddOne(&inner);
    EXPECT_TRUE(outer.IsDone());
    EXPECT_EQ(outer.Result(), 21);
}

TEST(Task, SuspendsOnPendingWorkAndResumesWithTheResult) {
    std::vector<std::string> log;
    TaskCompletionSource<int> source;
    Task<int> task = AwaitSource(source, &log);
    EXPECT_FALSE(task.IsDone());
    EXPECT_EQ(log, std::vector<std::string>{"before await"});

    // The flow resumes and ends inside this call: it logs 5, destroys its probe and returns 5 * 2
    // = 10.
    source.SetResult(5);
    EXPECT_EQ(log, (std::vector<std::string>{"before await", "after await 5", "probe destroyed"}));
    EXPECT_EQ(task.Result(), 10);
}

TEST(Task, ExceptionsReachTheAwaiterAndResult) {
    Task<int> failed = Throws("boom");
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_FALSE(failed.IsCanceled());
    EXPECT_THROW(failed.Result(), std::runtime_error);

    // The error is stored in the inner task, thrown again at the co_await and turned into a value
    // by the handler. The case below does the same with an error that arrives after the flow has
    // suspended.
    Task<std::string> caught = Describe(Throws("deep"));
    EXPECT_EQ(caught.Result(), "caught deep");

    TaskCompletionSource<int> source;
    Task<std::string> later = Describe(source.GetTask());
    source.SetException(std::make_exception_ptr(std::runtime_error("late")));
    EXPECT_EQ(later.Result(), "caught late");
}

TEST(Task, MisuseIsReported) {
    Task<int> empty;
    EXPECT_THROW(empty.Result(), std::logic_error);
    // Waiting on an empty task raises a logic_error. Describe catches only runtime_error, so the
    // error ends up in the task it returns.
    Task<std::string> awaitsEmpty = Describe(std::move(empty));
    EXPECT_THROW(awaitsEmpty.Result(), std::logic_error);

    TaskCompletionSource<int> source;
    Task<int> pending = source.GetTask();
    EXPECT_THROW(pending.Result(), std::logic_error);
    Task<int> first = AddOne(&pending);
    // A task has room for one awaiter. The second one fails at once and must not push out the
    // first, which still receives 1 and returns 2.
    Task<int> second = AddOne(&pending);
    EXPECT_THROW(second.Result(), std::logic_error);
    source.SetResult(1);
    EXPECT_EQ(first.Result(), 2);
}

Task<std::unique_ptr<int>> MakeBox(int value) {
    co_return std::make_unique<int>(value);
}

Task<int> Unbox(Task<std::unique_ptr<int>> box) {
    // A unique_ptr cannot be copied, so awaiting the task as an rvalue has to move the result out.
    std::unique_ptr<int> p = co_await std::move(box);
    co_return *p;
}

TEST(Task, MoveOnlyResultsPassThrough) {
    Task<int> unboxed = Unbox(MakeBox(7));
    EXPECT_EQ(unboxed.Result(), 7);
    Task<std::unique_ptr<int>> box = MakeBox(3);
    std::unique_ptr<int> p = std::move(box).Result();
    EXPECT_EQ(*p, 3);
}

TEST(Task, DestroyingASuspendedTaskDestroysItsFrameAndNeverResumesIt) {
    std::vector<std::string> log;
    TaskCompletionSource<int> source;
    {
        Task<int> task = AwaitSource(source, &log);
        EXPECT_EQ(log.back(), "before await");
    }
    EXPECT_EQ(log.back(), "probe destroyed");
    EXPECT_TRUE(source.SetResult(1));  // its waiter slot is gone: nothing resumes
    EXPECT_EQ(log, (std::vector<std::string>{"before await", "probe destroyed"}));
}

TEST(Task, AwaiterOfATaskDestroyedElsewhereIsNeverResumed) {
    TaskCompletionSource<int> source;
    // Held on the heap so that it can be destroyed at a chosen moment while the outer task waits
    // on it.
    auto inner = std::make_unique<Task<int>>(source.GetTask());
    Task<int> outer = AddOne(inner.get());
    inner.reset();  // e.g. the object that owned the inner task went away
    source.SetResult(1);
    // The outer task stays suspended for good; its frame is freed when the task is destroyed at
    // the end of the test.
    EXPECT_FALSE(outer.IsDone());
}

TEST(Task, AwaitedTaskOutlivingItsDestroyedAwaiterDoesNotResumeIt) {
    TaskCompletionSource<int> source;
    Task<int> inner = source.GetTask();
    { Task<int> outer = AddOne(&inner); }
    // The outer task had registered as awaiter before it was destroyed. It must have withdrawn by
    // now, or this would resume a freed frame.
    source.SetResult(4);
    EXPECT_EQ(inner.Result(), 4);
}

TEST(TaskCompletionSource, FirstCompletionWins) {
    enum class Op { Result, Error, Cancel };
    struct Case {
        std::vector<Op> ops;
        bool faulted;
        bool canceled;
    };
    // A cancelled task counts as faulted too, so the last row expects both flags.
    const std::vector<Case> cases = {
        {{Op::Result, Op::Error, Op::Cancel}, false, false},
        {{Op::Error, Op::Result, Op::Cancel}, true, false},
        {{Op::Cancel, Op::Result, Op::Error}, true, true},
    };
    for (const auto& c : cases) {
        TaskCompletionSource<int> source;
        Task<int> task = source.GetTask();
        std::vector<bool> won;
        for (Op op : c.ops) {
            switch (op) {
                case Op::Result:
                    won.push_back(source.SetResult(9));
                    break;
                case Op::Error:
                    won.push_back(source.SetException(std::make_exception_ptr(std::runtime_error("e"))));
                    break;
                case Op::Cancel:
                    won.push_back(source.SetCanceled());
                    break;
            }
        }
        EXPECT_EQ(won, (std::vector<bool>{true, false, false}));
        EXPECT_TRUE(source.IsCompleted());
        EXPECT_EQ(task.IsFaulted(), c.faulted);
        EXPECT_EQ(task.IsCanceled(), c.canceled);
        // Result throws for the other two rows, so the value is read only where the result came
        // first.
        if (!c.faulted) {
            EXPECT_EQ(task.Result(), 9);
        }
    }
}

Task<void> CountWhenDone(Task<void> task, int* count) {
    co_await std::move(task);
    ++*count;
}

Task<void> DropSourceThenCount(std::unique_ptr<TaskCompletionSource<>>* holder, int* count) {
    Task<void> task = (*holder)->GetTask();
    co_await task;
    holder->reset();  // the first waiter to resume destroys the source
    ++*count;
}

TEST(TaskCompletionSource, EveryTaskFinishesAndLateTasksFinishAtOnce) {
    auto holder = std::make_unique<TaskCompletionSource<>>();
    int count = 0;
    Task<void> a = DropSourceThenCount(&holder, &count);
    Task<void> b = CountWhenDone(holder->GetTask(), &count);
    Task<void> c = CountWhenDone(holder->GetTask(), &count);
    // The first waiter destroys the source while this call is still running on it. The two others
    // must then be resumed without touching the destroyed object, which gives a count of 3.
    holder->SetResult();
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(count, 3);

    TaskCompletionSource<std::string> done;
    done.SetResult("x");
    // Tasks taken after completion are done from the start, and reading one does not use up the
    // value for the next.
    EXPECT_EQ(done.GetTask().Result(), "x");
    EXPECT_EQ(done.GetTask().Result(), "x");
}

Task<void> DestroyOther(Task<void> first, std::unique_ptr<Task<void>>* other, int* count) {
    co_await std::move(first);
    other->reset();
    ++*count;
}

TEST(TaskCompletionSource, WaiterDestroyingAnotherWaiterDuringCompletionIsSafe) {
    TaskCompletionSource<> source;
    int count = 0;
    std::unique_ptr<Task<void>> victim;
    // Waits before the victim does and so resumes first, at a time when the victim is waiting on
    // the same source.
    Task<void> killer = DestroyOther(source.GetTask(), &victim, &count);
    victim = std::make_unique<Task<void>>(CountWhenDone(source.GetTask(), &count));
    source.SetResult();
    // The single count is the killer's own; 2 would mean that the destroyed waiter had run.
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(killer.IsDone());
}

TEST(WhenAll, WaitsForEveryTaskThenRethrowsTheFirstErrorInListOrder) {
    TaskCompletionSource<int> a;
    TaskCompletionSource<int> b;
    TaskCompletionSource<int> c;
    std::vector<Task<int>> list;
    list.push_back(a.GetTask());
    list.push_back(b.GetTask());
    list.push_back(c.GetTask());
    Task<std::vector<int>> all = engine::WhenAll(std::move(list));

    // The sources complete in the reverse of list order. Two errors do not finish the combined
    // task early, and it reports the logic_error of b, which stands before c in the list although
    // c failed first.
    c.SetException(std::make_exception_ptr(std::runtime_error("third")));
    b.SetException(std::make_exception_ptr(std::logic_error("second")));
    EXPECT_FALSE(all.IsDone());
    a.SetResult(1);
    ASSERT_TRUE(all.IsFaulted());
    EXPECT_THROW(all.Result(), std::logic_error);
}

TEST(WhenAll, GathersResultsInListOrderAndFinishesAtOnceWhenNothingPends) {
    TaskCompletionSource<int> late;
    std::vector<Task<int>> list;
    list.push_back(late.GetTask());
    // This task is ready from the start and the one before it finishes last, so the result {1, 2}
    // follows the list and not the order of completion.
    list.push_back(engine::FromResult(2));
    Task<std::vector<int>> all = engine::WhenAll(std::move(list));
    late.SetResult(1);
    EXPECT_EQ(all.Result(), (std::vector<int>{1, 2}));

    EXPECT_TRUE(engine::WhenAll(std::vector<Task<void>>{}).IsCompletedSuccessfully());

    TaskCompletionSource<> v;
    // Tasks with different result types can be combined this way; the outcome is a plain
    // Task<void> without their values.
    Task<void> mixed =
        engine::WhenAll(v.GetTask(), engine::FromResult(std::string("s")), engine::CompletedTask());
    EXPECT_FALSE(mixed.IsDone());
    v.SetResult();
    EXPECT_TRUE(mixed.IsCompletedSuccessfully());
}

TEST(WhenAll, DestroyingItDestroysTheTasksItOwns) {
    std::vector<std::string> log;
    TaskCompletionSource<int> source;
    {
        std::vector<Task<int>> list;
        list.push_back(AwaitSource(source, &log));
        Task<std::vector<int>> all = engine::WhenAll(std::move(list));
    }
    EXPECT_EQ(log.back(), "probe destroyed");
    source.SetResult(1);
    // The two entries are the flow's start and its probe; a third would mean that it ran on after
    // being destroyed.
    EXPECT_EQ(log.size(), 2u);
}

TEST(ReadyTasks, CarryTheirOutcome) {
    EXPECT_TRUE(engine::CompletedTask().IsCompletedSuccessfully());
    EXPECT_EQ(engine::FromResult(4).Result(), 4);
    EXPECT_TRUE(engine::FromCanceled<int>().IsCanceled());
    Task<> failed = engine::FromException(std::make_exception_ptr(std::runtime_error("f")));
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_FALSE(failed.IsCanceled());
}

TEST(Forget, LogsTheFirstErrorAndEndsCanceledFlowsQuietly) {
    engine::LogCapture capture;
    engine::Forget(Throws("sync failure"), nullptr);
    EXPECT_TRUE(capture.Contains("Unhandled exception in a fire-and-forget task: sync failure",
                                 engine::LogLevel::Error));

    std::vector<std::string> log;
    TaskCompletionSource<int> failing;
    TaskCompletionSource<int> canceled;
    // The task is a temporary and its source completes later, so the flow has to stay alive after
    // Forget returns.
    engine::Forget(AwaitSource(failing, &log), nullptr);
    engine::Forget(AwaitSource(canceled, &log), nullptr);
    failing.SetException(std::make_exception_ptr(std::runtime_error("async failure")));
    canceled.SetCanceled();

    // The cancelled flow adds no entry, so the list holds just the two failures.
    EXPECT_EQ(capture.Texts(engine::LogLevel::Error),
              (std::vector<std::string>{"Unhandled exception in a fire-and-forget task: sync failure",
                                        "Unhandled exception in a fire-and-forget task: async failure"}));
    // Both waits end by throwing, so neither flow logs a line after its await, yet both frames are
    // cleaned up.
    EXPECT_EQ(log, (std::vector<std::string>{"before await", "before await", "probe destroyed",
                                             "probe destroyed"}));
}

}  // namespace
