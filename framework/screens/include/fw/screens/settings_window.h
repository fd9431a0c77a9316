#pragma once
// The settings window: switches for sound, music and haptic feedback, the build number, a close button and,
// in its full form, rate, privacy-policy and contact buttons. It opens as a modal stacked window
// (ShowModalWindowCommand::Execute<SettingsMenuController>()) over whatever shows; its form, full window or
// compact widget, is the SettingsSO asset's `UseWindow`.
//
// SettingsController is project-wide and initialised at start, so the saved switches reach the sound,
// music and haptic services before anything plays; each flip writes the SettingsData record (saved with
// the registry) and calls only the matching service, so a flip is heard at once. It also composes the
// support mail of the contact button.
//
// The support mail never waits for ever: a platform without an advertising identifier, one that does not
// answer within kAdvertisingIdTimeoutSeconds, and a player who limits ad tracking each put a placeholder in
// the identifier's line instead of blocking the mail. The body carries the player's details, so it is
// never logged.
//
// Ownership: SettingsController lives in the project container; SettingsMenuController is made by the
// stacked-window system on the first show and owned by it; views are components owned by their objects,
// which the controller refers to weakly. Main thread only.

#include <fw/analytics/game_analytics.h>
#include <fw/data/data_container.h>
#include <fw/hud/widgets.h>
#include <fw/privacy/geolocation.h>
#include <fw/settings/settings_config.h>
#include <fw/settings/settings_data.h>
#include <fw/settings/settings_services.h>
#include <fw/ui/window_commands.h>
#include <fw/ui/window_views.h>
#include <fw/ui/windows_controller.h>

#include <sdk/device/advertising_id.h>

#include <engine/core/application.h>
#include <engine/core/object.h>
#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/signal.h>
#include <engine/tasks/task.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fw::screens {

// ---- views

// What the settings controller sees of either form. The events are raised by the views' own handlers.
class ISettingsView {
  public:
    virtual ~ISettingsView() = default;

    engine::Sink<bool> SoundsSwitch() { return soundsSwitch_; }
    engine::Sink<bool> MusicSwitch() { return musicSwitch_; }
    engine::Sink<bool> HapticsSwitch() { return hapticsSwitch_; }
    engine::Sink<> RateUsClick() { return rateUsClick_; }
    engine::Sink<> ContactUsClick() { return contactUsClick_; }
    engine::Sink<> PrivacyPolicyClick() { return privacyPolicyClick_; }
    engine::Sink<> CloseClick() { return closeClick_; }

    virtual void SetBuildNumber(const std::string& value) = 0;
    virtual void UpdateConfig(const settings::SettingsViewConfig& config) = 0;
    virtual engine::Task<void> Show() = 0;
    virtual engine::Task<void> Hide() = 0;
    virtual void SetViewInteractable(bool value) = 0;
    virtual void UpdateData(const settings::SettingsDataConfig& dataConfig) = 0;

  protected:
    engine::Signal<bool> soundsSwitch_;
    engine::Signal<bool> musicSwitch_;
    engine::Signal<bool> hapticsSwitch_;
    engine::Signal<> rateUsClick_;
    engine::Signal<> contactUsClick_;
    engine::Signal<> privacyPolicyClick_;
    engine::Signal<> closeClick_;
};

// The full form.
class SettingsWindowView final : public ui::BaseWindowView, public ISettingsView {
  public:
    SettingsWindowView() { SetReceivesFrameCalls(false); }

    engine::WeakRef<hud::SwitchToggle> soundToggle;
    engine::WeakRef<hud::SwitchToggle> musicToggle;
    engine::WeakRef<hud::SwitchToggle> hapticToggle;
    engine::WeakRef<engine::ui::Button> rateUsButton;
    engine::WeakRef<engine::ui::Button> contactUsButton;
    engine::WeakRef<engine::ui::Button> privacyPolicyButton;
    engine::WeakRef<engine::ui::Button> closeButton;
    engine::WeakRef<engine::ui::Text> buildNumberLabel;
    engine::WeakRef<engine::ui::RectTransform> soundContainer;
    engine::WeakRef<engine::ui::RectTransform> musicContainer;
    engine::WeakRef<engine::ui::RectTransform> hapticContainer;

