/*
 * Carries two privacy events, policy accepted and settings saved, from the code that raises them
 * to whoever is connected, through one pair of signals shared by the whole program. A listener
 * logs each event and picks its CCPA or GDPR handler from the type text. The example asks for the
 * advertising identifier first and creates its listener only in the answer, so that listener
 * misses events raised earlier.
 */
#include <fw/privacy/analytics_hooks.h>

#include <engine/log.h>

#include <cstdio>
#include <ctime>

namespace fw::privacy {

namespace {

struct Hooks {
    engine::Signal<const std::string&> accepted;
    engine::Signal<const std::string&, const std::string&, bool, bool> saved;
};

// Built on the first call from either side, so connecting and raising need no set-up order.
Hooks& TheHooks() {
    static Hooks hooks;
    return hooks;
}

}  // namespace

engine::Sink<const std::string&> AnalyticsEventDispatcher::PrivacyPolicyAccepted() {
    return TheHooks().accepted;
}

engine::Sink<const std::string&, const std::string&, bool, bool>
AnalyticsEventDispatcher::PrivacySettingsSaved() {
    return TheHooks().saved;
}

void AnalyticsEventDispatcher::InvokePrivacyPolicyAccepted(const std::string& type) {
    TheHooks().accepted.Raise(type);
}

void AnalyticsEventDispatcher::InvokePrivacySettingsSaved(const std::string& type, const std::string& source,
                                                          bool ads, bool analytics) {
    TheHooks().saved.Raise(type, source, ads, analytics);
}

// Only the exact text "ccpa" selects the CCPA handlers; any other type, "none" or empty included,
// goes to the GDPR ones.
AnalyticsEventListener::AnalyticsEventListener(std::string advertisingId)
    : advertisingId_(std::move(advertisingId)) {
    accepted_ = AnalyticsEventDispatcher::PrivacyPolicyAccepted().Connect([this](const std::string& type) {
        engine::log::Info("OnPrivacyPolicyAccepted: " + type);
        (type == "ccpa" ? OnCcpaAccepted() : OnGdprAccepted());
    });
    saved_ = AnalyticsEventDispatcher::PrivacySettingsSaved().Connect(
        [this](const std::string& type, const std::string& source, bool ads, bool analytics) {
            engine::log::Info("OnPrivacySettingsSaved: " + type + ":" + source + ":" +
                              (ads ? "True" : "False") + ":" + (analytics ? "True" : "False"));
            (type == "ccpa" ? OnCcpaSettingsSaved() : OnGdprSettingsSaved());
        });
}

std::string AnalyticsEventListener::GetTime(std::chrono::system_clock::time_point utc, int utcOffsetSeconds) {
    using namespace std::chrono;
    // The offset is added first, so gmtime_r below yields local fields without using the machine's
    // time zone.
    const auto local = utc + seconds(utcOffsetSeconds);
    // Rounding down, not toward zero, keeps the remainder non-negative before 1970 too. A
    // remainder of 789 ms gives 78, cut and not rounded.
    const auto whole = floor<seconds>(local);
    const auto hundredths = duration_cast<milliseconds>(local - whole).count() / 10;
    const std::time_t t = system_clock::to_time_t(whole);
    std::tm tm{};
    gmtime_r(&t, &tm);
    const int offsetMinutes = utcOffsetSeconds / 60;
    // The sign is printed apart from the digits: -12600 s is -210 minutes, which prints as -03:30.
    const int absMinutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%02d %c%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(hundredths),
                  offsetMinutes < 0 ? '-' : '+', absMinutes / 60, absMinutes % 60);
    return buffer;
}

bool AnalyticsExample::Start() {
    // The answer may come after this object is gone, so the weak pointer is tested before any
    // member is touched.
    std::weak_ptr<bool> alive = alive_;
    return advertising_.RequestAdvertisingIdentifier(
        [this, alive](const std::string& id, bool tracking, const std::string& error) {
            if (alive.expired()) {
                return;
            }
            engine::log::Info(std::string("advertisingId (not logged) ") + (tracking ? "True" : "False") +
                              " " + error);
            listener_ = std::make_unique<AnalyticsEventListener>(id);
        });
}

}  // namespace fw::privacy
