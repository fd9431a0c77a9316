/*
 * Serves five small HTTP endpoints whose answers can be set and made to fail on purpose. The
 * constructor registers the handlers; each counts its request, prepares the normal body and passes
 * it with the endpoint's mode to Answer, which sends it or puts a fault in its place. mutex_
 * guards the configured answers and stop_, eventsMutex_ the record of received events. Handlers
 * run on server threads and must release mutex_ before calling Answer, because Hold locks it
 * again.
 */
#include <servers/standin_services.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace servers {

namespace {

// A silent endpoint never answers by itself; this only bounds how long a forgotten server holds a thread.
constexpr double kSilentHoldSeconds = 120.0;

// Makes a JSON string: quotes and backslashes get a backslash, control characters below 0x20 are
// dropped rather than escaped. The cast matters where char is signed, since UTF-8 bytes would
// compare as negative and be dropped too.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
        }
        if (static_cast<unsigned char>(c) >= 0x20) {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

// The string value after `"<key>":"` starting at `from`, or empty (records are our own compact JSON).
std::string StringAfter(const std::string& text, std::string_view key, std::size_t from, std::size_t& end) {
    // The marker has no space after the colon, so only compact JSON matches. end is left at the
    // closing quote for the next search, or at npos when the key is absent, which tells a missing
    // key from an empty value.
    const std::string marker = "\"" + std::string(key) + "\":\"";
    const std::size_t at = text.find(marker, from);
    if (at == std::string::npos) {
        end = std::string::npos;
        return {};
    }
    const std::size_t start = at + marker.size();
    std::size_t stop = start;
    while (stop < text.size() && text[stop] != '"') {
        // Steps over an escaped character as a pair, so the quote in a\"b does not end the value.
        // The escapes stay in the returned text.
        stop += text[stop] == '\\' ? 2 : 1;
    }
    end = stop;
    return text.substr(start, stop - start);
}

}  // namespace

std::string_view ToString(FaultMode mode) {
    switch (mode) {
        case FaultMode::Normal:
            return "normal";
        case FaultMode::Slow:
            return "slow";
        case FaultMode::Error:
            return "error";
        case FaultMode::Malformed:
            return "malformed";
        case FaultMode::WrongShape:
            return "wrong-shape";
        case FaultMode::Oversized:
            return "oversized";
        case FaultMode::Silent:
            return "silent";
    }
    return "normal";
}

void StandinServices::SetRemoteValues(std::string json) {
    std::lock_guard lock(mutex_);
    remoteValues_ = std::move(json);
}

// Tries the modes against ToString, so the names are spelled in one place. A mode left out of this
// list can't be chosen by name. On failure out keeps its old value.
bool ParseFaultMode(std::string_view text, FaultMode& out) {
    for (FaultMode mode : {FaultMode::Normal, FaultMode::Slow, FaultMode::Error, FaultMode::Malformed,
                           FaultMode::WrongShape, FaultMode::Oversized, FaultMode::Silent}) {
        if (ToString(mode) == text) {
            out = mode;
            return true;
        }
    }
    return false;
}