    void SetBuildNumber(const std::string& value) override;
    void UpdateConfig(const settings::SettingsViewConfig& config) override;
    engine::Task<void> Show() override { return BaseWindowView::Show(); }
    // Hides the object; completed at once.
    engine::Task<void> Hide() override;
    void SetViewInteractable(bool value) override { BaseWindowView::SetViewInteractable(value); }
    // Sets the three switches (each raises its toggle's change) and the build number.
    void UpdateData(const settings::SettingsDataConfig& dataConfig) override;

  protected:
    // Connects the controls the first time the view is active; the connections end with the view.
    void Start() override;

  private:
    std::vector<engine::ScopedConnection> controls_;
};

// The compact form: sound and haptic switches and a close button; its music toggle is not connected.
class SettingsWidgetView final : public ui::BaseWindowView, public ISettingsView {
  public:
    SettingsWidgetView() { SetReceivesFrameCalls(false); }

    engine::WeakRef<hud::SimpleToggle> soundToggle;
    engine::WeakRef<hud::SimpleToggle> musicToggle;
    engine::WeakRef<hud::SimpleToggle> hapticToggle;
    engine::WeakRef<engine::ui::Button> closeButton;

    // Stored only: the widget shows no build number.
    void SetBuildNumber(const std::string& value) override { buildNumber_ = value; }
    const std::string& BuildNumber() const { return buildNumber_; }
    void UpdateConfig(const settings::SettingsViewConfig& config) override;
    engine::Task<void> Show() override { return BaseWindowView::Show(); }
    engine::Task<void> Hide() override;
    void SetViewInteractable(bool value) override { BaseWindowView::SetViewInteractable(value); }
    void UpdateData(const settings::SettingsDataConfig& dataConfig) override;

  protected:
    void Start() override;

  private:
    std::string buildNumber_;
    std::vector<engine::ScopedConnection> controls_;
};

// Builds either view's hierarchy under `parent` (the 1080x1920 reference frame), hidden; what the view
// templates below make.
SettingsWindowView& BuildSettingsWindow(engine::Scene& scene, engine::Transform* parent);
SettingsWidgetView& BuildSettingsWidget(engine::Scene& scene, engine::Transform* parent);
// Adds both views' templates to a stacked-window views container (before its factory is first made).
void AddSettingsViewTemplates(ui::WindowsViewContainer& views);

// ---- mail

class EmailManager {
  public:
    explicit EmailManager(engine::Application& app) : app_(&app) {}
    // Opens "mailto:" + email + "?subject=" + escaped subject + "&body=" + escaped body (form escaping,
    // then "+" as "%20"); the address is not escaped.
    void SendEmail(const std::string& email, const std::string& subject, const std::string& body);
    static std::string BuildUrl(const std::string& email, const std::string& subject,
                                const std::string& body);

  private:
    engine::Application* app_;
};

// ---- controllers

class SettingsController final : public engine::di::IInitializable {
  public:
    // The advertising-id line when the platform has no identifier, gives none in time, or the player
    // limits ad tracking.
    static constexpr const char* kNoAdvertisingId = "Platform doesn't support Advertising Identifiers";
    static constexpr const char* kAdvertisingIdNoAnswer = "not available (no answer from the platform)";
    static constexpr const char* kAdvertisingIdLimited = "not shared (ad tracking is limited)";
    static constexpr double kAdvertisingIdTimeoutSeconds = 5.0;

    // Support data the player has not allowed to share.
    static constexpr const char* kAdvertisingIdNotShared = "not shared";

