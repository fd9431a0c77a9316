/*
 * Keeps a connection flag up to date by sending a small request again and again from one
 * coroutine. The first HasConnection call or event subscription starts the loop, so nothing is
 * sent before someone asks. An answer passes through Judge to SetHasConnection, which stores the
 * flag and raises the event when it flips. Stop is final: the loop cannot be started after it.
 */
#include <fw/ads/connectivity.h>

#include <engine/log.h>

#include <exception>
#include <string>
#include <utility>

namespace fw::ads {

namespace {

void LogProbeFailure(std::string_view message) {
    // The cast drops any fraction, so a timeout of 2.5 would be logged as 2.
    engine::log::Error("Connectivity check failed will try again in " +
                       std::to_string(static_cast<int>(NetworkConnectionTracker::CheckTimeout)) +
                       " seconds: " + std::string(message));
}

}  // namespace

NetworkConnectionTracker::NetworkConnectionTracker(engine::MainThreadScheduler& scheduler,
                                                   engine::net::WebClient& client,
                                                   std::function<bool()> reachable,
                                                   ConnectivitySettings settings)
    : scheduler_(scheduler),
      client_(client),
      reachable_(std::move(reachable)),
      settings_(std::move(settings)) {
    // HEAD asks for the status without a body, and the status is all that Judge needs from a good
    // answer.
    probe_.method = engine::net::HttpMethod::Head;
    probe_.url = settings_.probeUrl;
    probe_.caFile = settings_.caFile;
    probe_.timeoutSeconds = settings_.probeTimeoutSeconds;
    probe_.maxResponseBytes = 64 * 1024;
}

NetworkConnectionTracker::~NetworkConnectionTracker() {
    // Read before Stop cancels the loop, to know whether there is an end to log.
    const bool running = Running();
    Stop();
    if (running) {
        // The frame goes with the task before the cancellation reaches it.
        engine::log::Info("Stop internet connectivity observing");
    }
    // The coroutine uses the tracker's members, so it goes before they do.
    loop_.reset();
}

void NetworkConnectionTracker::Start() {
    if (started_) {
        return;
    }
    started_ = true;
    loop_.emplace(Loop(rootSource_.Token()));
}

void NetworkConnectionTracker::Stop() {
    started_ = true;  // never (re)started after a stop
    // Cancelled before the abort, so that if the aborted request still yields an answer, the loop
    // sees the cancellation and does not take it for a lost network.
    rootSource_.Cancel();
    webRequest_.Abort();
}

// Returns the last stored value at once; it does not wait for the probe it may have started.
bool NetworkConnectionTracker::HasConnection() {
    Start();
    return internalHasConnection_;
}

engine::Sink<bool> NetworkConnectionTracker::OnConnectivityChangedEvent() {
    Start();
    return changed_;
}

// One coroutine for the tracker's life and one kept request definition: a steady probe allocates nothing
// on the main thread.
engine::Task<void> NetworkConnectionTracker::Loop(engine::CancellationToken token) {
    try {
        while (!token.IsCancellationRequested()) {
            bool result = false;
            bool sent = false;
            try {
                // A throw here leaves sent false, so no answer is awaited and the round counts as
                // no connection. The loop then waits and tries again.
                webRequest_ = client_.Send(probe_);
                sent = true;
            } catch (const std::exception& error) {
                LogProbeFailure(error.what());
            }
            if (sent) {
                const engine::net::WebResponse& response = co_await webRequest_.Answer();
                token.ThrowIfCancellationRequested();
                result = Judge(response);
            }
            webRequest_ = {};  // after reading the answer, which lives as long as the handle
            ++probes_;
            SetHasConnection(result);
            // The pause begins after the answer, so a probe that takes 2 seconds puts CheckTimeout
            // plus 2 seconds between starts.
            co_await scheduler_.Delay(CheckTimeout, token);
        }
    } catch (const engine::OperationCanceled&) {
    }
    engine::log::Info("Stop internet connectivity observing");
}

bool NetworkConnectionTracker::Judge(const engine::net::WebResponse& response) {
    if (response.error == engine::net::WebError::InvalidUrl) {
        // A probe that cannot even be sent is a setup failure, not a network state.
        LogProbeFailure(response.errorText);
        return false;
    }
    // Redirects count as connected: 204 and 302 pass, while 404, 500 and a transport error do not.
    return response.error == engine::net::WebError::None && response.status >= 200 && response.status < 400;
}

void NetworkConnectionTracker::SetHasConnection(bool probeResult) {
    // The extra check is optional and runs only after a good probe; it can turn true into false
    // but not the reverse.
    const bool value = probeResult && (!reachable_ || reachable_());
    if (value == internalHasConnection_) {
        return;
    }
    // Stored before the event is raised, so a handler that calls HasConnection reads the new
    // value.
    internalHasConnection_ = value;
    changed_.Raise(value);
    engine::log::Info(std::string("Network status update. Has connection : ") + (value ? "True" : "False"));
}

}  // namespace fw::ads
