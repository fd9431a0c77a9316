// The collector network end to end: events tracked through the sink go over HTTP to the loopback
// collector stand-in, survive a collector that is down, answers malformed or is gone across a restart,
// and arrive once each after the collector drops duplicates by id; sessions end at focus loss and at
// exit, and the end reaches the collector after the next start.

#include "analytics_fixture.h"

#include <engine/net/web_client.h>
#include <servers/standin_services.h>

#include <gmock/gmock.h>

#include <algorithm>

namespace {

using namespace fw::analytics;
using analytics_test::AnalyticsFixture;

class CollectorUploadTest : public AnalyticsFixture {
  protected:
    CollectorUploadTest() {
        EXPECT_TRUE(collector.Start());
        settings.collector.endpoint = collector.EventsUrl();
        settings.collector.batchSize = 4;
        settings.collector.uploadIntervalSeconds = 0.1;
        settings.collector.backoffBaseSeconds = 0.05;
        settings.collector.backoffMaxSeconds = 0.2;
        settings.collector.requestTimeoutSeconds = 2.0;
        web = std::make_unique<engine::net::WebClient>(scheduler);
        extraBindings = [this](engine::di::Container& c) {
            c.Bind<engine::net::WebClient>().FromInstance(*web);
        };
    }
    ~CollectorUploadTest() override {
        container.reset();
        web.reset();
    }

    std::size_t Received(const std::string& type) {
        const auto types = collector.ReceivedEventTypes();
        return static_cast<std::size_t>(std::count(types.begin(), types.end(), type));
    }
    // Runs frames (virtual time for the uploader, real time for the answers) until `done`, at most 10 s.
    template <class F>
    bool RunUntil(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            scheduler.RunFrame(1.0 / 60.0);
            container->Resolve<AmplitudeAnalyticsNetwork>().Tick();
        }
        return done();
    }

    servers::StandinServices collector;
    std::unique_ptr<engine::net::WebClient> web;
};

TEST_F(CollectorUploadTest, TrackedEventsReachTheCollectorInBatches) {
    Start();
    for (int i = 0; i < 10; ++i) {
        Sink().Track("tap", EventParameters{{"i", std::int32_t{i}}});
    }
    // The collector records a batch before its answer reaches the client: wait for both.
    ASSERT_TRUE(RunUntil([&] { return Received("tap") == 10 && CollectorQueue().Empty(); }));
    EXPECT_EQ(Received("session_start"), 1u);
    EXPECT_EQ(collector.EventDuplicates(), 0);
    EXPECT_GE(collector.EventBatches(), 3);
}

TEST_F(CollectorUploadTest, ACollectorThatFailsOrAnswersMalformedGetsEveryEventOnceAfterRetries) {
    for (servers::FaultMode fault : {servers::FaultMode::Error, servers::FaultMode::Malformed}) {
        SCOPED_TRACE(std::string(servers::ToString(fault)));
        collector.SetEventsMode(fault);
        Start();
        const std::string name = "try_" + std::string(servers::ToString(fault));
        for (int i = 0; i < 3; ++i) {
            Sink().Track(name);
        }
        const int batches = collector.EventBatches();
        ASSERT_TRUE(RunUntil([&] { return collector.EventBatches() >= batches + 3; }));
        EXPECT_FALSE(CollectorQueue().Empty());
        collector.SetEventsMode(servers::FaultMode::Normal);
        ASSERT_TRUE(RunUntil([&] { return CollectorQueue().Empty(); }));
        EXPECT_EQ(Received(name), 3u);
    }
    // The malformed answers came after the collector had stored the batch: the retries were duplicates.
    EXPECT_GT(collector.EventDuplicates(), 0);
}

TEST_F(CollectorUploadTest, EventsQueuedWhileTheCollectorIsDownArriveAfterTheNextStart) {
    collector.SetEventsMode(servers::FaultMode::Error);
    Start();
    for (int i = 0; i < 5; ++i) {
        Sink().Track("before_restart");
    }
    RunFor(0.2);
    collector.SetEventsMode(servers::FaultMode::Normal);
    Restart();
    ASSERT_TRUE(RunUntil([&] { return Received("before_restart") == 5 && CollectorQueue().Empty(); }));
    EXPECT_EQ(Received("before_restart"), 5u);
}

TEST_F(CollectorUploadTest, WithoutConsentTheCollectorHearsNothing) {
    Start(/*consent=*/false);
    Sink().Track("private");
    RunUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_EQ(collector.EventBatches(), 0);
    EXPECT_TRUE(CollectorQueue().Empty());
}

TEST_F(CollectorUploadTest, FocusLossAndQuitEndTheSessionAndTheNextStartDeliversBoth) {
    Start();
    Sink().Track("last_tap");
    auto& network = Get<AmplitudeAnalyticsNetwork>();
    network.OnApplicationFocus(false);
    network.OnApplicationFocus(false);
    network.OnApplicationFocus(true);
    container.reset();  // the quit: the project container is disposed before anything was uploaded
    EXPECT_EQ(collector.EventBatches(), 0);

    Restart();
    ASSERT_TRUE(RunUntil([&] { return Received("session_end") == 2 && CollectorQueue().Empty(); }));
    EXPECT_EQ(Received("last_tap"), 1u);
    EXPECT_EQ(Received("session_start"), 3u) << "the first start, the focus back, the next start";
    EXPECT_EQ(collector.EventDuplicates(), 0);
}

}  // namespace
