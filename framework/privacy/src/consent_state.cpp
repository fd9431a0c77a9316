/*
 * Gathers the player's two sharing choices into one record and hands it on. Each choice arrives
 * through its own signal of the controller and updates its half; then the registered receivers are
 * told, and after them the connected listeners.
 */
#include <fw/privacy/consent_state.h>

#include <algorithm>

namespace fw::privacy {

ConsentState::ConsentState(GdprController& controller) {
    ads_ = controller.ShareAdvertisementDataValueSet().Connect(
        [this](bool value) { Update(value, false, true); });
    analytics_ =
        controller.ShareAnalyticsDataValueSet().Connect([this](bool value) { Update(false, value, false); });
}

void ConsentState::Update(bool ads, bool analytics, bool setAds) {
    if (setAds) {
        values_.shareAdvertisementData = ads;
        adsKnown_ = true;
    } else {
        values_.shareAnalyticsAndSupportData = analytics;
        analyticsKnown_ = true;
    }
    // Both values arrive together (advertisement first); decided once both are known.
    values_.decided = adsKnown_ && analyticsKnown_;
    // Runs after the first choice too, so receivers can see a record with decided still false
    // before the final one.
    for (sdk::IConsentReceiver* receiver : receivers_) {
        receiver->SetConsent(values_);
    }
    changed_.Raise(values_);
}

void ConsentState::AddReceiver(sdk::IConsentReceiver& receiver) {
    receivers_.push_back(&receiver);
    // A late receiver gets the current record at once instead of waiting for a change.
    receiver.SetConsent(values_);
}

void ConsentState::RemoveReceiver(sdk::IConsentReceiver& receiver) {
    receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), &receiver), receivers_.end());
}

}  // namespace fw::privacy
