/*
 * Keeps the consent choices in storage, saving after each write, and tells listeners about
 * changes.
 */
#include <fw/privacy/gdpr_model.h>

namespace fw::privacy {

void PlayerPrefsDataStorage::SetBool(std::string_view key, bool value) {
    prefs_.SetInt(key, value ? 1 : 0);
    prefs_.Save();
}

void PlayerPrefsDataStorage::SetString(std::string_view key, std::string_view value) {
    prefs_.SetString(key, value);
    prefs_.Save();
}

void GdprModel::SetAcceptPrivacyPolicy(bool value) {
    storage_.SetBool(keys::kAcceptPrivacyPolicy, value);
    privacyPolicyAccepted_.Raise(ShareAdvertisementData(), ShareAnalyticsAndSupportData());
}

void GdprModel::ShareAdvertisementDataNotify(bool value) {
    // Handlers run before the new value is stored, so they must use their argument and not read
    // the model.
    shareAdsChanged_.Raise(value);
    SetShareAdvertisementData(value);
}

void GdprModel::ShareAnalyticsAndSupportDataNotify(bool value) {
    shareAnalyticsChanged_.Raise(value);
    SetShareAnalyticsAndSupportData(value);
}

bool GdprModel::FirstRun() {
    if (storage_.HasKey(keys::kFirstRun)) {
        return false;
    }
    // Only the key's presence counts, so storing false still marks the first run as done.
    storage_.SetBool(keys::kFirstRun, false);
    return true;
}

engine::Connection GdprModel::ConnectPrivacyPolicyAccepted(std::function<void(bool, bool)> handler) {
    // A subscriber that comes after acceptance is called at once with the stored choices and gets
    // an empty connection, so later signals do not reach it.
    if (AcceptPrivacyPolicy()) {
        handler(ShareAdvertisementData(), ShareAnalyticsAndSupportData());
        return {};
    }
    return privacyPolicyAccepted_.GetSink().ConnectExplicit(std::move(handler));
}

}  // namespace fw::privacy
