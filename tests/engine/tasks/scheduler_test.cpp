/*
 * Pins down when and in what order the scheduler resumes coroutines. A flow runs at once up to its
 * first wait; the test then drives Pump or RunFrame by hand and compares a text log with the exact
 * expected order. Flows write their progress to that log, and a Probe inside them writes when the
 * frame is destroyed, so unwinding shows up too. NextFrame and Delay look up the current
 * scheduler, so one must be set before a flow that uses them starts.
 */
#include <engine/log.h>
#include <engine/tasks/tasks.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using engine::CancellationSource;
using engine::CancellationToken;
using engine::MainThreadScheduler;
using engine::Task;

class SchedulerTest : public ::testing::Test {
  protected:
    // Members are destroyed in reverse order, so the scheduler must come before the object that
    // refers to it. The log goes first of all, so a test must not leave forgotten flows behind
    // that would still write to it.
    MainThreadScheduler scheduler;
    engine::ScopedCurrentScheduler current{scheduler};
    std::vector<std::string> log;
};

// Lives in a coroutine frame and logs when that frame goes, whether by co_return, by an exception
// or by destruction while suspended. It cannot be copied, since a copy would log a second time.
struct Probe {
    explicit Probe(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    ~Probe() { log->push_back(name + " destroyed"); }
    std::vector<std::string>* log;
    std::string name;
};

Task<int> CountFrames(int frames, std::vector<std::string>* log, CancellationToken token) {
    Probe probe(log, "frames");
    for (int i = 1; i <= frames; ++i) {
        co_await engine::NextFrame(token);
        log->push_back("frame " + std::to_string(i));
    }
    co_return frames;
}

// The name is used after the wait, so it is taken by value and lives in the frame. A reference to
// the caller's temporary would dangle by then.
Task<void> Wait(double seconds, std::string name, std::vector<std::string>* log, CancellationToken token) {
    Probe probe(log, name);
    co_await engine::Delay(seconds, token);
    log->push_back(name + " at " + std::to_string(MainThreadScheduler::Current()->FrameCount()));
}

Task<void> WaitMs(std::chrono::milliseconds ms, std::vector<std::string>* log) {
    co_await engine::Delay(ms);
    log->push_back("ms at " + std::to_string(MainThreadScheduler::Current()->FrameCount()));
}

TEST_F(SchedulerTest, NextFrameAdvancesOneStepPerPump) {
    Task<int> task = CountFrames(3, &log, {});
    EXPECT_TRUE(log.empty());
    scheduler.Pump();
    EXPECT_EQ(log, std::vector<std::string>{"frame 1"});
    scheduler.Pump();
    scheduler.Pump();
    // The third pump logs frame 3, ends the loop and finishes the task in the same step, so no
    // fourth pump is needed.
    EXPECT_EQ(task.Result(), 3);
    EXPECT_EQ(log.back(), "frames destroyed");
    EXPECT_EQ(scheduler.WaitingCount(), 0u);
}

TEST_F(SchedulerTest, PumpRunsNextFrameWaitersThenDueDelaysThenPostedWork) {
    // The three kinds of work are queued in the reverse of the expected order, so the log shows
    // the pump's own order and not the order of queueing.
    scheduler.Post([this] { log.push_back("posted"); });
    Task<void> delay = Wait(0.0, "delay", &log, {});
    Task<int> frame = CountFrames(1, &log, {});
    scheduler.Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"frame 1", "frames destroyed", "delay at 1", "delay destroyed",
                                             "posted"}));
}

TEST_F(SchedulerTest, WorkQueuedDuringAPumpWaitsForTheNextOne) {
    scheduler.Post([this] {
        log.push_back("outer");
        // If a pump ran until its queue was empty, this would run in the same pump, and work that
        // posts itself again would never let the pump end.
        scheduler.Post([this] { log.push_back("inner"); });
    });
    scheduler.Pump();
    EXPECT_EQ(log, std::vector<std::string>{"outer"});
    scheduler.Pump();
    EXPECT_EQ(log.back(), "inner");
}

