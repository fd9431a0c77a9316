#pragma once
// The game's analytics vocabulary and the calls through which the game reports what the player does.
//
// GameAnalytics turns each happening into one Track on the sink. The once-per-install events
// ("bi_install", "bi_install_aso", "day_1_retention") go out at most once per install: the flag is
// written to disk before the event is handed to the sink, so a process killed in between loses that one
// event rather than sending it twice; when the flag cannot be written the event waits for a later start.
// They also wait while analytics consent is not given (the flag stays unset, so a later start, or the
// moment consent is given, sends them).
//
// TrackedUserProfileModel is the wallet as the victory and reward flows change it: each successful
// change is reported and raises the model's own OnWalletUpdated, which the coin counter follows.
//
// Ownership: single, project-wide. The install checks run as tasks GameAnalytics owns, so destroying it
// ends them. Main thread only.

#include <fw/analytics/analytics.h>
#include <fw/analytics/analytics_data.h>
#include <fw/analytics/networks.h>
#include <fw/data/data_container.h>
#include <fw/profile/user_profile_model.h>

#include <engine/di/container.h>
#include <engine/signal.h>
#include <engine/tasks/task.h>

#include <functional>
#include <string>
#include <string_view>

namespace fw::analytics {

namespace Events {
inline constexpr std::string_view BI_INSTALL = "bi_install";
inline constexpr std::string_view BI_INSTALL_ASO = "bi_install_aso";
inline constexpr std::string_view DAY_1_RETENTION = "day_1_retention";
inline constexpr std::string_view GAME_START_LEVEL = "game_start_level";
inline constexpr std::string_view GAME_RESTART_LEVEL = "game_restart_level";
inline constexpr std::string_view GAME_REVIVE_LEVEL = "game_revive_level";
inline constexpr std::string_view GAME_COMPLETE_LEVEL = "game_complete_level";
inline constexpr std::string_view GAME_FAIL_LEVEL = "game_fail_level";
inline constexpr std::string_view GAME_START_SUBLEVEL = "game_start_sublevel";
inline constexpr std::string_view GAME_COMPLETE_SUBLEVEL = "game_complete_sublevel";
inline constexpr std::string_view GAME_FAIL_SUBLEVEL = "game_fail_sublevel";
inline constexpr std::string_view GAME_INCREASE_CURRENCY = "game_increase_currency";
inline constexpr std::string_view GAME_DECREASE_CURRENCY = "game_decrease_currency";
inline constexpr std::string_view GAME_SETTINGS_SAVED = "game_settings_saved";
// Declared for games built on the framework; nothing here sends them.
inline constexpr std::string_view AD_INTERSTITIAL_START = "ad-interstitial_start";
inline constexpr std::string_view AD_INTERSTITIAL_FAIL = "ad-interstitial_fail";
inline constexpr std::string_view AD_INTERSTITIAL_SHOW = "ad-interstitial_show";
inline constexpr std::string_view AD_REWARDED_START = "ad-rewarded_start";
inline constexpr std::string_view AD_REWARDED_FAIL = "ad-rewarded_fail";
inline constexpr std::string_view AD_REWARDED_SHOW = "ad-rewarded_show";
}  // namespace Events

namespace Parameters {
inline constexpr std::string_view EVENT_TIMESTAMP = "event_timestamp";
inline constexpr std::string_view COINS = "coins";
inline constexpr std::string_view LEVEL_NUMBER = "level_number";
inline constexpr std::string_view LEVEL_ID = "level_id";
inline constexpr std::string_view SUBLEVEL_NUMBER = "sublevel_number";
inline constexpr std::string_view APPSFLYER_DEVICE_ID = "appsflyer_device_id";
inline constexpr std::string_view STORE_AD_JSON = "store_ad_json";
inline constexpr std::string_view CURRENCY_PLUS = "currency_plus";
inline constexpr std::string_view CURRENCY_MINUS = "currency_minus";
inline constexpr std::string_view ITEM_TYPE = "item_type";
inline constexpr std::string_view CURRENCY_TYPE = "currency_type";
inline constexpr std::string_view SOUND = "sound";
inline constexpr std::string_view MUSIC = "music";
inline constexpr std::string_view HAPTIC = "haptic";
// Declared for games built on the framework; nothing here sends them.
inline constexpr std::string_view FIRST_DEBUG_PARA = "first_debug_para";
inline constexpr std::string_view SECOND_DEBUG_PARAM = "second_debug_param";
inline constexpr std::string_view DEVICE_OS = "device_os";
inline constexpr std::string_view DEVICE_IDFA = "device_IDFA";
inline constexpr std::string_view DEVICE_MODEL = "device_model";
inline constexpr std::string_view APP_VERSION = "app_version";
inline constexpr std::string_view OPEN_TIMESTAMP = "open_timestamp";
inline constexpr std::string_view PLACEMENT = "placement";
inline constexpr std::string_view COUNTRY = "country";
inline constexpr std::string_view FAIL_REASON = "fail_reason";
}  // namespace Parameters

namespace Values {
inline constexpr std::string_view DEBUG_VALUE = "DebugValue";
inline constexpr std::string_view SECOND_DEBUG_VALUE = "SecondDebugValue";
}  // namespace Values

namespace CurrencySources {
inline constexpr std::string_view LEVEL_PASSED = "level_passed";
inline constexpr std::string_view AD_WATCH_MULTIPLY = "ad_watch_multiply";
inline constexpr std::string_view AD_WATCH = "ad_watch";
inline constexpr std::string_view META_UPGRADE = "meta_upgrade";
inline constexpr std::string_view LEVEL_UP = "level_up";
inline constexpr std::string_view BOOSTER = "booster";
}  // namespace CurrencySources

// Where the install-referrer attribution details come from (the install-referrer bridge). Unbound, the
// attribution check waits for a later start.
class IInstallAttribution {
  public:
    virtual ~IInstallAttribution() = default;
    virtual engine::Task<std::string> GetAttributionDetails() = 0;
};

class GameAnalytics {
  public:
    static constexpr int delayMs = 3000;

