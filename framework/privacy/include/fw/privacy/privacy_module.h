#pragma once
// The privacy module: consent (model, check, controller, ConsentState), the privacy analytics hooks, IP
// geolocation, the support messenger, the install-referrer bridge, and the device stand-ins they use (the
// project's WebClient, the advertising identifier, the native bridge), all in the project container.
//
// Assets: "framework/GdprLinksSettings", "framework/OfflineCountryLimitations",
// "framework/GeolocationSettings", "framework/SupportSettings", "framework/DeviceStandIns".
// The consent check starts when the project container is built; the dialog is shown by a GdprRoot in a
// scene (see gdpr_root.h).

#include <engine/di/installer.h>
#include <engine/di/module.h>
#include <engine/json/asset_reader.h>

#include <string>
#include <string_view>

namespace fw::privacy {

// Settings of the device stand-ins, so a developer can play every answer of them.
struct DeviceStandIns {
    static constexpr std::string_view kTypeName = "Privacy.DeviceStandIns";
    static constexpr std::string_view kAssetName = "framework/DeviceStandIns";
    bool advertisingIdSupported = true;
    bool limitedAdTracking = false;
    bool advertisingIdNeverAnswers = false;
    bool installReferrerAvailable = true;
    bool installReferrerNeverAnswers = false;
    double installReferrerDelaySeconds = 0.5;
    std::string installReferrerDetails;
    double installReferrerTimeoutSeconds = 30.0;
    template <class V>
    void Fields(V& v) {
        v("advertisingIdSupported", advertisingIdSupported);
        v("limitedAdTracking", limitedAdTracking);
        v("advertisingIdNeverAnswers", advertisingIdNeverAnswers);
        v("installReferrerAvailable", installReferrerAvailable);
        v("installReferrerNeverAnswers", installReferrerNeverAnswers);
        v("installReferrerDelaySeconds", installReferrerDelaySeconds);
        v("installReferrerDetails", installReferrerDetails);
        v("installReferrerTimeoutSeconds", installReferrerTimeoutSeconds);
    }
};

// Binds everything above. Needs the engine's bindings (Player, Application, Prefs) and the settings
// records bound as instances (MakeModule does that from the configuration-asset service).
class PrivacyInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& c) override;
};

// Binds the five settings records from the configuration-asset service, then installs PrivacyInstaller.
void InstallPrivacy(engine::di::Container& c);

// `dialogScene`: the scene that gets the GdprRoot (the consent dialog and the settings window) when it
// loads; empty for none (a program that adds it itself with AddGdprRoot).
engine::di::Module MakeModule(std::string dialogScene = "Game");

}  // namespace fw::privacy
