// The collector's on-disk queue: what a restart, a crash mid-write, a kill and a full queue leave.

#include "queue_folder.h"

#include <sdk/collector_client/durable_queue.h>

#include <engine/log.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using sdk::collector::DurableQueue;
using sdk::collector::QueueOptions;

// Copies the records from the oldest to the newest, so one comparison checks both content and
// order.
std::vector<std::string> All(const DurableQueue& q) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < q.Size(); ++i) {
        out.push_back(q.At(i));
    }
    return out;
}

// The inner scope closes the first queue before the second opens the same folder. Acknowledge
// takes from the front: of a, b, c, d one is acknowledged, and b, c, d come back.
TEST(DurableQueue, WhatWasNotAcknowledgedIsThereAfterAReopenInOrder) {
    collector_test::QueueFolder folder;
    {
        DurableQueue q(folder.Path());
        for (const char* r : {"a", "b", "c", "d"}) {
            ASSERT_TRUE(q.Append(r));
        }
        q.Acknowledge(1);
    }
    DurableQueue q(folder.Path());
    EXPECT_EQ(All(q), (std::vector<std::string>{"b", "c", "d"}));
    q.Acknowledge(3);
    EXPECT_TRUE(q.Empty());
    q.Flush();
    EXPECT_EQ(folder.Read("events.log"), "");  // fully delivered: the log is rewritten empty
}

// The half record lacks the line break that ends a whole one. It must be gone before the next
// append, or "next" would be glued onto it and both would read back as one broken line.
TEST(DurableQueue, ATornLastRecordIsCutOffAndTheRestKept) {
    collector_test::QueueFolder folder;
    {
        DurableQueue q(folder.Path());
        ASSERT_TRUE(q.Append("whole"));
    }
    folder.Append("events.log", "{\"half");
    {
        DurableQueue q(folder.Path());
        EXPECT_EQ(All(q), (std::vector<std::string>{"whole"}));
        ASSERT_TRUE(q.Append("next"));
    }
    DurableQueue q(folder.Path());
    EXPECT_EQ(All(q), (std::vector<std::string>{"whole", "next"}));
}

// The child dies by its own SIGKILL, so no destructor runs. It sleeps 400 ms with an interval of
// 100 ms, which leaves the periodic write time to store the 100 events. The parent opens the
// folder only after the child is gone.
TEST(DurableQueue, AnEventAppendedAGroupIntervalBeforeASigkillIsThereAtTheNextStart) {
    collector_test::QueueFolder folder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QueueOptions options;
        options.syncIntervalMs = 100;
        DurableQueue q(folder.Path(), options);
        for (int i = 0; i < 100; ++i) {
            q.Append("event-" + std::to_string(i));
        }
        // Well past one interval (the game promises a second), with the queue still open: no Flush.
        ::usleep(400 * 1000);
        ::raise(SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells the kill apart from a normal exit, which would not prove anything about a crash.
    ASSERT_TRUE(WIFSIGNALED(status));
    DurableQueue q(folder.Path());
    ASSERT_EQ(q.Size(), 100u);
    EXPECT_EQ(q.At(0), "event-0");
    EXPECT_EQ(q.At(99), "event-99");
}

// With 40 appended and room for 32, at least 8 must go. The checks allow more, as long as what is
// left and what was dropped add up to 40.
TEST(DurableQueue, AFullQueueDropsTheOldestAndCountsThemAcrossARestart) {
    collector_test::QueueFolder folder;
    QueueOptions options;
    options.maxEvents = 32;
    {
        DurableQueue q(folder.Path(), options);
        for (int i = 0; i < 40; ++i) {
            q.Append(std::to_string(i));
        }
        EXPECT_LE(q.Size(), 32u);
        EXPECT_EQ(q.Size() + q.DroppedCount(), 40u);
        EXPECT_EQ(q.At(q.Size() - 1), "39");
        // Each record is its own number, so the oldest one left names how many went before it:
        // after 8 drops it is "8".
        EXPECT_EQ(q.At(0), std::to_string(q.DroppedCount()));
        // Taking the count also resets it, so the second call gives 0.
        EXPECT_EQ(q.TakeDropped(), 40u - q.Size());
        EXPECT_EQ(q.TakeDropped(), 0u);
    }
    DurableQueue q(folder.Path(), options);
    EXPECT_LE(q.Size(), 32u);
    EXPECT_EQ(q.At(q.Size() - 1), "39");
}

TEST(DurableQueue, PurgeDeletesTheRecordsOnDiskToo) {
    collector_test::QueueFolder folder;
    {
        DurableQueue q(folder.Path());
        q.Append("private");
        q.Purge();
        EXPECT_TRUE(q.Empty());
    }
    EXPECT_EQ(folder.Read("events.log").find("private"), std::string::npos);
    DurableQueue q(folder.Path());
    EXPECT_TRUE(q.Empty());
}

// The ten records left are four digits and a line break each, 50 bytes in all, while the 3000
// together take 13890. A size under 100 therefore shows that the log was rewritten.
TEST(DurableQueue, CompactionKeepsThePendingRecordsAndTheirOrder) {
    collector_test::QueueFolder folder;
    {
        DurableQueue q(folder.Path());
        for (int i = 0; i < 3000; ++i) {
            q.Append(std::to_string(i));
        }
        q.Acknowledge(2990);  // past the compaction threshold
        q.Flush();
        EXPECT_LT(folder.Read("events.log").size(), 100u);
    }
    DurableQueue q(folder.Path());
    ASSERT_EQ(q.Size(), 10u);
    EXPECT_EQ(q.At(0), "2990");
    EXPECT_EQ(q.At(9), "2999");
}

TEST(DurableQueue, AppendsReachTheFileOnlyThroughTheWorkersRound) {
    collector_test::QueueFolder folder;
    QueueOptions options;
    options.syncIntervalMs = 60000;  // no round of its own during the test
    DurableQueue q(folder.Path(), options);
    q.Append("later");
    // Read also gives an empty string for a missing file, so this holds whether or not the log
    // exists yet.
    EXPECT_EQ(folder.Read("events.log"), "");
    q.Flush();
    EXPECT_EQ(folder.Read("events.log"), "later\n");
}

TEST(DurableQueue, WithoutAFolderItKeepsRecordsInMemory) {
    DurableQueue q;
    EXPECT_TRUE(q.Append("x"));
    EXPECT_EQ(q.Size(), 1u);
    // Acknowledging more than is queued just empties the queue.
    q.Acknowledge(5);
    EXPECT_TRUE(q.Empty());
}

}  // namespace
