// The collector client's checks of its settings and the records it queues.

#include <sdk/collector_client/collector_client.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace sdk::collector;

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
    EXPECT_EQ(
        queue.At(0),
        R"({"event_id":")" + a.ClientId() +
            R"(-1","event_type":"ev","time":1234,"event_properties":{"say":"a \"quote\"\n","n":-3,"x":0.5,"on":true}})");
    std::set<std::string> ids;
    for (std::size_t i = 0; i < queue.Size(); ++i) {
        const std::string& r = queue.At(i);
        ids.insert(r.substr(0, r.find("\",")));
    }
    EXPECT_EQ(ids.size(), 3u);
}

TEST(CollectorClient, OptingOutDeletesTheQueueAndRefusesNewEvents) {
    DurableQueue queue;
    Client client(queue);
    client.SetTrackSessionEvents(true);
    client.Init("https://collector.example/events", "fake-key", 0);
    EXPECT_EQ(queue.Size(), 1u);  // session_start
    client.SetOptOut(true);
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(client.LogEvent("e", {}, 0));
    client.SetOptOut(false);
    EXPECT_TRUE(client.LogEvent("e", {}, 0));
}

}  // namespace
