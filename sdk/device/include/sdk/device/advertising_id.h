#pragma once
// The platform's advertising identifier, as a stand-in: a random identifier kept per install (in the
// preferences), a "limited tracking" setting (the identifier then reads as all zeros and tracking as off,
// as platforms report it) and a "not supported" setting for platforms without one.
//
// Consent: the identifier is personal data for advertising. Until the player allows sharing advertisement
// data, the service answers as if tracking were limited; it never reveals the kept identifier.
//
// Answers come on a later frame through the main-thread scheduler, as the platforms answer.
// Ownership: keeps references to the preferences and the scheduler, which must outlive it.

#include <sdk/device/consent.h>

#include <engine/services/prefs.h>
#include <engine/tasks/scheduler.h>

#include <functional>
#include <memory>
#include <string>

namespace sdk::device {

struct AdvertisingIdSettings {
    bool supported = true;
    bool limitedTracking = false;
    // Accepts requests and never calls back, as a platform service that hangs does.
    bool neverAnswers = false;
};

class AdvertisingIdService final : public IConsentReceiver {
  public:
    // (identifier, tracking enabled, error text: empty on success)
    using Callback =
        std::function<void(const std::string& id, bool trackingEnabled, const std::string& error)>;

    static constexpr const char* kPrefsKey = "sdk.advertising_id";
    static constexpr const char* kLimitedId = "00000000-0000-0000-0000-000000000000";

    AdvertisingIdService(engine::Prefs& prefs, engine::MainThreadScheduler& scheduler,
                         AdvertisingIdSettings settings = {});

    // False (and no call) when the platform has no advertising identifier.
    bool RequestAdvertisingIdentifier(Callback callback);

    void SetConsent(const ConsentValues& consent) override { consent_ = consent; }
    const AdvertisingIdSettings& Settings() const { return settings_; }
    void SetSettings(AdvertisingIdSettings settings) { settings_ = settings; }

  private:
    // The install's identifier, made on first use.
    std::string InstallId();

    engine::Prefs& prefs_;
    engine::MainThreadScheduler& scheduler_;
    AdvertisingIdSettings settings_;
    ConsentValues consent_;
    // Answers posted but not yet delivered die with the service.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A version-4 UUID from 128 random bits (lower-case, with dashes).
std::string MakeUuid();

}  // namespace sdk::device
