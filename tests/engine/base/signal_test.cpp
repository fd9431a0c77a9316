/*
 * Checks the split between a Signal, which raises, and its Sink, through which others connect.
 * Most tests change the handler list during a raise or let one side outlive the other, where a
 * stale pointer or a skipped handler would show. ScopedConnection ends its handler when it goes
 * out of scope; a plain Connection from ConnectExplicit does not, and needs an explicit
 * disconnect, an owner token or the signal's end.
 */
#include <engine/signal.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using engine::Connection;
using engine::ScopedConnection;
using engine::Signal;
using engine::Sink;

// A publisher as the rest of the code writes one: the signal private, the sink public.
class Counter {
  public:
    Sink<int> Changed() const { return changed_; }
    void Set(int v) { changed_.Raise(v); }
    void Reset() { changed_.Clear(); }
    std::size_t Listeners() const { return changed_.HandlerCount(); }

  private:
    Signal<int> changed_;
};

TEST(Signal, RaisesHandlersInConnectOrderAndNothingWhenEmpty) {
    Counter counter;
    counter.Set(1);  // no handler: nothing happens
    std::vector<int> calls;
    // The connection has to be held in a variable: a ScopedConnection dropped at the end of the
    // statement would take its handler with it.
    ScopedConnection a = counter.Changed().Connect([&](int v) { calls.push_back(v); });
    ScopedConnection b = counter.Changed().Connect([&](int v) { calls.push_back(v * 10); });
    counter.Set(2);
    EXPECT_EQ(calls, (std::vector<int>{2, 20}));
    EXPECT_EQ(counter.Listeners(), 2u);
    EXPECT_EQ(counter.Changed().HandlerCount(), 2u);
}

TEST(Signal, HandlerDisconnectingItselfOrALaterOneWhileRaising) {
    Signal<> signal;
    Sink<> sink = signal;
    std::vector<int> calls;
    ScopedConnection first;
    ScopedConnection second;
    first = sink.Connect([&] {
        calls.push_back(1);
        first.Disconnect();   // itself
        second.Disconnect();  // a later one: must not run in this raise
    });
    second = sink.Connect([&] { calls.push_back(2); });
    ScopedConnection third = sink.Connect([&] { calls.push_back(3); });
    signal.Raise();
    signal.Raise();
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 3}));
    EXPECT_EQ(signal.HandlerCount(), 1u);
}

TEST(Signal, HandlerConnectedWhileRaisingRunsFromTheNextRaise) {
    Signal<> signal;
    Sink<> sink = signal;
    int added = 0;
    // Holds the connections made inside the handler, which would otherwise end as soon as the
    // handler returned.
    std::vector<ScopedConnection> late;
    ScopedConnection adder = sink.Connect([&] { late.push_back(sink.Connect([&] { ++added; })); });
    signal.Raise();
    EXPECT_EQ(added, 0);
    EXPECT_EQ(signal.HandlerCount(), 2u);  // the new one counts at once
    // The outer handler connects a second inner one here, but that one waits for a later raise, so
    // added is 1.
    signal.Raise();
    EXPECT_EQ(added, 1);
}

TEST(Signal, ScopedConnectionDisconnectsWhenDroppedAndMovesItsOwnership) {
    Signal<> signal;
    int calls = 0;
    {
        ScopedConnection scoped = signal.GetSink().Connect([&] { ++calls; });
        signal.Raise();
    }
    signal.Raise();
    EXPECT_EQ(calls, 1);

    ScopedConnection kept;
    {
        ScopedConnection inner = signal.GetSink().Connect([&] { ++calls; });
        // Moving hands over the duty to disconnect, so the end of inner's scope leaves the handler
        // connected and the next raise brings calls to 2.
        kept = std::move(inner);
    }
    signal.Raise();
    EXPECT_EQ(calls, 2);
    ScopedConnection replaced = signal.GetSink().Connect([&] { calls += 100; });
    // Assigning over a live connection ends the old one first. Had the +100 handler survived, the
    // next raise would give 103 instead of 3.
    replaced = std::move(kept);  // drops the +100 handler
    signal.Raise();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(signal.HandlerCount(), 1u);

    Connection released = replaced.Release();
    // Overwriting replaced would disconnect its handler if Release had not emptied it.
    replaced = ScopedConnection{};
    signal.Raise();
    EXPECT_EQ(calls, 4);  // released: no longer tied to the scope
    released.Disconnect();
    EXPECT_TRUE(signal.Empty());
}

