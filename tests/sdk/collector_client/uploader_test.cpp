// Batching, back-off with jitter, refusals and purges racing an upload, against a transport the test
// answers by hand.

#include <sdk/collector_client/uploader.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace sdk::collector;

// Keeps the completion callback until the test calls Answer, so the test decides when an upload
// ends and how. A non-null pending means that a request is out.
class ManualTransport final : public ITransport {
  public:
    void Send(std::string_view body, std::function<void(SendResult)> done) override {
        // Copied, because the view need not outlive the call.
        bodies.emplace_back(body);
        pending = std::move(done);
    }
    void Answer(SendResult result) {
        auto done = std::move(pending);
        // Cleared before the callback runs, so that a Send made from inside it is not wiped
        // afterwards.
        pending = nullptr;
        done(result);
    }
    std::vector<std::string> bodies;
    std::function<void(SendResult)> pending;
};

class UploaderTest : public ::testing::Test {
  protected:
    // Small round numbers that the tests below count on: three records to a batch, ten seconds
    // between partial ones, and waits from one up to eight seconds.
    UploaderTest() {
        options.batchSize = 3;
        options.intervalSeconds = 10.0;
        options.backoffBaseSeconds = 1.0;
        options.backoffMaxSeconds = 8.0;
    }
    // The numbering goes on across calls, so no two records of a test are alike.
    void Fill(int n) {
        for (int i = 0; i < n; ++i) {
            queue.Append("{\"n\":" + std::to_string(next++) + "}");
        }
    }
    DurableQueue queue;
    ManualTransport transport;
    UploadOptions options;
    int next = 0;
};

// Four records make a full batch and a rest of one. The fifth, added after the second send at
// 100.2, is not due at 105.0 but is at 110.3, just past 110.2. It stays unanswered, so four are
// delivered.
TEST_F(UploaderTest, SendsAFullBatchAtOnceAndAPartialOneAfterTheInterval) {
    Uploader up(queue, transport, "fake-key", options, 7);
    Fill(4);
    up.Tick(100.0, true);
    ASSERT_EQ(transport.bodies.size(), 1u);
    EXPECT_EQ(transport.bodies[0],
              R"({"api_key":"fake-key","events":[{"n":0},{"n":1},{"n":2}],"dropped_events":0})");
    up.Tick(100.1, true);  // one in flight at a time
    EXPECT_EQ(transport.bodies.size(), 1u);
    transport.Answer(SendResult::Delivered);
    EXPECT_EQ(queue.Size(), 1u);
    // More was waiting when the batch went: the rest goes at once, not after the interval.
    up.Tick(100.2, true);
    ASSERT_EQ(transport.bodies.size(), 2u);
    transport.Answer(SendResult::Delivered);
    Fill(1);
    up.Tick(105.0, true);
    EXPECT_EQ(transport.bodies.size(), 2u);
    up.Tick(110.3, true);
    EXPECT_EQ(transport.bodies.size(), 3u);
    EXPECT_EQ(up.DeliveredCount(), 4u);
}

// Ten records are more than three full batches, so a send would be due at once if the program were
// online.
TEST_F(UploaderTest, OfflineNothingIsTriedAndTheQueueKeepsEverything) {
    Uploader up(queue, transport, "fake-key", options);
    Fill(10);
    up.Tick(100.0, false);
    EXPECT_TRUE(transport.bodies.empty());
    EXPECT_EQ(queue.Size(), 10u);
}

// The full wait doubles from 1 to 8 seconds and stays there. Jitter may shorten it to half at
// most: the third failure waits between 2 and 4 seconds.
TEST_F(UploaderTest, FailuresBackOffExponentiallyWithJitterUpToTheCap) {
    Uploader up(queue, transport, "fake-key", options, 11);
    Fill(3);
    double now = 100.0;
    const double expected[] = {1.0, 2.0, 4.0, 8.0, 8.0, 8.0};
    for (double full : expected) {
        up.Tick(now, true);
        ASSERT_FALSE(transport.pending == nullptr);
        transport.Answer(SendResult::Failed);
        const double wait = up.NextAttemptAt() - now;
        EXPECT_GE(wait, 0.5 * full - 1e-9);
        EXPECT_LE(wait, full + 1e-9);
        up.Tick(up.NextAttemptAt() - 0.01, true);  // not before its time
        // Answer emptied it, so a value here would mean a send before its time.
        EXPECT_TRUE(transport.pending == nullptr);
        now = up.NextAttemptAt();
    }
    up.Tick(now, true);
    transport.Answer(SendResult::Delivered);
    EXPECT_EQ(up.Failures(), 0);
    EXPECT_TRUE(queue.Empty());
}

// A refusal is final for the batch, unlike a failure: its three records leave the queue and the
// next send may follow at once. The count of 3 goes out with that send and is back at 0 after its
// delivery.
TEST_F(UploaderTest, ARefusedBatchIsDroppedAndItsCountReportedWithTheNextOne) {
    Uploader up(queue, transport, "fake-key", options);
    Fill(6);
    up.Tick(100.0, true);
    transport.Answer(SendResult::Refused);
    EXPECT_EQ(queue.Size(), 3u);
    up.Tick(100.1, true);
    ASSERT_EQ(transport.bodies.size(), 2u);
    EXPECT_NE(transport.bodies[1].find(R"("dropped_events":3})"), std::string::npos);
    transport.Answer(SendResult::Delivered);
    Fill(3);
    up.Tick(100.2, true);
    EXPECT_NE(transport.bodies[2].find(R"("dropped_events":0})"), std::string::npos);
}

// The answer is about three records that the purge already removed. Acknowledging three now would
// delete the two new ones unsent.
TEST_F(UploaderTest, RecordsPurgedWhileABatchIsOutAreNotAcknowledgedTwice) {
    Uploader up(queue, transport, "fake-key", options);
    Fill(3);
    up.Tick(100.0, true);
    queue.Purge();
    Fill(2);  // new records after the purge
    transport.Answer(SendResult::Delivered);
    EXPECT_EQ(queue.Size(), 2u);
}

// The transport still holds the callback when the uploader is destroyed. Calling it must not touch
// the dead object, and the records stay queued.
TEST_F(UploaderTest, AnAnswerAfterTheUploaderWentDoesNothing) {
    auto up = std::make_unique<Uploader>(queue, transport, "fake-key", options);
    Fill(3);
    up->Tick(100.0, true);
    up.reset();
    transport.Answer(SendResult::Delivered);
    EXPECT_EQ(queue.Size(), 3u);
}

}  // namespace
