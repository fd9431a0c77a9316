#pragma once
// The support messenger: opens the device's mail composer addressed to support ("framework/SupportSettings"),
// with a body that describes the device. On every platform the mail opens as a "mailto:" URL with the
// subject and body escaped (the form escaping with "+" then turned into "%20"); Android and iOS differ only
// in how they describe the system ("Android version: " / "iOS version: ").
//
// Privacy: the body carries the region (IP geolocation) and the advertising identifier, which are support
// data. Initialisation waits until the player has decided (or a contact request comes first); when
// sharing analytics and support data is not allowed, neither is looked up: the region reads "n/a" and the
// identifier line says "not shared".
//
// Ownership: keeps references to its collaborators; they must outlive it.

#include <fw/privacy/consent_state.h>
#include <fw/privacy/geolocation.h>

#include <sdk/device/advertising_id.h>

#include <engine/core/application.h>
#include <engine/di/roles.h>
#include <engine/json/asset_reader.h>
#include <engine/tasks/task.h>

#include <optional>
#include <string>

namespace fw::privacy {

class SupportSettings {
  public:
    static constexpr std::string_view kTypeName = "Privacy.SupportSettings";
    static constexpr std::string_view kAssetName = "framework/SupportSettings";
    std::string NameOfTheGame;
    std::string SupportEmail;
    template <class V>
    void Fields(V& v) {
        v("NameOfTheGame", NameOfTheGame);
        v("SupportEmail", SupportEmail);
    }
    void Validate(engine::json::AssetIssues& issues) const;
};

class SupportMessenger : public engine::di::IInitializable {
  public:
    static constexpr const char* kNoAdvertisingId = "Platform doesn't support Advertising Identifiers";
    static constexpr const char* kNotShared = "not shared";
    // A platform that never answers must not keep the mail from opening: after this long of the
    // scheduler's clock the mail goes out with kNoAnswer in the identifier's place.
    static constexpr const char* kNoAnswer = "not available (no answer from the platform)";
    static constexpr double kAdvertisingIdWaitSeconds = 5.0;

    SupportMessenger(GeolocationManager& geolocation, const SupportSettings& settings,
                     sdk::device::AdvertisingIdService& advertising, engine::Application& app,
                     ConsentState& consent);
    ~SupportMessenger() override = default;

    void Initialize() override;
    // Waits for initialisation, then opens the mail.
    engine::Task<void> StartMessaging();
    bool Initialized() const { return initialized_.IsCompleted(); }
    const std::string& AdvertisingId() const { return advertisingId_; }

    // "mailto:" + email + "?subject=" + escaped subject + "&body=" + escaped body.
    static std::string BuildMailtoUrl(const std::string& email, const std::string& subject,
                                      const std::string& body);

  protected:
    virtual void OpenMessenger(const std::string& email, const std::string& subject, const std::string& body);
    virtual std::string GetDeviceVersionDescription() const = 0;
    engine::Application& App() const { return app_; }

  private:
    engine::Task<void> InitializeAsync();
    void Finish(const std::string& id, bool trackingEnabled, const std::string& error);

    GeolocationManager& geolocation_;
    const SupportSettings& settings_;
    sdk::device::AdvertisingIdService& advertising_;
    engine::Application& app_;
    ConsentState& consent_;
    std::string advertisingId_;
    bool contactRequested_ = false;
    engine::TaskCompletionSource<void> initialized_;
    std::optional<engine::Task<void>> initializing_;
};

class AndroidSupportMessenger final : public SupportMessenger {
  public:
    using SupportMessenger::SupportMessenger;

  protected:
    std::string GetDeviceVersionDescription() const override;
};

class IosSupportMessenger final : public SupportMessenger {
  public:
    using SupportMessenger::SupportMessenger;

  protected:
    std::string GetDeviceVersionDescription() const override;
};

}  // namespace fw::privacy