TEST(Signal, OwnerTokenDisconnectsOnlyItsOwnHandlers) {
    Signal<> signal;
    Sink<> sink = signal;
    int mine = 0;
    int others = 0;
    int owner = 0;
    sink.ConnectExplicit([&] { ++mine; }, &owner);
    sink.ConnectExplicit([&] { ++mine; }, &owner);
    Connection other = sink.ConnectExplicit([&] { ++others; });
    // The third handler was connected without a token, so a null owner must not be taken as
    // matching it.
    sink.DisconnectOwner(nullptr);  // no token: touches nothing
    signal.Raise();
    sink.DisconnectOwner(&owner);
    signal.Raise();
    EXPECT_EQ(mine, 2);
    EXPECT_EQ(others, 2);
    EXPECT_TRUE(other.Connected());
    EXPECT_EQ(signal.HandlerCount(), 1u);
}

// The first handler clears the signal during the raise, so the second one never adds its 100, and
// the second Set finds nobody. calls stays at 1.
TEST(Signal, ClearDisconnectsEveryoneEvenDuringARaise) {
    Counter counter;
    int calls = 0;
    ScopedConnection clearer = counter.Changed().Connect([&](int) {
        ++calls;
        counter.Reset();
    });
    ScopedConnection later = counter.Changed().Connect([&](int) { calls += 100; });
    counter.Set(1);
    counter.Set(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(later.Connected());
    EXPECT_EQ(counter.Listeners(), 0u);
}

TEST(Signal, ConnectionsAndSinksOutlivingTheSignalAreHarmless) {
    Connection plain;
    ScopedConnection scoped;
    std::optional<Sink<int>> sink;
    {
        Counter counter;
        sink = counter.Changed();
        plain = sink->ConnectExplicit([](int) {});
        scoped = sink->Connect([](int) {});
        EXPECT_TRUE(plain.Connected());
    }
    EXPECT_FALSE(plain.Connected());
    EXPECT_FALSE(scoped.Connected());
    plain.Disconnect();
    // Connecting through a sink whose signal is gone gives a connection that is already dead, not
    // an error.
    EXPECT_FALSE(sink->Connect([](int) {}).Connected());
    EXPECT_EQ(sink->HandlerCount(), 0u);
    sink->DisconnectOwner(&plain);
}  // `scoped` drops here, after its signal: must not touch freed state

// The first handler destroys the Counter while its Set is still running. The handler list must
// stay alive on its own until the raise returns, so the second handler still runs and adds 6 after
// 5; only then does survivor report that it is disconnected.
TEST(Signal, HandlerDestroyingThePublisherLetsTheRaiseFinish) {
    auto counter = std::make_unique<Counter>();
    std::vector<int> calls;
    Connection survivor;
    counter->Changed().ConnectExplicit([&](int v) {
        calls.push_back(v);
        counter.reset();  // e.g. a button whose click closes its window
    });
    survivor = counter->Changed().ConnectExplicit([&](int v) {
        calls.push_back(v + 1);
        EXPECT_TRUE(survivor.Connected());  // the state lives until the raise returns
    });
    counter->Set(5);
    EXPECT_EQ(calls, (std::vector<int>{5, 6}));
    EXPECT_FALSE(survivor.Connected());
}

TEST(Signal, NestedRaiseAndMoveKeepHandlers) {
    Signal<int> signal;
    std::vector<int> calls;
    ScopedConnection c = signal.GetSink().Connect([&](int depth) {
        calls.push_back(depth);
        // Stops the recursion: Raise(0) leads to 1 and 2, and the handler does not raise again at
        // 2.
        if (depth < 2) {
            signal.Raise(depth + 1);
        }
    });
    signal.Raise(0);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));

    Signal<int> moved = std::move(signal);
    // Raised with 2 so that the handler does not raise again: it captured signal by reference, and
    // that object has been moved from.
    moved.Raise(2);
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_TRUE(c.Connected());
}

}  // namespace