TEST_F(SchedulerTest, DelaysFollowTheVirtualClockInDueOrder) {
    // The clock reads 0.25, 0.5 and 0.75 after the three frames, so the waits end in frames 1, 2
    // and 3 although the longer one was started before the shorter. These numbers are exact in
    // binary, so rounding plays no part.
    Task<void> late = Wait(0.5, "late", &log, {});
    Task<void> early = Wait(0.25, "early", &log, {});
    Task<void> ms = WaitMs(750ms, &log);
    for (int i = 0; i < 3; ++i) {
        scheduler.RunFrame(0.25);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"early at 1", "early destroyed", "late at 2", "late destroyed",
                                             "ms at 3"}));

    // Two delays due in the same frame resume earliest first, whatever order they were awaited in.
    log.clear();
    Task<void> b = Wait(0.2, "b", &log, {});
    Task<void> a = Wait(0.1, "a", &log, {});
    scheduler.RunFrame(1.0);
    EXPECT_EQ(log, (std::vector<std::string>{"a at 4", "a destroyed", "b at 4", "b destroyed"}));
}

TEST_F(SchedulerTest, DelayLandsOnTheExpectedFrameDespiteAccumulatedRounding) {
    // Three steps of 1/60 make 0.05 on paper, but a floating-point sum can end slightly below it.
    // Without some tolerance the wait would slip to a fourth frame.
    Task<void> wait = WaitMs(50ms, &log);
    for (int i = 0; i < 3; ++i) {
        scheduler.RunFrame(1.0 / 60.0);
    }
    EXPECT_EQ(log, std::vector<std::string>{"ms at 3"});
}

TEST_F(SchedulerTest, CancelledWaitersThrowOnTheNextPumpWithoutRunningOn) {
    CancellationSource scene;
    Task<int> frames = CountFrames(10, &log, scene.Token());
    Task<void> delay = Wait(100.0, "delay", &log, scene.Token());
    scheduler.Pump();
    scene.Cancel();
    // Cancel does not unwind the flows inside its own call. The exception comes when the next pump
    // resumes them, so the log has frame 1 from the first pump and no frame 2.
    EXPECT_FALSE(frames.IsDone());
    scheduler.Pump();
    EXPECT_TRUE(frames.IsCanceled());
    EXPECT_TRUE(delay.IsCanceled());
    EXPECT_EQ(log, (std::vector<std::string>{"frame 1", "frames destroyed", "delay destroyed"}));
    EXPECT_EQ(scheduler.WaitingCount(), 0u);
}

TEST_F(SchedulerTest, AlreadyCancelledTokenThrowsWithoutSuspending) {
    CancellationSource source;
    source.Cancel();
    // The first wait throws inside this very call, so the task is cancelled before any pump has
    // run.
    Task<int> frames = CountFrames(1, &log, source.Token());
    Task<void> delay = Wait(1.0, "delay", &log, source.Token());
    EXPECT_TRUE(frames.IsCanceled());
    EXPECT_TRUE(delay.IsCanceled());
    EXPECT_EQ(scheduler.WaitingCount(), 0u);
}

// A scene: owns its data and a cancellation source; its flows must not touch it once it is gone.
struct Scene {
    CancellationSource lifetime;
    std::vector<int> data{1, 2, 3};
};

Task<void> SceneFlow(Scene* scene, CancellationToken token, std::vector<std::string>* log) {
    // The loop has no exit of its own: it ends by the exception a cancelled token raises at the
    // wait. The scene is read only after a resume that did not throw.
    while (true) {
        co_await engine::NextFrame(token);
        log->push_back("sum " + std::to_string(scene->data[0] + scene->data[2]));
    }
}

