/*
 * Decides at start-up whether the player must be shown a consent dialog, and passes the ads and
 * analytics choices on as signals. GetGdprState answers from the stored model where it can and
 * otherwise asks the server through ConsentCheck; true means the dialog is needed.
 * AcceptPrivacyPolicy writes the choices to the model, whose signals come back through the
 * handlers connected in Initialize and are raised again for listeners.
 */
#include <fw/privacy/gdpr_controller.h>

#include <fw/privacy/analytics_hooks.h>

namespace fw::privacy {

GdprController::GdprController(GdprModel& model, WWWTask& request, const GdprLinksSettings& links)
    : model_(model), request_(request), links_(links) {}

void GdprController::Initialize() {
    accepted_ = model_.PrivacyPolicyAcceptedRaised().Connect(
        [this](bool ads, bool analytics) { OnPolicyAccepted(ads, analytics); });
    adsChanged_ = model_.ShareAdvertisementDataChanged().Connect(
        [this](bool value) { shareAdsValueSet_.Raise(value); });
    analyticsChanged_ = model_.ShareAnalyticsDataChanged().Connect(
        [this](bool value) { shareAnalyticsValueSet_.Raise(value); });
}

void GdprController::Dispose() {
    accepted_.Disconnect();
    adsChanged_.Disconnect();
    analyticsChanged_.Disconnect();
}

void GdprController::RaiseStoredValues() {
    shareAdsValueSet_.Raise(model_.ShareAdvertisementData());
    shareAnalyticsValueSet_.Raise(model_.ShareAnalyticsAndSupportData());
}

engine::Task<bool> GdprController::GetGdprState() {
    // FirstRun stores its key when it is missing, so the call has a side effect and must not be
    // made just to look.
    if (model_.FirstRun()) {
        co_return co_await ConsentCheck();
    }
    if (model_.OfflineAccept()) {
        // Runs beside the rest of the check without being awaited; the member holds the task.
        userZoneRequest_.emplace(UserZoneRequest());
    }
    if (model_.DialogShown() && model_.AcceptPrivacyPolicy()) {
        RaiseStoredValues();
        co_return false;
    }
    co_return co_await ConsentCheck();
}

engine::Task<bool> GdprController::ConsentCheck() {
    const GdprResponse answer = co_await request_.WebRequest(links_.ProdCheckServerURL);
    if (answer.dialogType.empty() || answer.dialogType == "none") {
        // No dialog is needed here: choices from an earlier dialog stand, and without one both
        // values go out as true.
        if (model_.DialogShown()) {
            RaiseStoredValues();
        } else {
            shareAdsValueSet_.Raise(true);
            shareAnalyticsValueSet_.Raise(true);
        }
        co_return false;
    }
    if (answer.country != "none") {
        model_.SetDialogShown(true);
        model_.SetMinAge(answer.minAge);
        model_.SetOfflineAccept(answer.offline);
        model_.SetUserZone(answer.dialogType);
        co_return true;
    }
    co_return false;  // no country (the server was out of reach): asked again next start
}

engine::Task<void> GdprController::UserZoneRequest() {
    const GdprResponse answer = co_await request_.WebRequest(links_.ProdCheckServerURL);
    if (!answer.offline && !answer.dialogType.empty() && answer.dialogType != "none") {
        model_.SetUserZone(answer.dialogType);
        // Has to be cleared before tracking, because TrackAcceptPrivacyPolicy returns early while
        // the flag is set. The zone is stored first because the events read it back.
        model_.SetOfflineAccept(false);
        TrackAcceptPrivacyPolicy();
    }
}

void GdprController::AcceptPrivacyPolicy(bool shareAdvertisementData, bool shareAnalyticsData) {
    model_.SetShareAdvertisementData(shareAdvertisementData);
    model_.SetShareAnalyticsAndSupportData(shareAnalyticsData);
    // Comes last: this setter raises the accepted signal with both choices read back from the
    // model.
    model_.SetAcceptPrivacyPolicy(true);
}

void GdprController::OnPolicyAccepted(bool ads, bool analytics) {
    TrackAcceptPrivacyPolicy();
    privacyPolicyAccepted_.Raise();
    shareAdsValueSet_.Raise(ads);
    shareAnalyticsValueSet_.Raise(analytics);
}

void GdprController::TrackAcceptPrivacyPolicy() {
    if (model_.OfflineAccept()) {
        return;
    }
    const std::string zone = model_.UserZone();
    AnalyticsEventDispatcher::InvokePrivacyPolicyAccepted(zone);
    AnalyticsEventDispatcher::InvokePrivacySettingsSaved(zone, "popup", model_.ShareAdvertisementData(),
                                                         model_.ShareAnalyticsAndSupportData());
}

}  // namespace fw::privacy
