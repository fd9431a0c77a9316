/*
 * Fixes the contract between a cancellation source, its tokens and the registrations that hold
 * callbacks. Cancel runs the callbacks before it returns, so tests look at their records straight
 * after it. A registration has to stay alive in a variable, because destroying it withdraws its
 * callback; that is why some locals are never read again.
 */
#include <engine/log.h>
#include <engine/tasks/cancellation.h>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::CancellationRegistration;
using engine::CancellationSource;
using engine::CancellationToken;

TEST(Cancellation, CallbacksRunOnceInRegistrationOrderAndLateOnesRunAtOnce) {
    CancellationSource source;
    CancellationToken token = source.Token();
    std::vector<std::string> calls;
    auto a = token.Register([&] { calls.push_back("a"); });
    auto b = token.Register([&] { calls.push_back("b"); });
    auto dropped = token.Register([&] { calls.push_back("dropped"); });
    dropped.Unregister();

    EXPECT_FALSE(token.IsCancellationRequested());
    source.Cancel();
    // The second Cancel must find nothing left to run, or the list below would hold entries twice.
    source.Cancel();
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_THROW(token.ThrowIfCancellationRequested(), engine::OperationCanceled);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    // On a cancelled token Register runs the callback before returning, so the registration it
    // hands back has nothing left to withdraw.
    auto late = token.Register([&] { calls.push_back("late"); });
    EXPECT_EQ(calls.back(), "late");
    EXPECT_FALSE(late.Registered());
}

TEST(Cancellation, CallbackMayUnregisterALaterOneAndAThrowingOneDoesNotStopTheRest) {
    engine::LogCapture capture;
    CancellationSource source;
    std::vector<std::string> calls;
    // Filled only after the first callback is registered, which is why that callback captures it
    // by reference. The order matters: the first callback has to run before the one it removes.
    std::optional<CancellationRegistration> victim;
    auto first = source.Token().Register([&] {
        calls.push_back("first");
        victim.reset();  // its owner goes away while the source is cancelling
    });
    victim.emplace(source.Token().Register([&] { calls.push_back("victim"); }));
    // The exception is logged and does not leave Cancel; the callback registered after this one
    // shows that the rest still run.
    auto thrower = source.Token().Register([] { throw std::runtime_error("callback broke"); });
    auto last = source.Token().Register([&] { calls.push_back("last"); });

    source.Cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "last"}));
    EXPECT_TRUE(capture.Contains("callback broke", engine::LogLevel::Error));
}

TEST(Cancellation, EmptyTokenIsNeverCancelledAndTokensOutliveTheirSource) {
    CancellationToken none;
    bool called = false;
    auto registration = none.Register([&] { called = true; });
    EXPECT_FALSE(none.CanBeCanceled());
    EXPECT_FALSE(none.IsCancellationRequested());
    EXPECT_FALSE(called);

    CancellationToken survivor;
    // Declared outside the block so that it outlives the source, as the token does. Neither may
    // reach into a destroyed source afterwards.
    CancellationRegistration dangling;
    {
        CancellationSource source;
        survivor = source.Token();
        dangling = survivor.Register([&] { called = true; });
        source.Cancel();
    }
    EXPECT_TRUE(called);
    EXPECT_TRUE(survivor.IsCancellationRequested());
    dangling.Unregister();  // harmless after the source is gone
}

TEST(Cancellation, DestroyingASourceDoesNotCancelIt) {
    CancellationToken token;
    bool called = false;
    // This outlives the source on purpose. If it were destroyed first, the callback would already
    // be withdrawn and the test would pass without proving anything.
    CancellationRegistration registration;
    {
        CancellationSource source;
        token = source.Token();
        registration = token.Register([&] { called = true; });
    }
    EXPECT_FALSE(token.IsCancellationRequested());
    EXPECT_FALSE(called);
}

TEST(Cancellation, LinkedSourceFollowsItsParentsButNotTheOtherWay) {
    CancellationSource parentA;
    CancellationSource parentB;
    CancellationSource linked = CancellationSource::CreateLinked({parentA.Token(), parentB.Token()});
    // With a single parent, this one shows that cancelling a linked source leaves its parent
    // alone. The one above has two parents, and cancelling either of them should be enough.
    CancellationSource own = CancellationSource::CreateLinked({parentA.Token()});

    own.Cancel();
    EXPECT_FALSE(parentA.IsCancellationRequested());

    parentB.Cancel();
    EXPECT_TRUE(linked.Token().IsCancellationRequested());
    EXPECT_FALSE(parentA.IsCancellationRequested());

    // The parent is cancelled before the link is made, so the new source has to start out
    // cancelled.
    CancellationSource late = CancellationSource::CreateLinked({parentB.Token()});
    EXPECT_TRUE(late.IsCancellationRequested());
}

TEST(Cancellation, LinkedSourceGoneBeforeItsParentCancelsIsNotCalledBack) {
    CancellationSource parent;
    bool called = false;
    // Kept outside the block so that the callback is still registered when its source goes; the
    // parent's Cancel must then not reach it.
    CancellationRegistration registration;
    {
        CancellationSource linked = CancellationSource::CreateLinked({parent.Token()});
        registration = linked.Token().Register([&] { called = true; });
    }
    parent.Cancel();
    EXPECT_FALSE(called);
}

}  // namespace
