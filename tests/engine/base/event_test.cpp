/*
 * Checks how Event behaves when handlers come and go, above all in the middle of a raise. Handlers
 * push a marker or bump a counter, and the tests compare the result, which pins both order and
 * number of calls. Removal through a scope, an owner pointer and after the event's own end is
 * covered too.
 */
#include <engine/event.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::Connection;
using engine::Event;
using engine::ScopedConnection;

TEST(Event, RaisesHandlersInOrderAndNothingWhenEmpty) {
    Event<int> event;
    event.Raise(1);  // no handler: nothing happens
    std::vector<int> calls;
    event.Add([&](int v) { calls.push_back(v); });
    event.Add([&](int v) { calls.push_back(v * 10); });
    event.Raise(2);
    EXPECT_EQ(calls, (std::vector<int>{2, 20}));
}

TEST(Event, HandlerRemovingItselfOrAnotherWhileRaising) {
    Event<> event;
    std::vector<int> calls;
    Connection first;
    Connection second;
    first = event.Add([&] {
        calls.push_back(1);
        first.Disconnect();   // itself
        second.Disconnect();  // a later one: must not run in this raise
    });
    second = event.Add([&] { calls.push_back(2); });
    event.Add([&] { calls.push_back(3); });
    event.Raise();
    event.Raise();
    // The first raise gives 1 and 3, the second finds only the third handler and adds another 3.
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 3}));
    EXPECT_EQ(event.HandlerCount(), 1u);
}

TEST(Event, HandlerAddedWhileRaisingRunsFromTheNextRaise) {
    Event<> event;
    int added = 0;
    event.Add([&] { event.Add([&] { ++added; }); });
    event.Raise();
    EXPECT_EQ(added, 0);
    // This raise also adds a second inner handler, which has to wait in turn, so added is 1 and
    // not 2.
    event.Raise();
    EXPECT_EQ(added, 1);
}

TEST(Event, ScopedConnectionAndOwnerRemoval) {
    Event<> event;
    int calls = 0;
    {
        ScopedConnection scoped = event.Add([&] { ++calls; });
        event.Raise();
    }
    event.Raise();
    EXPECT_EQ(calls, 1);

    int owner = 0;
    event.Add([&] { ++calls; }, &owner);
    event.Add([&] { ++calls; }, &owner);
    event.RemoveOwner(&owner);
    event.Raise();
    EXPECT_EQ(calls, 1);
}

TEST(Event, ConnectionOutlivingTheEventIsHarmless) {
    Connection c;
    {
        Event<> event;
        c = event.Add([] {});
    }
    EXPECT_FALSE(c.Connected());
    c.Disconnect();
}

}  // namespace
