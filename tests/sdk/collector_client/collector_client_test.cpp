// The collector client's checks of its settings and the records it queues.

#include "queue_folder.h"

#include <sdk/collector_client/collector_client.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace sdk::collector;

// A row passes on scheme, host and path together. Plain http is accepted just for the three
// loopback hosts, with or without a port, and the path must be exactly /events, so "/events/x" and
// "/" fail. The host is compared whole: 127.0.0.1.evil.example begins like the loopback address
// and is still refused.
TEST(CollectorClient, AcceptsOnlyHttpsOrLoopbackHttpEndpointsWithTheEventsPath) {
    struct Case {
        const char* endpoint;
        bool ok;
    };
    for (const Case& c :
         {Case{"https://collector.example/events", true}, Case{"http://127.0.0.1:8787/events", true},
          Case{"http://localhost/events", true}, Case{"http://[::1]:90/events", true},
          Case{"http://collector.example/events", false}, Case{"https://collector.example/", false},
          Case{"https://collector.example/events/x", false}, Case{"ftp://127.0.0.1/events", false},
          Case{"http://127.0.0.1.evil.example/events", false}, Case{"", false}}) {
        EXPECT_EQ(IsAcceptableEndpoint(c.endpoint), c.ok) << c.endpoint;
    }
}

// The key is malformed because of the space and the quote. The exception's text is searched for
// it, since such messages tend to end up in logs. A failed Init must leave the client as it was,
// so LogEvent returns false and nothing is queued.
TEST(CollectorClient, InitRefusesABadKeyWithoutRepeatingIt) {
    DurableQueue queue;
    Client client(queue);
    try {
        client.Init("https://collector.example/events", "bad key\"", 0);
        FAIL() << "accepted a malformed key";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()).find("bad key"), std::string::npos);
    }
    EXPECT_FALSE(client.IsInitialized());
    EXPECT_FALSE(client.LogEvent("e", {}, 0));
    EXPECT_TRUE(queue.Empty());
}

// Two clients write to one queue. An id is the client's own id, a dash and a counter that starts
// at 1, so both clients reach "-1" and only the client part keeps those two apart.
TEST(CollectorClient, RecordsHaveUniqueIdsAndEscapedJson) {
    DurableQueue queue;
    Client a(queue, {}, 1);
    Client b(queue, {}, 2);
    a.Init("https://collector.example/events", "fake-key", 0);
    b.Init("https://collector.example/events", "fake-key", 0);
    const Property props[] = {
        {"say", std::string_view("a \"quote\"\n")}, {"n", std::int64_t{-3}}, {"x", 0.5}, {"on", true}};
    a.LogEvent("ev", props, 1234);
    a.LogEvent("ev", {}, 1235);
    b.LogEvent("ev", {}, 1236);
    ASSERT_EQ(queue.Size(), 3u);
    // The expected text is a raw string: the quotes and the line break must appear as
    // two-character escapes, while the number, the fraction and the boolean stay unquoted.
    EXPECT_EQ(
        queue.At(0),
        R"({"event_id":")" + a.ClientId() +
            R"(-1","event_type":"ev","time":1234,"event_properties":{"say":"a \"quote\"\n","n":-3,"x":0.5,"on":true}})");
    std::set<std::string> ids;
    for (std::size_t i = 0; i < queue.Size(); ++i) {
        const std::string& r = queue.At(i);
        // Cuts each record just before the quote that closes its id. The set drops duplicates, so
        // its size equals the record count only when all ids differ.
        ids.insert(r.substr(0, r.find("\",")));
    }
    EXPECT_EQ(ids.size(), 3u);
}

TEST(CollectorClient, OptingOutDeletesTheQueueAndRefusesNewEvents) {
    DurableQueue queue;
    Client client(queue);
    // Has to come before Init, which then opens a session and queues its start event by itself.
    client.SetTrackSessionEvents(true);
    client.Init("https://collector.example/events", "fake-key", 0);
    EXPECT_EQ(queue.Size(), 1u);  // session_start
    client.SetOptOut(true);
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(client.LogEvent("e", {}, 0));
    // Opting back in needs no second Init.
    client.SetOptOut(false);
    EXPECT_TRUE(client.LogEvent("e", {}, 0));
}

TEST(CollectorClient, SessionsPairTheirEventsAndAnEndIsOnDiskAtOnce) {
    collector_test::QueueFolder folder;
    // No group commit during the test: only an explicit flush reaches the disk.
    DurableQueue queue(folder.Path(), QueueOptions{100, 600'000});
    Client client(queue, {}, 7);
    client.SetTrackSessionEvents(true);
    client.Init("https://collector.example/events", "fake-key", 1000);
    client.LogEvent("tap", {}, 1500);
    client.EndSession(2000);
    client.EndSession(2100);  // focus lost, then the quit: one end
    const std::string id = client.ClientId();
    // Builds a line of the log, line break included. The session id in it is the session's start
    // time, here 1000.
    const auto record = [&](int n, const char* type, int time, int session) {
        return R"({"event_id":")" + id + "-" + std::to_string(n) + R"(","event_type":")" + type +
               R"(","time":)" + std::to_string(time) + R"(,"event_properties":{"session_id":)" +
               std::to_string(session) + "}}\n";
    };
    // The queue is still open and the test has not flushed it, so EndSession must have done so,
    // taking the two earlier records to the disk with its own.
    EXPECT_EQ(folder.Read("events.log"), record(1, "session_start", 1000, 1000) + R"({"event_id":")" + id +
                                             R"(-2","event_type":"tap","time":1500,"event_properties":{}})"
                                             "\n" +
                                             record(3, "session_end", 2000, 1000));
    EXPECT_FALSE(client.InSession());

    client.StartSession(5000);
    client.StartSession(5100);
    // Three records of the first session, none of them acknowledged, and one new start: the second
    // StartSession changes nothing while a session is open.
    ASSERT_EQ(queue.Size(), 4u);
    EXPECT_EQ(queue.At(3) + "\n", record(4, "session_start", 5000, 5000));
    // Without consent the session still ends, but nothing about it is kept.
    client.SetOptOut(true);
    client.EndSession(6000);
    EXPECT_FALSE(client.InSession());
    EXPECT_TRUE(queue.Empty());
}

}  // namespace
