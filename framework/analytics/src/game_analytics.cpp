/*
 * Turns game happenings into named events for the sink and sends the once-per-install events.
 * TrackInstall waits, then runs three checks: install, install attribution and day-one retention.
 * Each has a saved flag in AnalyticsData, is left alone without consent, and is run again when
 * consent arrives later. The flag is saved before the event goes out. Level and wallet methods are
 * plain calls to Track that rely on the sink to add the common parameters.
 */
#include <fw/analytics/game_analytics.h>

#include <fw/settings/settings_data.h>

#include <engine/log.h>
#include <engine/tasks/scheduler.h>

#include <chrono>
#include <exception>

namespace fw::analytics {

GameAnalytics::GameAnalytics(IAnalyticsService& analyticsService, data::DataContainer& dataContainer,
                             IAnalyticsConsent& consent, AppsFlyerAnalyticsNetwork* appsFlyer,
                             IInstallAttribution* installAttribution, IUtcClock& clock)
    : analyticsService_(&analyticsService),
      dataContainer_(&dataContainer),
      consent_(&consent),
      appsFlyer_(appsFlyer),
      installAttribution_(installAttribution),
      clock_(&clock) {
    // Consent given after the checks ran: run them now rather than at the next start.
    consentConnection_ = consent_->AnalyticsAllowedChanged().Connect([this](bool allowed) {
        // Before checksDue_ is set the delayed run is still to come and will see the new consent
        // itself, so nothing is done here.
        if (allowed && checksDue_) {
            OnTrackInstall();
            // A request already waiting for its answer checks consent again when it resumes, so a
            // second one is not started.
            if (!asoRunning_) {
                asoCheck_ = OnTrackInstallAso();
            }
            OnTrackDayOneRetention();
        }
    });
}

void GameAnalytics::Init() {
    analyticsService_->Init();
}

void GameAnalytics::TrackInstall() {
    installChecks_ = RunInstallChecks();
}

engine::Task<void> GameAnalytics::RunInstallChecks() {
    co_await engine::Delay(std::chrono::milliseconds(delayMs));
    // Set before the checks so that a later grant can run them again even if one throws now.
    checksDue_ = true;
    try {
        OnTrackInstall();
        // Kept rather than awaited, so the retention check does not wait for the attribution
        // answer.
        asoCheck_ = OnTrackInstallAso();
        OnTrackDayOneRetention();
    } catch (const std::exception& e) {
        engine::log::Error(std::string("Install checks failed: ") + e.what());
    }
}

// The parameter is present even without an id: it is an empty string when there is no AppsFlyer
// network or its SDK has not started.
EventParameters GameAnalytics::DeviceIdParameters() const {
    EventParameters table;
    table.Set(Parameters::APPSFLYER_DEVICE_ID,
              appsFlyer_ != nullptr ? appsFlyer_->DeviceId() : std::string());
    return table;
}

// Saves first and lets the caller send only on success, so an event goes out at most once: a crash
// between the two loses it instead of repeating it at the next start. The flag must be a field of
// the container's data, or Save would not write it. A failed save puts it back to false, leaving
// the event due.
bool GameAnalytics::PersistFlag(bool& flag, std::string_view eventName) {
    flag = true;
    if (dataContainer_->Save()) {
        return true;
    }
    flag = false;
    engine::log::Error("Analytics: \"" + std::string(eventName) +
                       "\" waits for a later start: its sent flag could not be saved");
    return false;
}

void GameAnalytics::OnTrackInstall() {
    AnalyticsData& data = dataContainer_->GetData<AnalyticsData>();
    if (data.IsInstallTracked() || !consent_->AnalyticsAllowed()) {
        return;
    }
    if (PersistFlag(data.isInstallTracked, Events::BI_INSTALL)) {
        analyticsService_->Track(Events::BI_INSTALL, DeviceIdParameters());
    }
}

engine::Task<void> GameAnalytics::OnTrackInstallAso() {
    AnalyticsData& data = dataContainer_->GetData<AnalyticsData>();
    if (data.IsInstallAsoTracked() || installAttribution_ == nullptr || !consent_->AnalyticsAllowed()) {
        co_return;
    }
    asoRunning_ = true;
    std::string details;
    try {
        details = co_await installAttribution_->GetAttributionDetails();
    } catch (const std::exception& e) {
        // Tried again at the next start.
        asoRunning_ = false;
        engine::log::Error(std::string("Install attribution failed: ") + e.what());
        co_return;
    }
    asoRunning_ = false;
    // Checked again because consent or the flag may have changed during the wait.
    if (data.IsInstallAsoTracked() || !consent_->AnalyticsAllowed()) {
        co_return;
    }
    if (PersistFlag(data.isInstallAsoTracked, Events::BI_INSTALL_ASO)) {
        EventParameters table = DeviceIdParameters();
        table.Set(Parameters::STORE_AD_JSON, details);
        analyticsService_->Track(Events::BI_INSTALL_ASO, table);
    }
}

// Sends from 24 hours after the install on, with no upper limit. At 23 h 59 min it returns; at
// exactly 24 h it goes on, since only a later due time stops it. It runs only with the checks, so
// a session that passes the mark midway reports at a later run.
void GameAnalytics::OnTrackDayOneRetention() {
    AnalyticsData& data = dataContainer_->GetData<AnalyticsData>();
    if (data.IsDayOneRetentionTracked() || !consent_->AnalyticsAllowed()) {
        return;
    }
    const auto installed = DateTimeExtensions::DateTimeFromUnixTimestampMillis(data.InstallTime());
    const auto now = DateTimeExtensions::DateTimeFromUnixTimestampMillis(clock_->NowUnixMillis());
    if (installed + std::chrono::hours(24) > now) {
        return;
    }
    if (PersistFlag(data.isDayOneRetentionTracked, Events::DAY_1_RETENTION)) {
        analyticsService_->Track(Events::DAY_1_RETENTION, DeviceIdParameters());
    }
}

// The direction picks both the parameter name and the event name, so 50 with increase true goes
// out as CURRENCY_PLUS 50 in GAME_INCREASE_CURRENCY.
void GameAnalytics::TrackWalletChange(int amount, bool increase, std::string_view changeSource,
                                      std::string_view currencyType) {
    EventParameters table;
    table.Set(increase ? Parameters::CURRENCY_PLUS : Parameters::CURRENCY_MINUS, std::int32_t{amount});
    table.Set(Parameters::ITEM_TYPE, std::string(changeSource));
    table.Set(Parameters::CURRENCY_TYPE, std::string(currencyType));
    analyticsService_->Track(increase ? Events::GAME_INCREASE_CURRENCY : Events::GAME_DECREASE_CURRENCY,
                             table);
}

// Reads the stored settings, so call it after the new values are in SettingsData.
void GameAnalytics::OnTrackGameSettings() {
    const auto& settings = dataContainer_->GetData<settings::SettingsData>();
    EventParameters table;
    table.Set(Parameters::SOUND, settings.SoundEnabled());
    table.Set(Parameters::MUSIC, settings.MusicEnabled());
    table.Set(Parameters::HAPTIC, settings.HapticEnabled());
    analyticsService_->Track(Events::GAME_SETTINGS_SAVED, table);
}

// The level events pass no table of their own. Level number, id and sublevel are read from the
// progress during Track, so call these before the progress moves on: after an advance from 7 to 8,
// CompleteLevel would report 8.
void GameAnalytics::StartLevel() {
    analyticsService_->Track(Events::GAME_START_LEVEL);
}
void GameAnalytics::RestartLevel() {
    analyticsService_->Track(Events::GAME_RESTART_LEVEL);
}
void GameAnalytics::ReviveLevel() {
    analyticsService_->Track(Events::GAME_REVIVE_LEVEL);
}
void GameAnalytics::CompleteLevel() {
    analyticsService_->Track(Events::GAME_COMPLETE_LEVEL);
}
void GameAnalytics::FailLevel() {
    analyticsService_->Track(Events::GAME_FAIL_LEVEL);
}
void GameAnalytics::SubLevelStart() {
    analyticsService_->Track(Events::GAME_START_SUBLEVEL);
}
void GameAnalytics::SubLevelComplete() {
    analyticsService_->Track(Events::GAME_COMPLETE_SUBLEVEL);
}
void GameAnalytics::SubLevelFail() {
    analyticsService_->Track(Events::GAME_FAIL_SUBLEVEL);
}

void TrackedUserProfileModel::TryUpdateWallet(std::string_view currency, int amount,
                                              std::string_view updateSource) {
    // A change the base model refuses leaves no event and no signal.
    if (!BaseUserProfileModel::TryUpdateWallet(currency, static_cast<double>(amount))) {
        return;
    }
    // The sign of amount gives the direction. Tracking comes before the signal, so events that
    // listeners send in response follow this one.
    gameAnalytics_->TrackWalletChange(amount, amount > 0, updateSource, currency);
    onWalletUpdated_.Raise();
}

}  // namespace fw::analytics
