#pragma once
// The "analytics" module: the sink and its five networks, the app-platform start-up service, the
// install record "AnalyticsData.sav", GameAnalytics (started at the project container's start: Init,
// then TrackInstall) and the tracked wallet. Reads "framework/AnalyticsSettings". Comes after "data"
// (it registers a record and reads the level progress and the inventory), "profile", "levels" and
// "settings".
//
// The player's analytics consent comes from IAnalyticsConsent; until the privacy service provides it,
// PrefsAnalyticsConsent reads the stored decision from the preferences.

#include <fw/analytics/analytics.h>

#include <engine/di/installer.h>
#include <engine/di/module.h>
#include <engine/services/prefs.h>

namespace fw::analytics {

// The stored consent decision: allowed when the privacy policy was accepted ("AcceptPrivacyPolicy" = 1)
// and analytics sharing is on ("ShareAnalyticsAndSupportData" = 1); no stored decision is not allowed.
// Set() changes it for this run (and raises the change when it differs).
class PrefsAnalyticsConsent final : public IAnalyticsConsent {
  public:
    using Inject = engine::di::Ctor<engine::Prefs*>;
    explicit PrefsAnalyticsConsent(engine::Prefs* prefs);

    bool AnalyticsAllowed() const override { return allowed_; }
    engine::Sink<bool> AnalyticsAllowedChanged() override { return changed_; }
    void Set(bool allowed);

  private:
    bool allowed_ = false;
    engine::Signal<bool> changed_;
};

// Binds, in this order: the clock and the consent (PrefsAnalyticsConsent) unless the container already
// has them, the settings asset (likewise),
// CommonParametersProvider, FirebaseService (non-lazy), the five networks, the sink, GameAnalytics, the
// starter and TrackedUserProfileModel; EventBuffer and EventFlusher transient. Then registers a new
// AnalyticsData with the DataContainer.
class AnalyticsInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

engine::di::Module MakeModule();

}  // namespace fw::analytics
