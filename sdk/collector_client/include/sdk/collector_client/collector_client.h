#pragma once
// The collector client: turns each logged event into one JSON record with its own id and hands it to the
// durable queue, from which the Uploader sends it to the collector's "/events".
//
// Record: {"event_id":"<client id>-<n>","event_type":"<name>","time":<ms>,"event_properties":{...}}.
// The client id is random per client object (64 bits), n counts from 1, so ids do not repeat across
// runs and the collector can drop the duplicates that at-least-once delivery allows.
//
// Init checks its settings the way the real client does: an API key of letters, digits and hyphens, an
// endpoint whose path is "/events" over https (plain http only to a loopback host, for the stand-in
// collector). Errors never include the key or the endpoint. Opting out deletes every queued record and
// refuses new ones.
//
// Session events (SetTrackSessionEvents): a period of use starts at Init and again at each
// StartSession, and ends at EndSession (focus lost, the program quits). Each start logs "session_start"
// and each end "session_end", both with "session_id" (the session's start time, ms), so the collector
// can pair them. EndSession writes the queue to disk at once rather than at the next group commit: it
// may be the last moment the process gets. A second start or end in a row logs nothing.
//
// Stand-in behaviour (ClientOptions): `initThrows` makes Init fail after its checks, as a client that
// cannot start would. Ownership: borrows the queue, which must outlive it. Main thread only.

#include <sdk/collector_client/durable_queue.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace sdk::collector {

using Value = std::variant<std::string_view, std::int64_t, double, bool>;
struct Property {
    std::string_view name;
    Value value;
};

struct ClientOptions {
    bool initThrows = false;
};

// Whether `endpoint` is one the client may upload to (see above).
bool IsAcceptableEndpoint(std::string_view endpoint);
bool IsAcceptableApiKey(std::string_view key);

class Client {
  public:
    Client(DurableQueue& queue, ClientOptions options = {}, std::uint64_t seed = 0);

    void SetLogging(bool enabled) { logging_ = enabled; }
    void SetTrackSessionEvents(bool enabled) { trackSessions_ = enabled; }
    // Throws std::invalid_argument for an unacceptable key or endpoint, std::runtime_error when told to.
    void Init(std::string_view endpoint, std::string_view apiKey, std::int64_t nowMillis);
    bool IsInitialized() const { return initialized_; }

    // See above; both do nothing before Init or without session events.
    void StartSession(std::int64_t nowMillis);
    void EndSession(std::int64_t nowMillis);
    bool InSession() const { return sessionId_ >= 0; }

    // Queues the event; before Init or while opted out it is refused (returns false).
    bool LogEvent(std::string_view name, std::span<const Property> properties, std::int64_t nowMillis);

    void SetOptOut(bool optOut);
    bool OptedOut() const { return optOut_; }

    const std::string& ClientId() const { return clientId_; }
    DurableQueue& Queue() { return *queue_; }

  private:
    DurableQueue* queue_;
    ClientOptions options_;
    std::string clientId_;
    std::uint64_t sequence_ = 0;
    bool logging_ = false;
    bool trackSessions_ = false;
    bool initialized_ = false;
    bool optOut_ = false;
    std::int64_t sessionId_ = -1;  // the open session's start time, -1 for none
    std::string record_;
};

// Appends `text` as a JSON string (with quotes and escapes).
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace sdk::collector
