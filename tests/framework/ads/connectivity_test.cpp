/*
 * Tests the connectivity tracker over real HTTPS on loopback, while the pauses between probes run
 * on virtual time. Frames move the tracker along, but answers come from the server in real time,
 * so the pumping loops sleep briefly between frames. Make builds the client and the tracker from
 * settings_ and records the change events, so a test alters settings_ before calling it. The
 * atomics, in contrast, can be changed while probes are running.
 */
#include <fw/ads/connectivity.h>

#include <engine/log.h>
#include <servers/loopback_server.h>
#include <test_support/test_ca.h>

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

namespace {

using fw::ads::ConnectivitySettings;
using fw::ads::NetworkConnectionTracker;

// A TLS probe endpoint on loopback whose certificate comes from a CA made for the test, answering HEAD /
// with a status the test chooses, or holding the answer past the probe's time-out.
class ConnectivityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name make the folder unique, so tests running side by side do not
        // overwrite each other's certificates.
        dir_ = std::filesystem::temp_directory_path() /
               ("drill-conn-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(test_support::MakeTestCa(dir_, ca_)) << "openssl could not make the test CA";
        server_.emplace(ca_.serverCert.string(), ca_.serverKey.string());
        // The library serves HEAD requests through handlers registered with Get, so this one
        // answers the probes.
        server_->Http().Get("/", [this](const httplib::Request&, httplib::Response& response) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs_.load());
            // Waits in slices of 5 ms so that stopping_ can end a long hold early; a single sleep
            // would keep the server from shutting down until it was over.
            while (std::chrono::steady_clock::now() < until && !stopping_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            response.status = status_;
        });
        ASSERT_TRUE(server_->Start());
        settings_.probeUrl = server_->BaseUrl() + "/";
        settings_.caFile = ca_.caFile.string();
        settings_.probeTimeoutSeconds = 0.5;
    }
    // stopping_ comes first to release a handler that is still holding its answer. The tracker
    // goes before the client it refers to, and the folder is removed last, with an error code so
    // that a failed removal does not throw.
    void TearDown() override {
        stopping_ = true;
        tracker_.reset();
        client_.reset();
        server_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // The client is made first because the tracker takes a reference to it. A test that calls this
    // again resets the tracker beforehand, so that it does not outlive the client being replaced.
    NetworkConnectionTracker& Make() {
        client_.emplace(scheduler_);
        tracker_.emplace(
            scheduler_, *client_, [this] { return reachable_.load(); }, settings_);
        connection_ =
            tracker_->OnConnectivityChangedEvent().Connect([this](bool value) { events_.push_back(value); });
        return *tracker_;
    }
    // Frames until `probes` probes have finished, bounded in time.
    void RunProbes(int probes) {
        // The target is the tracker's running total, not a number of further probes, so later
        // calls pass ProbeCount() plus the extra. The limit is 10 s of real time, and a tracker
        // that stops ends the loop too. A failed ASSERT here leaves just this helper; the calling
        // test carries on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline && tracker_->ProbeCount() < probes &&
               tracker_->Running()) {
            scheduler_.RunFrame(0.25);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        ASSERT_GE(tracker_->ProbeCount(), probes) << "probes did not finish";
    }

    std::filesystem::path dir_;
    test_support::TestCa ca_;
    std::optional<servers::LoopbackServer> server_;
    std::atomic<int> status_{200};
    std::atomic<int> holdMs_{0};
    std::atomic<bool> stopping_{false};
    // Read through a callback whenever the tracker asks, so a test can flip it between probes.
    std::atomic<bool> reachable_{true};
    ConnectivitySettings settings_;
    engine::MainThreadScheduler scheduler_;
    engine::ScopedCurrentScheduler current_{scheduler_};
    std::optional<engine::net::WebClient> client_;
    std::optional<NetworkConnectionTracker> tracker_;
    engine::ScopedConnection connection_;
    std::vector<bool> events_;
    engine::LogCapture log_;
};

TEST_F(ConnectivityTest, OnlineAtStartTheFirstProbeRaisesTrueOnceAndLaterProbesStayQuiet) {
    NetworkConnectionTracker& tracker = Make();
    EXPECT_FALSE(tracker.HasConnection()) << "false until the first probe has answered";
    RunProbes(3);
    EXPECT_TRUE(tracker.HasConnection());
    EXPECT_EQ(events_, std::vector<bool>{true});
    EXPECT_EQ(log_.Count("Network status update. Has connection : True"), 1u);
}