TEST_F(SchedulerTest, UnloadedSceneEndsItsForgottenFlowsWithoutTouchingThem) {
    engine::LogCapture capture;
    auto scene = std::make_unique<Scene>();
    // The scheduler takes over the task and counts it as owned until it finishes, so no variable
    // holds it here.
    engine::Forget(SceneFlow(scene.get(), scene->lifetime.Token(), &log));
    scheduler.Pump();
    EXPECT_EQ(log, std::vector<std::string>{"sum 4"});
    EXPECT_EQ(scheduler.OwnedFlowCount(), 1u);

    // Cancel has to come before the scene is freed. The next pump then throws at the wait and
    // never reaches scene->data; without it the flow would read freed memory.
    scene->lifetime.Cancel();
    scene.reset();
    scheduler.Pump();  // the flow unwinds here; ASan reports any read of the freed scene
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(scheduler.OwnedFlowCount(), 0u);
    EXPECT_TRUE(capture.Texts(engine::LogLevel::Error).empty());
}

TEST_F(SchedulerTest, ForgottenFlowErrorIsLoggedWhenItHappens) {
    engine::LogCapture capture;
    // The lambda is a temporary that is gone after this statement, while its coroutine runs on.
    // The log is therefore passed as a parameter, which is copied into the frame, and not
    // captured.
    Task<void> failing = [](std::vector<std::string>* log) -> Task<void> {
        co_await engine::NextFrame();
        log->push_back("about to fail");
        throw std::runtime_error("level file missing");
    }(&log);
    engine::Forget(std::move(failing));
    scheduler.Pump();
    EXPECT_EQ(log, std::vector<std::string>{"about to fail"});
    EXPECT_TRUE(capture.Contains("Unhandled exception in a fire-and-forget task: level file missing",
                                 engine::LogLevel::Error));
    EXPECT_EQ(scheduler.OwnedFlowCount(), 0u);
}

TEST_F(SchedulerTest, TaskDestroyedWhileWaitingUnhooksItself) {
    {
        Task<int> frames = CountFrames(5, &log, {});
        Task<void> delay = Wait(1.0, "delay", &log, {});
        EXPECT_EQ(scheduler.WaitingCount(), 2u);
    }
    EXPECT_EQ(scheduler.WaitingCount(), 0u);
    // Two seconds pass the due time of the destroyed delay, so a waiter left behind would be
    // resumed here.
    scheduler.RunFrame(2.0);
    // Locals are destroyed in reverse order, so the delay goes before the frame counter.
    EXPECT_EQ(log, (std::vector<std::string>{"delay destroyed", "frames destroyed"}));
}

Task<void> KillOnResume(std::unique_ptr<Task<int>>* victim, std::vector<std::string>* log) {
    co_await engine::NextFrame();
    victim->reset();
    log->push_back("killer ran");
}

TEST_F(SchedulerTest, WaiterDestroyedByAnotherWaiterInTheSamePumpIsSkipped) {
    std::unique_ptr<Task<int>> victim;
    // The killer starts to wait first and is therefore resumed first. The victim is still empty at
    // this point, so its address is passed and it is filled before the pump.
    Task<void> killer = KillOnResume(&victim, &log);
    victim = std::make_unique<Task<int>>(CountFrames(1, &log, {}));
    scheduler.Pump();
    // Both waiters were due in this pump, so it must notice that the second has gone. A line with
    // frame 1 would mean that a destroyed coroutine was resumed.
    EXPECT_EQ(log, (std::vector<std::string>{"frames destroyed", "killer ran"}));
}

