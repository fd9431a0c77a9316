#pragma once
// Privacy analytics hooks: process-wide events the consent flow raises when the policy is accepted and
// when sharing choices are saved, for analytics modules to forward. `type` is the consent zone ("gdpr" or
// "ccpa"), `source` "popup" or "settings".

#include <sdk/device/advertising_id.h>

#include <engine/signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace fw::privacy {

// Event names declared for these hooks (nothing sends them yet).
namespace AnalyticsEventType {
inline constexpr std::string_view kGdprAccepted = "gdpr_accepted";
inline constexpr std::string_view kCcpaAccepted = "ccpa_accepted";
inline constexpr std::string_view kGdprSettingsSaved = "gdpr_settings_saved";
inline constexpr std::string_view kCcpaSettingsSaved = "ccpa_settings_saved";
}  // namespace AnalyticsEventType

class AnalyticsEventDispatcher {
  public:
    static engine::Sink<const std::string&> PrivacyPolicyAccepted();
    static engine::Sink<const std::string&, const std::string&, bool, bool> PrivacySettingsSaved();
    static void InvokePrivacyPolicyAccepted(const std::string& type);
    static void InvokePrivacySettingsSaved(const std::string& type, const std::string& source, bool ads,
                                           bool analytics);
};

// An example listener: writes both hooks to the log. It is given the advertising identifier but never
// writes it anywhere (an identifier in a log file leaves the device with every bug report).
class AnalyticsEventListener {
  public:
    explicit AnalyticsEventListener(std::string advertisingId);

    // "yyyy-MM-dd HH:mm:ss.ff K" of the given wall-clock time in the zone `utcOffsetSeconds` from UTC.
    static std::string GetTime(std::chrono::system_clock::time_point utc, int utcOffsetSeconds);
    const std::string& AdvertisingId() const { return advertisingId_; }

  private:
    void OnGdprAccepted() {}
    void OnCcpaAccepted() {}
    void OnGdprSettingsSaved() {}
    void OnCcpaSettingsSaved() {}

    std::string advertisingId_;
    engine::ScopedConnection accepted_;
    engine::ScopedConnection saved_;
};

// The example that makes the listener once the platform reported the advertising identifier. Its log
// line keeps the form "advertisingId <id> <tracking> <error>" with the identifier itself left out.
class AnalyticsExample {
  public:
    explicit AnalyticsExample(sdk::device::AdvertisingIdService& advertising) : advertising_(advertising) {}
    // Asks for the identifier; false when the platform has none (no listener is made then).
    bool Start();
    AnalyticsEventListener* Listener() const { return listener_.get(); }

  private:
    sdk::device::AdvertisingIdService& advertising_;
    std::unique_ptr<AnalyticsEventListener> listener_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace fw::privacy