TEST_F(ConnectivityTest, ErrorStatusesTransportFailuresAndTimeOutsCountAsOffline) {
    struct Case {
        const char* name;
        int status;
        int holdMs;
        bool serverDown;
        bool trustCa;
    };
    // The late answer is held for 1500 ms against a probe time-out of 500 ms, so its status 200
    // comes too late to count.
    const Case cases[] = {
        {"service unavailable", 503, 0, false, true},
        {"not found", 404, 0, false, true},
        {"answer after the time-out", 200, 1500, false, true},
        {"certificate from an unknown CA", 200, 0, false, false},
        {"nothing listening", 200, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        status_ = c.status;
        holdMs_ = c.holdMs;
        settings_.caFile = c.trustCa ? ca_.caFile.string() : std::string();
        // The port is read before the server goes, so the probe aims at an address where nothing
        // listens any more. The server is not rebuilt, so this case has to stay last.
        if (c.serverDown) {
            const int port = server_->Port();
            stopping_ = true;
            server_.reset();
            settings_.probeUrl = "https://127.0.0.1:" + std::to_string(port) + "/";
        }
        events_.clear();
        NetworkConnectionTracker& tracker = Make();
        // A second probe shows that a repeated failure raises nothing either: the flag began as
        // false and never changed.
        RunProbes(2);
        EXPECT_FALSE(tracker.HasConnection());
        EXPECT_TRUE(events_.empty());
        tracker_.reset();
    }
}

TEST_F(ConnectivityTest, ReachabilityDecidesAtTheNextProbeAndEachChangeIsRaisedOnce) {
    NetworkConnectionTracker& tracker = Make();
    RunProbes(1);
    ASSERT_TRUE(tracker.HasConnection());

    reachable_ = false;
    // Flipping reachable_ does not touch the flag by itself; the change shows once another probe
    // has finished.
    RunProbes(tracker.ProbeCount() + 1);
    EXPECT_FALSE(tracker.HasConnection());
    EXPECT_TRUE(log_.Contains("Network status update. Has connection : False"));

    reachable_ = true;
    RunProbes(tracker.ProbeCount() + 2);
    EXPECT_TRUE(tracker.HasConnection());
    EXPECT_EQ(events_, (std::vector<bool>{true, false, true}));
}

TEST_F(ConnectivityTest, OfflineAtStartRaisesNothingUntilTheNetworkComesBack) {
    // The flag starts out false, so offline probes are no change: no event and no log line until
    // the first success.
    reachable_ = false;
    NetworkConnectionTracker& tracker = Make();
    RunProbes(2);
    EXPECT_FALSE(tracker.HasConnection());
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(log_.Contains("Network status update"));

    reachable_ = true;
    RunProbes(tracker.ProbeCount() + 1);
    EXPECT_EQ(events_, std::vector<bool>{true});
}

TEST_F(ConnectivityTest, ProbesArePacedByTheCheckTimeoutInVirtualTime) {
    NetworkConnectionTracker& tracker = Make();
    RunProbes(1);
    ASSERT_EQ(tracker.ProbeCount(), 1);
    // Just short of the pause: no new probe, however long the real wait.
    const double start = scheduler_.Now();
    // The last frame starts before CheckTimeout - 0.5 and adds 0.25 s, so the loop ends with more
    // than 0.25 s of the pause left. The real sleeps would let a probe paced by the wall clock
    // finish and be counted.
    while (scheduler_.Now() - start < NetworkConnectionTracker::CheckTimeout - 0.5) {
        scheduler_.RunFrame(0.25);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(tracker.ProbeCount(), 1);
    RunProbes(2);  // and the pause does end
}

TEST_F(ConnectivityTest, AProbeThatCannotBeSentIsLoggedAndCountsAsOffline) {
    settings_.probeUrl.clear();
    NetworkConnectionTracker& tracker = Make();
    // Reaching two shows that a probe which could not be sent still counts and does not end the
    // loop.
    RunProbes(2);
    EXPECT_FALSE(tracker.HasConnection());
    EXPECT_TRUE(
        log_.Contains("Connectivity check failed will try again in 5 seconds: ", engine::LogLevel::Error));
}

TEST_F(ConnectivityTest, StopAbortsTheProbeInFlightKeepsTheFlagAndEndsTheLoop) {
    // Longer than the 3 s hold below, so the hanging probe cannot end through its own time-out.
    settings_.probeTimeoutSeconds = 10.0;
    NetworkConnectionTracker& tracker = Make();
    RunProbes(1);
    ASSERT_TRUE(tracker.HasConnection());
    holdMs_ = 3000;
    // 24 frames of 0.25 s make 6 s of virtual time, past the 5 s pause, while hardly any real time
    // goes by for the held answer.
    for (int i = 0; i < 24; ++i) {
        scheduler_.RunFrame(0.25);  // past the pause: the next probe is hanging on the server
    }
    tracker.Stop();
    // Up to 20 rounds of about 5 ms are roughly 0.1 s, far less than the 3 s hold, so the loop can
    // end in time only if Stop aborts the request. An aborted probe is not a failed one, which is
    // why the flag stays true.
    for (int i = 0; i < 20 && tracker.Running(); ++i) {
        scheduler_.RunFrame(0.25);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(tracker.Running());
    EXPECT_TRUE(tracker.HasConnection());
    EXPECT_EQ(log_.Count("Stop internet connectivity observing"), 1u);
}

}  // namespace
