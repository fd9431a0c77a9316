#include <servers/standin_services.h>

#include <chrono>

namespace servers {

namespace {

// A silent endpoint never answers by itself; this only bounds how long a forgotten server holds a thread.
constexpr double kSilentHoldSeconds = 120.0;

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
}

StandinServices::~StandinServices() {
    Stop();
}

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
            response.set_content("{\"dialogType\": \"gdpr\", ", "application/json");
            return;
        case FaultMode::WrongShape:
            response.set_content(
                "{\"dialogType\": 7, \"minAge\": \"old\", \"country\": [], \"countryCode\": {}}",
                "application/json");
            return;
        case FaultMode::Oversized:
            response.set_content(std::string(2u << 20, ' ') + body, "application/json");
            return;
        case FaultMode::Silent:
            Hold(kSilentHoldSeconds);
            response.status = 503;
            return;
    }
}

}  // namespace servers
