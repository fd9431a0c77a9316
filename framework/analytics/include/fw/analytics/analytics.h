#pragma once
// The analytics contracts: an event is a name and a table of typed parameters; the sink
// (IAnalyticsService) adds the common parameters and hands it to every network (IAnalyticsNetwork, an
// adapter over one outside SDK). Also the two things the sink reads from the rest of the program: the
// player's analytics consent and the wall clock.
//
// Events are tracked on the main thread. A table passed to Track is only read: the sink works on its own
// copy, and networks that buffer keep copies, so a caller may reuse or change its table afterwards.

#include <engine/core/application.h>
#include <engine/signal.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fw::analytics {

// std::monostate is an absent value (left out by every network).
using ParameterValue =
    std::variant<std::monostate, std::string, std::int32_t, std::int64_t, float, double, bool>;

struct EventParameter {
    std::string name;
    ParameterValue value;
};

// A parameter table in insertion order; setting an existing name replaces its value in place.
class EventParameters {
  public:
    EventParameters() = default;
    EventParameters(std::initializer_list<EventParameter> items) : items_(items) {}

    void Set(std::string_view name, ParameterValue value) {
        for (EventParameter& item : items_) {
            if (item.name == name) {
                item.value = std::move(value);
                return;
            }
        }
        items_.push_back({std::string(name), std::move(value)});
    }
    // Like Set, but assigns into a string already held under the name, keeping its storage.
    void SetString(std::string_view name, std::string_view text) {
        for (EventParameter& item : items_) {
            if (item.name == name) {
                if (auto* held = std::get_if<std::string>(&item.value)) {
                    held->assign(text);
                } else {
                    item.value = std::string(text);
                }
                return;
            }
        }
        items_.push_back({std::string(name), std::string(text)});
    }
    const ParameterValue* Find(std::string_view name) const {
        for (const EventParameter& item : items_) {
            if (item.name == name) {
                return &item.value;
            }
        }
        return nullptr;
    }
    // Copies `other` into this table keeping this table's storage (no allocation once it has grown).
    void AssignFrom(const EventParameters& other);

    bool Empty() const { return items_.empty(); }
    std::size_t Size() const { return items_.size(); }
    const EventParameter& operator[](std::size_t i) const { return items_[i]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void Clear() { items_.clear(); }

  private:
    std::vector<EventParameter> items_;
};

class IAnalytics {
  public:
    virtual ~IAnalytics() = default;
    virtual void Track(std::string_view eventName, const EventParameters& parameters) = 0;
};

class IAnalyticsNetwork : public IAnalytics {
  public:
    virtual void Init() = 0;
    // The class name, as the log lines give it.
    virtual std::string_view Name() const = 0;
    // The player withdrew (false) or gave again (true) analytics consent. On withdrawal a network
    // deletes whatever it holds that was not sent yet.
    virtual void OnConsentChanged(bool /*allowed*/) {}
};

class IAnalyticsService : public IAnalyticsNetwork {
  public:
    // Without own parameters.
    void Track(std::string_view eventName) { Track(eventName, EventParameters{}); }
    using IAnalyticsNetwork::Track;
};

// The player's analytics consent as the analytics code reads it. Allowed only once the player said yes
// where asking is required (a decision not yet made reads as not allowed).
class IAnalyticsConsent {
  public:
    virtual ~IAnalyticsConsent() = default;
    virtual bool AnalyticsAllowed() const = 0;
    virtual engine::Sink<bool> AnalyticsAllowedChanged() = 0;
};

// The wall clock, UTC, in milliseconds since 1970-01-01.
class IUtcClock {
  public:
    virtual ~IUtcClock() = default;
    virtual std::int64_t NowUnixMillis() const = 0;
};

class SystemUtcClock final : public IUtcClock {
  public:
    std::int64_t NowUnixMillis() const override;
};

// The backend's wall clock (settable in headless runs, so a start can be a day later).
class ApplicationUtcClock final : public IUtcClock {
  public:
    explicit ApplicationUtcClock(const engine::Application& application) : application_(&application) {}
    std::int64_t NowUnixMillis() const override;

  private:
    const engine::Application* application_;
};

namespace DateTimeExtensions {
using UtcTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::milliseconds>;
inline constexpr UtcTime UnixEpoch{};
// Milliseconds from the epoch, the fraction dropped.
inline std::int64_t NowUnixWithMillis(std::chrono::system_clock::time_point utc) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(utc -
                                                                 std::chrono::system_clock::time_point{})
        .count();
}
inline UtcTime DateTimeFromUnixTimestampMillis(std::int64_t millis) {
    return UnixEpoch + std::chrono::milliseconds(millis);
}
}  // namespace DateTimeExtensions

// "DEBUG_ANALYTICS_LOG: <name> : <k> : <v> ;..." (the prefix alone for an empty table).
std::string DebugLogLine(std::string_view eventName, const EventParameters& parameters);
// A value as the debug line writes it.
void AppendValueText(std::string& out, const ParameterValue& value);

}  // namespace fw::analytics
