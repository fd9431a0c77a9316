#pragma once
// The process's connectivity flag for the ads library: a HEAD probe of a configured endpoint, then a pause
// of `CheckTimeout` seconds, for as long as the tracker runs. The flag is true only when the probe got a
// real answer (a 2xx or 3xx status) and the platform reports a network; an error status, a transport
// failure or a probe that outlives its time-out all count as offline. Every change raises
// OnConnectivityChangedEvent once and writes "Network status update. Has connection : True|False".
//
// The probe endpoint and the extra CA bundle are settings (a loopback stand-in with a test CA in tests);
// TLS verification stays on.
//
// Ownership and lifetime: borrows the scheduler and the web client, which must outlive it. The loop
// starts on the first use of the tracker (or Start) and runs until Stop or destruction.
// Threads: main thread only; the event is raised there.

#include <engine/net/web_client.h>
#include <engine/signal.h>
#include <engine/tasks/cancellation.h>
#include <engine/tasks/task.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fw::ads {

struct ConnectivitySettings {
    static constexpr std::string_view kTypeName = "Ads.Service.Web.ConnectivitySettings";
    // https://<host>/ answering HEAD; empty: every probe fails (and says so in the log).
    std::string probeUrl;
    // Extra CA bundle (PEM) for the probe endpoint's certificate; empty: the system store.
    std::string caFile;
    // A probe that has not answered by then counts as offline.
    double probeTimeoutSeconds = 5.0;

    template <class V>
    void Fields(V& v) {
        v("probeUrl", probeUrl);
        v("caFile", caFile);
        v("probeTimeoutSeconds", probeTimeoutSeconds);
    }
};

// What the ads read of connectivity.
class IConnectivity {
  public:
    virtual ~IConnectivity() = default;
    virtual bool HasConnection() = 0;
    virtual engine::Sink<bool> OnConnectivityChangedEvent() = 0;
};

class NetworkConnectionTracker final : public IConnectivity {
  public:
    // Seconds between the end of one probe and the start of the next.
    static constexpr double CheckTimeout = 5.0;

    // `reachable` is the platform's reachability (carrier data and local network both count).
    NetworkConnectionTracker(engine::MainThreadScheduler& scheduler, engine::net::WebClient& client,
                             std::function<bool()> reachable, ConnectivitySettings settings);
    ~NetworkConnectionTracker() override;
    NetworkConnectionTracker(const NetworkConnectionTracker&) = delete;
    NetworkConnectionTracker& operator=(const NetworkConnectionTracker&) = delete;

    // Starts the loop if it is not running yet (the other members do it too).
    void Start();
    // Ends the loop: aborts a probe in flight; the flag keeps its value. The loop is not restarted.
    void Stop();

    bool HasConnection() override;
    engine::Sink<bool> OnConnectivityChangedEvent() override;

    // Probes finished so far (for tests and the debug panel).
    int ProbeCount() const { return probes_; }
    bool Running() const { return loop_.has_value() && !loop_->IsDone(); }

  private:
    engine::Task<void> Loop(engine::CancellationToken token);
    static bool Judge(const engine::net::WebResponse& response);
    void SetHasConnection(bool probeResult);

    engine::MainThreadScheduler& scheduler_;
    engine::net::WebClient& client_;
    std::function<bool()> reachable_;
    ConnectivitySettings settings_;
    engine::net::WebRequestDef probe_;  // sent again and again, copied into the client's reused state
    engine::CancellationSource rootSource_;
    engine::net::WebRequest webRequest_;
    std::optional<engine::Task<void>> loop_;
    bool started_ = false;
    bool internalHasConnection_ = false;
    int probes_ = 0;
    engine::Signal<bool> changed_;
};

}  // namespace fw::ads
