#pragma once
// The "analytics" module: the sink and its five networks, the app-platform start-up service, the
// install record "AnalyticsData.sav", GameAnalytics (started at the project container's start: Init,
// then TrackInstall) and the tracked wallet. Reads "framework/AnalyticsSettings". Comes after "data"
// (it registers a record and reads the level progress and the inventory), "profile", "levels" and
// "settings".
//
// The player's analytics consent comes from IAnalyticsConsent: over the privacy module's ConsentState
// when the program has it (the module then also comes after "privacy" and takes the install-referrer
// details from its bridge), otherwise PrefsAnalyticsConsent reads the stored decision.

#include <fw/analytics/analytics.h>
#include <fw/privacy/consent_state.h>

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
// CommonParametersProvider, FirebaseService (non-lazy), the five networks, AnalyticsSinkHooks, the sink
// (whose creation runs the hooks), GameAnalytics, the starter and TrackedUserProfileModel; EventBuffer and
// EventFlusher transient. Then registers a new AnalyticsData with the DataContainer.
class AnalyticsInstaller final : public engine::di::Installer {
  public:
    void InstallBindings(engine::di::Container& container) override;
};

// The privacy module's consent, as the analytics code reads it: follows ConsentState's changes and
// raises its own only when the analytics value changes. Borrows the state, which must outlive it.
class PrivacyAnalyticsConsent final : public IAnalyticsConsent {
  public:
    explicit PrivacyAnalyticsConsent(fw::privacy::ConsentState& state);
    bool AnalyticsAllowed() const override { return state_->AnalyticsAllowed(); }
    engine::Sink<bool> AnalyticsAllowedChanged() override { return changed_; }

  private:
    fw::privacy::ConsentState* state_;
    bool last_;
    engine::Signal<bool> changed_;
    engine::ScopedConnection connection_;
};

// `withPrivacy`: the program lists the "privacy" module (see above).
engine::di::Module MakeModule(bool withPrivacy = true);

}  // namespace fw::analytics
