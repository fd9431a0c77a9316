/*
 * Applies the sound, music and haptic switches, writes the support mail, and connects the settings
 * view to its handlers. SettingsMenuController listens to the view and passes a contact click on
 * to SettingsController, which keeps the saved record and the services in step. InjectViewFactory
 * has to run before Initialize, because without a view Initialize connects nothing. Two shared
 * values cover work that outlasts a call: alive_ tells a resumed coroutine whether its controller
 * still exists, and changes_ numbers each show and hide.
 */
#include <fw/screens/settings_window.h>

#include <fw/privacy/support_messenger.h>
#include <fw/settings/settings_data.h>

#include <engine/log.h>
#include <engine/tasks/scheduler.h>

namespace fw::screens {

// ---- mail

std::string EmailManager::BuildUrl(const std::string& email, const std::string& subject,
                                   const std::string& body) {
    // One escaping rule for both support mails.
    return privacy::SupportMessenger::BuildMailtoUrl(email, subject, body);
}

void EmailManager::SendEmail(const std::string& email, const std::string& subject, const std::string& body) {
    app_->OpenURL(BuildUrl(email, subject, body));
}

// ---- settings controller

SettingsController::SettingsController(
    data::DataContainer& dataContainer, settings::ISoundService& soundService,
    settings::IMusicService& musicService, settings::IHapticService& hapticService,
    privacy::GeolocationChecker* geolocationChecker, const settings::SettingsSO& settingsSo,
    engine::Application& app, sdk::device::AdvertisingIdService* advertising, privacy::ConsentState* consent)
    : data_(&dataContainer.GetData<settings::SettingsData>()),
      soundService_(&soundService),
      musicService_(&musicService),
      hapticService_(&hapticService),
      geolocationChecker_(geolocationChecker),
      settingsSo_(&settingsSo),
      app_(&app),
      advertising_(advertising),
      consent_(consent),
      emailManager_(app) {}

// A running SetContactData holds its own copy of this shared pointer, so it can still read the
// flag after the controller is gone.
SettingsController::~SettingsController() {
    *alive_ = false;
}

// Runs the saved values through the setters: the record gets back what it already holds, and the
// services learn their starting state.
void SettingsController::Initialize() {
    SetSoundState(data_->SoundEnabled());
    SetMusicState(data_->MusicEnabled());
    SetHapticState(data_->HapticEnabled());
}

void SettingsController::SetSoundState(bool state) {
    data_->SetSoundEnabled(state);
    soundService_->SetState(state);
}

void SettingsController::SetMusicState(bool state) {
    data_->SetMusicEnabled(state);
    musicService_->SetState(state);
}

void SettingsController::SetHapticState(bool state) {
    data_->SetHapticEnabled(state);
    hapticService_->SetState(state);
}

namespace {

// Puts the placeholder in when the platform has not answered in time; a later answer is then ignored.
engine::Task<void> AnswerAfter(double seconds, engine::TaskCompletionSource<std::string> answer) {
    co_await engine::Delay(seconds);
    answer.SetResult(std::string(SettingsController::kAdvertisingIdNoAnswer));
}

}  // namespace

// Yields a text fit for the mail: the identifier, a placeholder or the platform's error message.
// Consent comes first, so without it the platform is not even asked; a null consent_ skips that
// check.
engine::Task<std::string> SettingsController::GetADID() {
    if (consent_ != nullptr && !consent_->AnalyticsAllowed()) {
        co_return std::string(kAdvertisingIdNotShared);
    }
    if (advertising_ == nullptr) {
        co_return std::string(kNoAdvertisingId);
    }
    engine::TaskCompletionSource<std::string> answer;
    // The callback's copy of answer shares one result with the timer's copy, so whichever sets it
    // first decides the text.
    const bool asked = advertising_->RequestAdvertisingIdentifier(
        [answer](const std::string& id, bool trackingEnabled, const std::string& error) mutable {
            if (!error.empty()) {
                // The error text itself becomes the answer and ends up behind the "Advertising ID:
                // " label in the mail.
                answer.SetResult(error);
            } else if (!trackingEnabled) {
                // The player asked apps not to track them: the identifier stays out of the mail.
                answer.SetResult(std::string(kAdvertisingIdLimited));
            } else {
                answer.SetResult(id);
            }
        });
    // A refused request is answered at once; the timer below starts only for an accepted one.
    if (!asked) {
        co_return std::string(kNoAdvertisingId);
    }
    // Not owned by this frame: setting the placeholder resumes this coroutine, which must not destroy the
    // timer while the timer runs. The scheduler owns it; a late answer finds the result set and is dropped.
    engine::Forget(AnswerAfter(kAdvertisingIdTimeoutSeconds, answer));
    engine::Task<std::string> answered = answer.GetTask();
    // No member is touched after this wait, so the coroutine can finish even when the controller
    // has been destroyed meanwhile.
    std::string id = co_await answered;
    co_return id;
}

// Can wait twice, for the region and for the advertising identifier. The controller may be
// destroyed during either wait, so after each one the flag is read before any member is used.
engine::Task<void> SettingsController::SetContactData() {
    std::shared_ptr<bool> alive = alive_;
    // These strings are copied into the coroutine's frame before the first wait, so the mail
    // describes the app as it was at the click.
    const std::string email = settingsSo_->ContactUsEmail();
    const std::string subject = app_->ProductName();
    const std::string model = app_->Device().model;
    const std::string system = app_->Device().operatingSystem;
    const std::string version = app_->Version();
    privacy::GeoData geo;
    // Without a checker geo keeps its default value and the mail is still written.
    if (geolocationChecker_ != nullptr) {
        engine::Task<privacy::GeoData> lookup = geolocationChecker_->GetData();
        geo = co_await lookup;
        if (!*alive) {
            co_return;
        }
    }
    engine::Task<std::string> identifier = GetADID();
    const std::string advertisingId = co_await identifier;
    if (!*alive) {
        co_return;
    }
    // An empty address is logged but does not stop the mail: SendEmail still runs below.
    if (email.empty()) {
        engine::log::Error(
            "Settings: the support mail has no recipient (contactUsEmail is empty in framework/SettingsSO)");
    }
    // The same labels on every platform.
    const std::string body = "\n\n\nDevice: " + model + "\nAndroid version: " + system +
                             "\nAdvertising ID: " + advertisingId + "\nApp version: " + version +
                             "\nRegion: " + geo.countryCode + "\n";
    emailManager_.SendEmail(email, subject, body);
}

// ---- menu controller

SettingsMenuController::SettingsMenuController(
    const settings::SettingsSO& settingsSo, data::DataContainer& dataContainer,
    SettingsController& settingsController,
    ui::HideModalWindowCommandProvider& hideModalWindowCommandProvider,
    analytics::GameAnalytics& gameAnalytics)
    : settingsSo_(&settingsSo),
      dataContainer_(&dataContainer),
      settingsController_(&settingsController),
      hideModalWindowCommandProvider_(&hideModalWindowCommandProvider),
      gameAnalytics_(&gameAnalytics) {}

SettingsMenuController::~SettingsMenuController() {
    Dispose();
}

// Both members point at the same view: viewObject_ can tell whether the object still exists, while
// view_ gives the interface common to the window and the widget.
void SettingsMenuController::InjectViewFactory(ui::WindowViewsFactory& windowViewsFactory) {
    if (settingsSo_->ViewConfig().UseWindow) {
        SettingsWindowView* view = windowViewsFactory.CreateView<SettingsWindowView>();
        viewObject_ = view;
        view_ = view;
    } else {
        SettingsWidgetView* view = windowViewsFactory.CreateView<SettingsWidgetView>();
        viewObject_ = view;
        view_ = view;
    }
}

// view_ is a plain pointer that cannot show that its object is gone, so it is handed out only
// while viewObject_ still finds the object.
ISettingsView* SettingsMenuController::View() const {
    return viewObject_.Get() != nullptr ? view_ : nullptr;
}

// Connections are appended, not replaced: a second call without Dispose in between would make each
// click run its handler twice.
void SettingsMenuController::Initialize() {
    ISettingsView* view = View();
    if (view == nullptr) {
        return;
    }
    connections_.push_back(view->CloseClick().Connect([this] { OnCloseClick(); }));
    connections_.push_back(view->ContactUsClick().Connect([this] { OnContactUsClick(); }));
    connections_.push_back(view->PrivacyPolicyClick().Connect([this] { OnPrivacyPolicyClick(); }));
    connections_.push_back(view->RateUsClick().Connect([this] { OnRateUsClick(); }));
    connections_.push_back(view->HapticsSwitch().Connect([this](bool on) { OnHapticSwitch(on); }));
    connections_.push_back(view->MusicSwitch().Connect([this](bool on) { OnMusicSwitch(on); }));
    connections_.push_back(view->SoundsSwitch().Connect([this](bool on) { OnSoundSwitch(on); }));
    view->UpdateConfig(settingsSo_->ViewConfig());
    // The view gets a copy of the switches as they stand now; a later change of the record does
    // not reach it through this value.
    const auto& record = dataContainer_->GetData<settings::SettingsData>();
    view->UpdateData(settings::SettingsDataConfig(record.SoundEnabled(), record.MusicEnabled(),
                                                  record.HapticEnabled(), settingsController_->AppVersion()));
}

void SettingsMenuController::Dispose() {
    // The handlers capture this, so the connections must not outlive the controller; the
    // destructor comes through here too.
    connections_.clear();
}

engine::Task<void> SettingsMenuController::ShowWindow() {
    ISettingsView* view = View();
    if (view == nullptr) {
        return engine::CompletedTask();
    }
    // Takes a number for this show. If it gets 1 and a hide follows, the counter moves to 2, and
    // the 1 handed to EnableAfterShow no longer matches.
    const std::uint64_t change = ++*changes_;
    view->SetViewInteractable(false);
    engine::Task<void> show = view->Show();
    return ui::detail::EnableAfterShow(std::move(show), viewObject_, changes_, change);
}

engine::Task<void> SettingsMenuController::HideWindow() {
    // Tracked before the view is looked up, so the event is sent even when there is nothing to
    // hide.
    gameAnalytics_->OnTrackGameSettings();
    ISettingsView* view = View();
    if (view == nullptr) {
        return engine::CompletedTask();
    }
    // Outdates the number held by a show that is still running.
    ++*changes_;
    view->SetViewInteractable(false);
    return view->Hide();
}

void SettingsMenuController::OnContactUsClick() {
    // The click handler cannot wait for the mail, so the task is let go; its own alive checks
    // cover a controller that goes away first.
    engine::Forget(settingsController_->SetContactData());
}

void SettingsMenuController::OnCloseClick() {
    engine::Forget(hideModalWindowCommandProvider_->Create()->Execute());
}

// ---- scene install

void InstallSettingsWindow(engine::di::Container& sceneContainer) {
    if (auto* views = sceneContainer.TryResolve<ui::WindowsViewContainer>()) {
        AddSettingsViewTemplates(*views);
    }
}

}  // namespace fw::screens
