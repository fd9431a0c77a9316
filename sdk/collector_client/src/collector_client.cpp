/*
 * Turns events into JSON records and appends them to the durable queue. Init checks the key and
 * endpoint, then opens the first session. Session events go through LogEvent like any other, so
 * they share its id sequence and its refusal while opted out. Names and text values pass through
 * AppendJsonString, which escapes newlines and so keeps each record on the single line that the
 * queue's log format needs.
 */
#include <sdk/collector_client/collector_client.h>

#include <engine/log.h>

#include <charconv>
#include <cmath>
#include <random>
#include <stdexcept>

namespace sdk::collector {

namespace {

bool IsLoopbackHost(std::string_view host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

}  // namespace

bool IsAcceptableApiKey(std::string_view key) {
    if (key.empty() || key.size() > 128) {
        return false;
    }
    for (const char c : key) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool IsAcceptableEndpoint(std::string_view endpoint) {
    std::string_view rest;
    bool secure = false;
    if (endpoint.starts_with("https://")) {
        rest = endpoint.substr(8);
        secure = true;
    } else if (endpoint.starts_with("http://")) {
        rest = endpoint.substr(7);
    } else {
        return false;
    }
    const std::size_t slash = rest.find('/');
    // Compares everything from the first slash on, so "/events/" and "/events?x=1" are both
    // refused.
    if (slash == std::string_view::npos || rest.substr(slash) != "/events") {
        return false;
    }
    std::string_view host = rest.substr(0, slash);
    if (host.empty()) {
        return false;
    }
    if (!secure) {
        const std::size_t colon = host.rfind(':');
        // Strips a port without cutting into an IPv6 literal: "[::1]:8080" becomes "[::1]", while
        // a bare "[::1]" ends in ']' and is kept whole.
        if (colon != std::string_view::npos && host.back() != ']') {
            host = host.substr(0, colon);
        }
        return IsLoopbackHost(host);
    }
    return true;
}

void AppendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

Client::Client(DurableQueue& queue, ClientOptions options, std::uint64_t seed)
    : queue_(&queue), options_(options) {
    // One random_device draw is an unsigned int, so two are combined to fill the 64-bit seed. A
    // nonzero seed makes the client id repeatable.
    std::mt19937_64 random(
        seed != 0 ? seed : (std::uint64_t{std::random_device{}()} << 32) ^ std::random_device{}());
    char digits[17];
    const auto end = std::to_chars(digits, digits + 16, random(), 16).ptr;
    // to_chars writes no leading zeros, so the id is padded to 16 hex digits: abc gets 13 zeros in
    // front.
    clientId_.assign(static_cast<std::size_t>(16 - (end - digits)), '0');
    clientId_.append(digits, end);
}

void Client::Init(std::string_view endpoint, std::string_view apiKey, std::int64_t nowMillis) {
    if (!IsAcceptableApiKey(apiKey)) {
        throw std::invalid_argument("collector client: the API key is missing or malformed");
    }
    if (!IsAcceptableEndpoint(endpoint)) {
        throw std::invalid_argument(
            "collector client: the endpoint must be https (or loopback http) with path /events");
    }
    if (options_.initThrows) {
        throw std::runtime_error("collector client: could not start");
    }
    // Must be set before StartSession below, which does nothing on a client that is not
    // initialised.
    initialized_ = true;
    if (logging_) {
        engine::log::Info("Collector client: initialised");
    }
    StartSession(nowMillis);
}

void Client::StartSession(std::int64_t nowMillis) {
    if (!initialized_ || !trackSessions_ || InSession()) {
        return;
    }
    // The start time doubles as the open-session mark, so it must not be negative: InSession would
    // read that as no session.
    sessionId_ = nowMillis;
    const Property id{"session_id", sessionId_};
    LogEvent("session_start", {&id, 1}, nowMillis);
}

void Client::EndSession(std::int64_t nowMillis) {
    if (!initialized_ || !trackSessions_ || !InSession()) {
        return;
    }
    // Takes the id before the field is cleared, since "session_end" has to carry the same id as
    // its "session_start". The session closes even when the event is refused, and then there is
    // nothing to flush.
    const Property id{"session_id", sessionId_};
    sessionId_ = -1;
    if (LogEvent("session_end", {&id, 1}, nowMillis)) {
        queue_->Flush();
    }
}

bool Client::LogEvent(std::string_view name, std::span<const Property> properties, std::int64_t nowMillis) {
    if (!initialized_ || optOut_) {
        return false;
    }
    char digits[32];
    record_.assign(R"({"event_id":")");
    record_ += clientId_;
    record_ += '-';
    // The number advances only past the check above, so refused events leave no gaps. The 32-byte
    // scratch buffer is reused for each number and fits any 64-bit integer or shortest-form
    // double.
    record_.append(digits, std::to_chars(digits, digits + sizeof digits, ++sequence_).ptr);
    record_ += R"(","event_type":)";
    AppendJsonString(record_, name);
    record_ += R"(,"time":)";
    record_.append(digits, std::to_chars(digits, digits + sizeof digits, nowMillis).ptr);
    record_ += R"(,"event_properties":{)";
    bool first = true;
    for (const Property& p : properties) {
        if (!first) {
            record_ += ',';
        }
        first = false;
        AppendJsonString(record_, p.name);
        record_ += ':';
        if (const auto* text = std::get_if<std::string_view>(&p.value)) {
            AppendJsonString(record_, *text);
        } else if (const auto* integer = std::get_if<std::int64_t>(&p.value)) {
            record_.append(digits, std::to_chars(digits, digits + sizeof digits, *integer).ptr);
        } else if (const auto* real = std::get_if<double>(&p.value)) {
            // JSON has no notation for NaN or infinity, and writing them as numbers would make the
            // whole record unparsable.
            if (std::isfinite(*real)) {
                record_.append(digits, std::to_chars(digits, digits + sizeof digits, *real).ptr);
            } else {
                record_ += "null";
            }
        } else {
            record_ += std::get<bool>(p.value) ? "true" : "false";
        }
    }
    record_ += "}}";
    queue_->Append(record_);
    return true;
}

void Client::SetOptOut(bool optOut) {
    optOut_ = optOut;
    if (optOut) {
        // Opting back in only lifts the refusal: purged records do not return, and the event
        // numbers carry on from where they stood.
        queue_->Purge();
    }
}

}  // namespace sdk::collector
