#pragma once
// GdprController: the consent check at start, the player's decision, and the process-wide events that
// announce the sharing values (to ConsentState and through it to every SDK stand-in).
//
// Ownership: keeps references to the model, the request task and the links settings; they must outlive it.

#include <fw/privacy/gdpr_model.h>
#include <fw/privacy/gdpr_settings.h>
#include <fw/privacy/www_task.h>

#include <engine/di/roles.h>
#include <engine/signal.h>
#include <engine/tasks/task.h>

#include <optional>

namespace fw::privacy {

class GdprController final : public engine::di::IInitializable, public engine::di::IDisposable {
  public:
    GdprController(GdprModel& model, WWWTask& request, const GdprLinksSettings& links);

    void Initialize() override;
    void Dispose() override;

    // Whether the consent dialog must be shown; a new pending answer each call.
    engine::Task<bool> GetGdprState();
    // The last state check, while it runs or after it finished (empty before the first).
    engine::Task<bool>* ShowGdprDialog() { return showGdprDialog_ ? &*showGdprDialog_ : nullptr; }
    // Runs the state check and keeps it as ShowGdprDialog.
    void StartStateCheck() { showGdprDialog_.emplace(GetGdprState()); }

    // The player's decision from the dialog.
    void AcceptPrivacyPolicy(bool shareAdvertisementData, bool shareAnalyticsData);
    bool SettingsAvailable() const { return model_.DialogShown() && model_.AcceptPrivacyPolicy(); }

    engine::Sink<> PrivacyPolicyAccepted() { return privacyPolicyAccepted_; }
    engine::Sink<bool> ShareAdvertisementDataValueSet() { return shareAdsValueSet_; }
    engine::Sink<bool> ShareAnalyticsDataValueSet() { return shareAnalyticsValueSet_; }

    GdprModel& Model() { return model_; }

  private:
    engine::Task<bool> ConsentCheck();
    engine::Task<void> UserZoneRequest();
    void TrackAcceptPrivacyPolicy();
    void OnPolicyAccepted(bool ads, bool analytics);
    void RaiseStoredValues();

    GdprModel& model_;
    WWWTask& request_;
    const GdprLinksSettings& links_;
    std::optional<engine::Task<bool>> showGdprDialog_;
    std::optional<engine::Task<void>> userZoneRequest_;
    engine::ScopedConnection accepted_;
    engine::ScopedConnection adsChanged_;
    engine::ScopedConnection analyticsChanged_;
    engine::Signal<> privacyPolicyAccepted_;
    engine::Signal<bool> shareAdsValueSet_;
    engine::Signal<bool> shareAnalyticsValueSet_;
};

}  // namespace fw::privacy
