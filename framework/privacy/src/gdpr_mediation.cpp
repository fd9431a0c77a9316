/*
 * Gathers the ads and analytics choices from the controller's two signals and sends the receiver
 * the combined state after each one.
 */
#include <fw/privacy/gdpr_mediation.h>

namespace fw::privacy {

void SdkConsentMediation::Initialize() {
    ads_ = controller_.ShareAdvertisementDataValueSet().Connect([this](bool value) {
        values_.shareAdvertisementData = value;
        adsKnown_ = true;
        Send();
    });
    analytics_ = controller_.ShareAnalyticsDataValueSet().Connect([this](bool value) {
        values_.shareAnalyticsAndSupportData = value;
        analyticsKnown_ = true;
        Send();
    });
}

void SdkConsentMediation::Dispose() {
    ads_.Disconnect();
    analytics_.Disconnect();
}

void SdkConsentMediation::Send() {
    // After the first of the two signals decided is still false; it turns true once both have
    // arrived.
    values_.decided = adsKnown_ && analyticsKnown_;
    receiver_.SetConsent(values_);
}

}  // namespace fw::privacy