// Both arms of the conditional are prvalues, so the chosen server is built directly in server_
// with no copy or move. The handlers capture this, which ties them to the object's address.
StandinServices::StandinServices(const std::string& certFile, const std::string& keyFile)
    : server_(certFile.empty() ? LoopbackServer() : LoopbackServer(certFile, keyFile)) {
    server_.Http().Get("/consent", [this](const httplib::Request&, httplib::Response& response) {
        ++consentRequests_;
        std::string body;
        {
            std::lock_guard lock(mutex_);
            body = "{\"dialogType\": " + Quoted(consent_.dialogType) +
                   ", \"minAge\": " + std::to_string(consent_.minAge) +
                   ", \"country\": " + Quoted(consent_.country) + "}";
        }
        Answer(consentMode_, body, response);
    });
    server_.Http().Get("/geo", [this](const httplib::Request&, httplib::Response& response) {
        ++geoRequests_;
        std::string body;
        {
            std::lock_guard lock(mutex_);
            body = "{\"country\": " + Quoted(geo_.country) +
                   ", \"countryCode\": " + Quoted(geo_.countryCode) + "}";
        }
        Answer(geoMode_, body, response);
    });
    server_.Http().Get("/remote-config", [this](const httplib::Request&, httplib::Response& response) {
        ++remoteRequests_;
        std::string body;
        {
            std::lock_guard lock(mutex_);
            body = remoteValues_;
        }
        Answer(remoteMode_, body, response);
    });
    server_.Http().Get("/", [this](const httplib::Request&, httplib::Response& response) {
        ++probeRequests_;
        Answer(probeMode_, "ok", response);
    });
    server_.Http().Post("/events", [this](const httplib::Request& request, httplib::Response& response) {
        // Events are recorded before the mode is applied, so a batch answered with an error still
        // counts, and a client that sends it again shows up in the duplicates.
        ++eventBatches_;
        const std::string& body = request.body;
        int fresh = 0;
        {
            std::lock_guard lock(eventsMutex_);
            std::FILE* log = eventsLogFile_.empty() ? nullptr : std::fopen(eventsLogFile_.c_str(), "a");
            std::size_t at = 0;
            for (;;) {
                std::size_t end = 0;
                const std::string id = StringAfter(body, "event_id", at, end);
                if (end == std::string::npos) {
                    break;
                }
                // Searches on from the id and moves at past the type, so each turn takes one id
                // and type pair. This relies on event_id coming before event_type in a record.
                const std::string type = StringAfter(body, "event_type", end, at);
                if (at == std::string::npos) {
                    break;
                }
                // insert reports false for an id already seen, in this batch or an earlier one;
                // such an event is neither logged nor listed again.
                if (!eventIds_.insert(id).second) {
                    ++eventDuplicates_;
                    continue;
                }
                ++fresh;
                eventTypes_.push_back(type);
                if (log != nullptr) {
                    std::fprintf(log, "%s\t%s\n", id.c_str(), type.c_str());
                }
            }
            if (log != nullptr) {
                std::fclose(log);
            }
        }
        const std::size_t dropped = body.find("\"dropped_events\":");
        if (dropped != std::string::npos) {
            // 17 is the length of the marker with its quotes and colon, so strtol starts at the
            // number itself.
            droppedReported_ += std::strtol(body.c_str() + dropped + 17, nullptr, 10);
        }
        Answer(eventsMode_, "{\"code\":200,\"events_ingested\":" + std::to_string(fresh) + "}", response);
    });
}

void StandinServices::SetEventsLogFile(std::string path) {
    std::lock_guard lock(eventsMutex_);
    eventsLogFile_ = std::move(path);
}

std::vector<std::string> StandinServices::ReceivedEventTypes() const {
    std::lock_guard lock(eventsMutex_);
    return eventTypes_;
}

StandinServices::~StandinServices() {
    Stop();
}

// stop_ is set and announced before the server is stopped: a handler waiting in Hold would
// otherwise keep the join waiting, up to 120 seconds for a silent endpoint. Changing it under the
// lock means a waiter can't miss the wake-up between its check and its sleep.
void StandinServices::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    stopping_.notify_all();
    server_.Stop();
}

void StandinServices::SetConsent(ConsentAnswer answer) {
    std::lock_guard lock(mutex_);
    consent_ = std::move(answer);
}

void StandinServices::SetGeo(GeoAnswer answer) {
    std::lock_guard lock(mutex_);
    geo_ = std::move(answer);
}

// Returns true when cut short by Stop and false when the full time passed. The wait releases
// mutex_, so other handlers and the setters carry on meanwhile.
bool StandinServices::Hold(double seconds) {
    std::unique_lock lock(mutex_);
    return stopping_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stop_; });
}

void StandinServices::Answer(FaultMode mode, const std::string& body, httplib::Response& response) {
    switch (mode) {
        case FaultMode::Normal:
            response.set_content(body, "application/json");
            return;
        case FaultMode::Slow:
            if (Hold(slowSeconds_)) {
                return;
            }
            response.set_content(body, "application/json");
            return;
        case FaultMode::Error:
            response.status = 503;
            response.set_content("service unavailable", "text/plain");
            return;
        case FaultMode::Malformed:
            // Cut off after a comma, so a JSON parser must fail on it.
            response.set_content("{\"dialogType\": \"gdpr\", ", "application/json");
            return;
        case FaultMode::WrongShape:
            // Parses as JSON, but the fields have the wrong types: a number for a string, a string
            // for a number, an array and an object.
            response.set_content(
                "{\"dialogType\": 7, \"minAge\": \"old\", \"country\": [], \"countryCode\": {}}",
                "application/json");
            return;
        case FaultMode::Oversized:
            // 2u << 20 is 2097152, so 2 MiB of spaces come before the body. Leading spaces are
            // legal JSON, which leaves size as the only thing wrong.
            response.set_content(std::string(2u << 20, ' ') + body, "application/json");
            return;
        case FaultMode::Silent:
            Hold(kSilentHoldSeconds);
            response.status = 503;
            return;
    }
}

}  // namespace servers
