#include <fw/ads/connectivity.h>

#include <engine/log.h>

#include <exception>
#include <string>
#include <utility>

namespace fw::ads {

namespace {

void LogProbeFailure(std::string_view message) {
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
      settings_(std::move(settings)) {}

NetworkConnectionTracker::~NetworkConnectionTracker() {
    const bool running = Running();
    Stop();
    if (running) {
        // The frame goes with the task before the cancellation reaches it.
        engine::log::Info("Stop internet connectivity observing");
    }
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
    rootSource_.Cancel();
    webRequest_.Abort();
}

bool NetworkConnectionTracker::HasConnection() {
    Start();
    return internalHasConnection_;
}

engine::Sink<bool> NetworkConnectionTracker::OnConnectivityChangedEvent() {
    Start();
    return changed_;
}

engine::Task<void> NetworkConnectionTracker::Loop(engine::CancellationToken token) {
    try {
        while (!token.IsCancellationRequested()) {
            engine::Task<bool> probe = CheckConnection(token);
            const bool result = co_await probe;
            token.ThrowIfCancellationRequested();
            ++probes_;
            SetHasConnection(result);
            co_await scheduler_.Delay(CheckTimeout, token);
        }
    } catch (const engine::OperationCanceled&) {
    }
    engine::log::Info("Stop internet connectivity observing");
}

engine::Task<bool> NetworkConnectionTracker::CheckConnection(engine::CancellationToken token) {
    engine::net::WebRequestDef def;
    def.method = engine::net::HttpMethod::Head;
    def.url = settings_.probeUrl;
    def.caFile = settings_.caFile;
    def.timeoutSeconds = settings_.probeTimeoutSeconds;
    def.maxResponseBytes = 64 * 1024;
    engine::net::WebResponse response;
    try {
        webRequest_ = client_.Send(std::move(def));
        engine::Task<engine::net::WebResponse> answer = webRequest_.Response();
        response = co_await answer;
    } catch (const engine::OperationCanceled&) {
        throw;
    } catch (const std::exception& error) {
        webRequest_ = {};
        LogProbeFailure(error.what());
        co_return false;
    }
    webRequest_ = {};
    token.ThrowIfCancellationRequested();
    if (response.error == engine::net::WebError::InvalidUrl) {
        // A probe that cannot even be sent is a setup failure, not a network state.
        LogProbeFailure(response.errorText);
        co_return false;
    }
    co_return response.error == engine::net::WebError::None&& response.status >= 200 && response.status < 400;
}

void NetworkConnectionTracker::SetHasConnection(bool probeResult) {
    const bool value = probeResult && (!reachable_ || reachable_());
    if (value == internalHasConnection_) {
        return;
    }
    internalHasConnection_ = value;
    changed_.Raise(value);
    engine::log::Info(std::string("Network status update. Has connection : ") + (value ? "True" : "False"));
}

}  // namespace fw::ads
