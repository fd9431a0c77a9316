#pragma once
// What the settings views are given and how they are set up.
//
// SettingsDataConfig is a plain value handed to a settings view: the three switches and the build number.
// SettingsViewConfig and SettingsSO are designer values; SettingsSO is a configuration asset read from
// JSON once at start-up and then shared read-only (bound as an instance in the project-wide container).

#include <engine/json/asset_reader.h>
#include <stdexcept>
#include <string>

#include <string_view>
#include <utility>

namespace fw::settings {

// A configuration asset that could not be read; the message names the source, the member and the reason.
using engine::json::AssetError;

class SettingsDataConfig {
  public:
    SettingsDataConfig() = default;
    SettingsDataConfig(bool soundEnabled, bool musicEnabled, bool hapticEnabled, std::string buildNumber)
        : SoundEnabled(soundEnabled),
          MusicEnabled(musicEnabled),
          HapticEnabled(hapticEnabled),
          buildNumber_(std::move(buildNumber)) {}

    bool SoundEnabled = true;
    bool MusicEnabled = true;
    bool HapticEnabled = true;
    // The application's version string.
    const std::string& BuildNumber() const { return buildNumber_; }

  private:
    std::string buildNumber_;
};

struct SettingsViewConfig {
    static constexpr std::string_view kTypeName = "UI.Windows.Settings.SettingsViewConfig";

    bool UseWindow = false;  // the full settings window rather than the compact widget
    bool SoundTrigger = false;
    bool MusicTrigger = false;
    bool HapticTrigger = false;

    template <class V>
    void Fields(V& v) {
        v("UseWindow", UseWindow);
        v("SoundTrigger", SoundTrigger);
        v("MusicTrigger", MusicTrigger);
        v("HapticTrigger", HapticTrigger);
    }
};

class SettingsSO {
  public:
    static constexpr std::string_view kTypeName = "UI.Windows.Settings.SettingsSO";

    SettingsSO() = default;
    SettingsSO(SettingsViewConfig viewConfig, std::string contactUsEmail)
        : viewConfig_(viewConfig), contactUsEmail_(std::move(contactUsEmail)) {}

    // Reads the asset's JSON, e.g. {"viewConfig": {"UseWindow": true, ...}, "contactUsEmail": "a@b.c"}.
    // Members left out keep their defaults; an unknown member, a member of the wrong type or a contact
    // address without "@" throws AssetError naming `source` and the member.
    static SettingsSO FromJson(std::string_view text, std::string_view source = "SettingsSO");

    const SettingsViewConfig& ViewConfig() const { return viewConfig_; }
    // The support address of the contact mail; may be empty when the game has none.
    const std::string& ContactUsEmail() const { return contactUsEmail_; }

    template <class V>
    void Fields(V& v) {
        v("viewConfig", viewConfig_);
        v("contactUsEmail", contactUsEmail_);
    }
    void Validate(engine::json::AssetIssues& issues) const {
        if (!contactUsEmail_.empty() && contactUsEmail_.find('@') == std::string::npos) {
            issues.Add("contactUsEmail", "\"" + contactUsEmail_ + "\" is not an e-mail address");
        }
    }

  private:
    SettingsViewConfig viewConfig_;
    std::string contactUsEmail_;
};

}  // namespace fw::settings