    // The geolocation, the identifier service and the consent are optional: without the first two the mail
    // says "n/a" and kNoAdvertisingId; with the consent, the identifier is support data and goes into the
    // mail only while the player allows sharing it (as in the support messenger's mail).
    using Inject =
        engine::di::Ctor<data::DataContainer&, settings::ISoundService&, settings::IMusicService&,
                         settings::IHapticService&, privacy::GeolocationChecker*, const settings::SettingsSO&,
                         engine::Application&, sdk::device::AdvertisingIdService*, privacy::ConsentState*>;
    SettingsController(data::DataContainer& dataContainer, settings::ISoundService& soundService,
                       settings::IMusicService& musicService, settings::IHapticService& hapticService,
                       privacy::GeolocationChecker* geolocationChecker,
                       const settings::SettingsSO& settingsSo, engine::Application& app,
                       sdk::device::AdvertisingIdService* advertising,
                       privacy::ConsentState* consent = nullptr);
    ~SettingsController() override;

    // Applies the saved switches to the three services.
    void Initialize() override;
    void SetSoundState(bool state);
    void SetMusicState(bool state);
    void SetHapticState(bool state);
    settings::SettingsData& Data() const { return *data_; }
    // The build number the views show: the application's version string.
    const std::string& AppVersion() const { return app_->Version(); }

    // Composes the support mail and opens it; completes once it was handed to the platform.
    engine::Task<void> SetContactData();
    // The advertising identifier as the platform reports it, or one of the placeholders above; never
    // waits longer than kAdvertisingIdTimeoutSeconds of the scheduler's clock.
    engine::Task<std::string> GetADID();

  private:
    settings::SettingsData* data_;
    settings::ISoundService* soundService_;
    settings::IMusicService* musicService_;
    settings::IHapticService* hapticService_;
    privacy::GeolocationChecker* geolocationChecker_;
    const settings::SettingsSO* settingsSo_;
    engine::Application* app_;
    sdk::device::AdvertisingIdService* advertising_;
    privacy::ConsentState* consent_;
    EmailManager emailManager_;
    // Cleared when the controller goes: a mail still waiting then stops where it is.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SettingsMenuController final : public ui::screens::IWindowController,
                                     public engine::di::IInitializable,
                                     public engine::di::IDisposable {
  public:
    using Inject = engine::di::Ctor<const settings::SettingsSO&, data::DataContainer&, SettingsController&,
                                    ui::HideModalWindowCommandProvider&, analytics::GameAnalytics&>;
    SettingsMenuController(const settings::SettingsSO& settingsSo, data::DataContainer& dataContainer,
                           SettingsController& settingsController,
                           ui::HideModalWindowCommandProvider& hideModalWindowCommandProvider,
                           analytics::GameAnalytics& gameAnalytics);
    ~SettingsMenuController() override;

    // Builds the form the asset asks for.
    void InjectViewFactory(ui::WindowViewsFactory& windowViewsFactory);
    // Subscribes to the view, configures it and fills its switches from the record.
    void Initialize() override;
    void Dispose() override;

    engine::Task<void> ShowWindow() override;
    // Reports the switches as they are now ("game_settings_saved"), then hides.
    engine::Task<void> HideWindow() override;

    // The view, or null when it has no template or is gone.
    ISettingsView* View() const;
    ui::BaseWindowView* ViewObject() const { return viewObject_.Get(); }

  private:
    void OnSoundSwitch(bool state) { settingsController_->SetSoundState(state); }
    void OnMusicSwitch(bool state) { settingsController_->SetMusicState(state); }
    void OnHapticSwitch(bool state) { settingsController_->SetHapticState(state); }
    void OnContactUsClick();
    void OnRateUsClick() {}
    void OnPrivacyPolicyClick() {}
    void OnCloseClick();

    const settings::SettingsSO* settingsSo_;
    data::DataContainer* dataContainer_;
    SettingsController* settingsController_;
    ui::HideModalWindowCommandProvider* hideModalWindowCommandProvider_;
    analytics::GameAnalytics* gameAnalytics_;
    engine::WeakRef<ui::BaseWindowView> viewObject_;
    ISettingsView* view_ = nullptr;
    std::vector<engine::ScopedConnection> connections_;
    std::shared_ptr<std::uint64_t> changes_ = std::make_shared<std::uint64_t>(0);
};

// What the screens module's scene install adds for the settings window: the two view templates, into the
// scene's views container when one is bound.
void InstallSettingsWindow(engine::di::Container& sceneContainer);

}  // namespace fw::screens