    using Inject = engine::di::Ctor<IAnalyticsService&, data::DataContainer&, IAnalyticsConsent&,
                                    AppsFlyerAnalyticsNetwork*, IInstallAttribution*, IUtcClock&>;
    GameAnalytics(IAnalyticsService& analyticsService, data::DataContainer& dataContainer,
                  IAnalyticsConsent& consent, AppsFlyerAnalyticsNetwork* appsFlyer,
                  IInstallAttribution* installAttribution, IUtcClock& clock);

    void Init();
    // Starts the install checks (after delayMs) and returns at once.
    void TrackInstall();

    void TrackWalletChange(int amount, bool increase, std::string_view changeSource,
                           std::string_view currencyType);
    void OnTrackGameSettings();
    void StartLevel();
    void RestartLevel();
    void ReviveLevel();
    void CompleteLevel();
    void FailLevel();
    void SubLevelStart();
    void SubLevelComplete();
    void SubLevelFail();

    void OnTrackInstall();
    engine::Task<void> OnTrackInstallAso();
    void OnTrackDayOneRetention();

  private:
    engine::Task<void> RunInstallChecks();
    // Sets the flag, writes it, and sends the event only when the write succeeded.
    bool PersistFlag(bool& flag, std::string_view eventName);
    EventParameters DeviceIdParameters() const;

    IAnalyticsService* analyticsService_;
    data::DataContainer* dataContainer_;
    IAnalyticsConsent* consent_;
    AppsFlyerAnalyticsNetwork* appsFlyer_;
    IInstallAttribution* installAttribution_;
    IUtcClock* clock_;
    engine::ScopedConnection consentConnection_;
    bool checksDue_ = false;
    bool asoRunning_ = false;
    engine::Task<void> installChecks_;
    engine::Task<void> asoCheck_;
};

class TrackedUserProfileModel final : public profile::BaseUserProfileModel {
  public:
    using Inject = engine::di::Ctor<data::DataContainer&, GameAnalytics&>;
    TrackedUserProfileModel(data::DataContainer& dataContainer, GameAnalytics& gameAnalytics)
        : BaseUserProfileModel(dataContainer), gameAnalytics_(&gameAnalytics) {}

    // The wallet update that is reported: the base update (which raises the base model's event), then
    // the analytics wallet event and this model's own OnWalletUpdated. A refused update does neither.
    void TryUpdateWallet(std::string_view currency, int amount, std::string_view updateSource);
    using BaseUserProfileModel::TryUpdateWallet;

    // This model's own event, apart from the base model's of the same name: only tracked updates raise it.
    engine::Sink<> OnWalletUpdated() { return onWalletUpdated_; }

  private:
    GameAnalytics* gameAnalytics_;
    engine::Signal<> onWalletUpdated_;
};

}  // namespace fw::analytics