// A node its poster owns: it runs in order with posted functions, can be posted again once it ran, and a
// scheduler torn down with it queued drops it (so the poster can free what it kept for it).
struct NamedNode : engine::detail::PostedNode {
    NamedNode(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {
        // Both callbacks receive the base node, and the cast back is valid because this
        // constructor sets them on a NamedNode.
        run = [](PostedNode& n) { static_cast<NamedNode&>(n).Say(" ran"); };
        drop = [](PostedNode& n) { static_cast<NamedNode&>(n).Say(" dropped"); };
    }
    void Say(const char* what) const { log->push_back(name + what); }
    std::vector<std::string>* log;
    std::string name;
};

TEST_F(SchedulerTest, PostedNodesRunInOrderWithOtherWorkAndAreDroppedAtTeardown) {
    NamedNode node(&log, "node");
    scheduler.Post([this] { log.push_back("before"); });
    scheduler.Post(node);
    scheduler.Post([this] { log.push_back("after"); });
    scheduler.Pump();
    // Posting again is allowed because the pump has already run the node. The scheduler works with
    // the caller's object, so the node must outlive its time in the queue.
    scheduler.Post(node);
    scheduler.Pump();
    EXPECT_EQ(log, (std::vector<std::string>{"before", "node ran", "after", "node ran"}));

    log.clear();
    {
        // Destroyed without a pump while the node is queued, so the node is told that it was
        // dropped and does not run.
        MainThreadScheduler gone;
        gone.Post(node);
    }
    EXPECT_EQ(log, std::vector<std::string>{"node dropped"});
    // A node without a run function is refused when it is posted, before it can reach a pump.
    engine::detail::PostedNode empty;
    EXPECT_THROW(scheduler.Post(empty), std::logic_error);
}

TEST(Scheduler, TeardownDestroysOwnedFlowsAndLetsGoOfOthersWithoutResuming) {
    std::vector<std::string> log;
    // Declared outside the block so that the task outlives the scheduler it waits on.
    Task<int> held;
    {
        MainThreadScheduler scheduler;
        engine::ScopedCurrentScheduler current(scheduler);
        engine::Forget(CountFrames(3, &log, {}));
        engine::Forget(Wait(5.0, "owned delay", &log, {}));
        held = CountFrames(3, &log, {});
        scheduler.Post([&log] { log.push_back("posted ran"); });
        scheduler.Pump();
        // Clears what the pump logged, so that the comparison below sees the entries of the
        // teardown alone.
        log.clear();
    }
    EXPECT_EQ(MainThreadScheduler::Current(), nullptr);
    // The held task uses the same probe name as the forgotten one, so a second "frames destroyed"
    // here would mean that the teardown had destroyed a task it does not own. That entry comes
    // only with Reset.
    EXPECT_EQ(log, (std::vector<std::string>{"owned delay destroyed", "frames destroyed"}));
    EXPECT_FALSE(held.IsDone());
    held.Reset();
    EXPECT_EQ(log.back(), "frames destroyed");
}

TEST(Scheduler, AwaitablesNeedACurrentSchedulerAndPumpIsNotReentrant) {
    ASSERT_EQ(MainThreadScheduler::Current(), nullptr);
    // The call itself throws, without a co_await, so the scheduler is looked up when the awaitable
    // is made.
    EXPECT_THROW((void)engine::NextFrame(), std::logic_error);
    EXPECT_THROW((void)engine::Delay(1.0), std::logic_error);

    engine::LogCapture capture;
    MainThreadScheduler scheduler;
    // The nested call is refused with a logged error, and the outer pump goes on to the second
    // piece of work.
    scheduler.Post([&scheduler] { scheduler.Pump(); });
    scheduler.Post([&capture] { engine::log::Info("second work ran"); });
    scheduler.Pump();
    EXPECT_TRUE(capture.Contains("called from inside a Pump", engine::LogLevel::Error));
    EXPECT_TRUE(capture.Contains("second work ran", engine::LogLevel::Info));
}

TEST(Scheduler, WorkPostedFromOtherThreadsRunsOnThePumpingThread) {
    MainThreadScheduler scheduler;
    const std::thread::id mainId = std::this_thread::get_id();
    std::atomic<int> ran{0};
    // A plain int is enough, because the posted functions that change it run on the thread that
    // pumps.
    int offThread = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                scheduler.Post([&] {
                    ++ran;
                    offThread += std::this_thread::get_id() != mainId ? 1 : 0;
                });
            }
        });
    }
    // Pumping starts while the four threads are still posting, so both sides overlap. The target
    // is 4 * 250 = 1000.
    while (ran.load() < 1000) {
        scheduler.Pump();
        std::this_thread::yield();
    }
    for (auto& t : threads) {
        t.join();
    }
    // With the threads joined, one more pump would push the count past 1000 if work had been
    // queued twice.
    scheduler.Pump();
    EXPECT_EQ(ran.load(), 1000);
    EXPECT_EQ(offThread, 0);
}

}  // namespace
