#pragma once
// Stand-ins for the outside services the game talks to, on one loopback server: the consent check
// ("/consent"), IP geolocation ("/geo"), remote configuration ("/remote-config"), the connectivity
// probe's page ("/") and the analytics collector ("/events", POST of a batch
// {"api_key":..,"events":[{"event_id":..,"event_type":..,...},..],"dropped_events":N}; it keeps each
// event id once, so duplicates from retries are counted and dropped, and answers {"code":200,...}). Each
// endpoint answers as configured or fails in a chosen way, so every fallback of the client can be exercised.
//
// Threads: the setters and counters are thread-safe (handlers run on the server's threads).

#include <servers/loopback_server.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace servers {

enum class FaultMode {
    Normal,
    Slow,        // the normal answer after `slowSeconds`
    Error,       // status 503 with a short text
    Malformed,   // status 200, a body that is not JSON
    WrongShape,  // status 200, JSON of the wrong types
    Oversized,   // status 200, a 2 MiB body
    Silent,      // accepts, reads the request and never answers (until the server stops)
};
std::string_view ToString(FaultMode mode);
bool ParseFaultMode(std::string_view text, FaultMode& out);

struct ConsentAnswer {
    std::string dialogType = "none";  // "none", "gdpr" or "ccpa"
    int minAge = 16;
    std::string country = "none";
};

struct GeoAnswer {
    std::string country = "Germany";
    std::string countryCode = "DE";
};

class StandinServices {
  public:
    // Plain HTTP, or HTTPS when both files are given.
    StandinServices(const std::string& certFile = {}, const std::string& keyFile = {});
    ~StandinServices();

    bool Start(int port = 0) { return server_.Start(port); }
    void Stop();
    std::string BaseUrl() const { return server_.BaseUrl(); }
    std::string ConsentUrl() const { return BaseUrl() + "/consent"; }
    std::string GeoUrl() const { return BaseUrl() + "/geo"; }
    int Port() const { return server_.Port(); }

    void SetConsent(ConsentAnswer answer);
    void SetGeo(GeoAnswer answer);
    void SetConsentMode(FaultMode mode) { consentMode_ = mode; }
    void SetGeoMode(FaultMode mode) { geoMode_ = mode; }
    void SetSlowSeconds(double seconds) { slowSeconds_ = seconds; }

    std::string EventsUrl() const { return BaseUrl() + "/events"; }
    // In the fault modes the collector still records what arrived (as a collector that failed after
    // storing would), but answers with the fault, so the client must send again.
    void SetEventsMode(FaultMode mode) { eventsMode_ = mode; }
    // Appends "<event id>\t<event type>\n" for each new event to this file (empty: none).
    void SetEventsLogFile(std::string path);
    // The event types received, each event once, in arrival order.
    std::vector<std::string> ReceivedEventTypes() const;
    int EventBatches() const { return eventBatches_; }
    int EventDuplicates() const { return eventDuplicates_; }
    long DroppedReported() const { return droppedReported_; }

    // Remote configuration ("/remote-config"): answers the values object set here (JSON text).
    std::string RemoteConfigUrl() const { return BaseUrl() + "/remote-config"; }
    void SetRemoteValues(std::string json);
    void SetRemoteMode(FaultMode mode) { remoteMode_ = mode; }
    int RemoteRequests() const { return remoteRequests_; }
    // The connectivity probe's page ("/"): answers HEAD and GET with 200, or fails in the chosen way.
    void SetProbeMode(FaultMode mode) { probeMode_ = mode; }
    int ProbeRequests() const { return probeRequests_; }

    int ConsentRequests() const { return consentRequests_; }
    int GeoRequests() const { return geoRequests_; }

  private:
    void Answer(FaultMode mode, const std::string& body, httplib::Response& response);
    // Holds a handler until the server stops (or the wait ends); true when stopping.
    bool Hold(double seconds);

    LoopbackServer server_;
    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    ConsentAnswer consent_;
    GeoAnswer geo_;
    std::atomic<FaultMode> consentMode_{FaultMode::Normal};
    std::atomic<FaultMode> geoMode_{FaultMode::Normal};
    std::atomic<double> slowSeconds_{6.0};
    std::atomic<FaultMode> eventsMode_{FaultMode::Normal};
    mutable std::mutex eventsMutex_;
    std::set<std::string> eventIds_;
    std::vector<std::string> eventTypes_;
    std::string eventsLogFile_;
    std::atomic<int> eventBatches_{0};
    std::atomic<int> eventDuplicates_{0};
    std::atomic<long> droppedReported_{0};
    std::string remoteValues_ = "{}";
    std::atomic<FaultMode> remoteMode_{FaultMode::Normal};
    std::atomic<int> remoteRequests_{0};
    std::atomic<FaultMode> probeMode_{FaultMode::Normal};
    std::atomic<int> probeRequests_{0};
    std::atomic<int> consentRequests_{0};
    std::atomic<int> geoRequests_{0};
};

}  // namespace servers
