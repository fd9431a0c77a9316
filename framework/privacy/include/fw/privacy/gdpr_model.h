#pragma once
// The consent state as stored on the device: the storage interface, its preferences implementation and
// GdprModel over it (keys "DialogShown", "AcceptPrivacyPolicy", "ShareAdvertisementData",
// "ShareAnalyticsAndSupportData", "FirstRun", "Zone", "Offline"; booleans as the integers 1 and 0).
//
// Ownership: PlayerPrefsDataStorage keeps a reference to the preferences (they must outlive it) and saves
// them after every write, so a choice survives a crash right after it was made.

#include <engine/services/prefs.h>
#include <engine/signal.h>

#include <string>
#include <string_view>

namespace fw::privacy {

class IDataStorage {
  public:
    virtual ~IDataStorage() = default;
    virtual bool HasKey(std::string_view key) const = 0;
    virtual void SetBool(std::string_view key, bool value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    // True exactly when the stored integer is 1; a missing key reads false.
    virtual bool GetBool(std::string_view key) const = 0;
    virtual std::string GetString(std::string_view key) const = 0;
};

class PlayerPrefsDataStorage final : public IDataStorage {
  public:
    explicit PlayerPrefsDataStorage(engine::Prefs& prefs) : prefs_(prefs) {}
    bool HasKey(std::string_view key) const override { return prefs_.HasKey(key); }
    void SetBool(std::string_view key, bool value) override;
    void SetString(std::string_view key, std::string_view value) override;
    bool GetBool(std::string_view key) const override { return prefs_.GetInt(key) == 1; }
    std::string GetString(std::string_view key) const override { return prefs_.GetString(key); }

  private:
    engine::Prefs& prefs_;
};

namespace keys {
inline constexpr std::string_view kDialogShown = "DialogShown";
inline constexpr std::string_view kAcceptPrivacyPolicy = "AcceptPrivacyPolicy";
inline constexpr std::string_view kShareAdvertisementData = "ShareAdvertisementData";
inline constexpr std::string_view kShareAnalyticsAndSupportData = "ShareAnalyticsAndSupportData";
inline constexpr std::string_view kFirstRun = "FirstRun";
inline constexpr std::string_view kZone = "Zone";
inline constexpr std::string_view kOffline = "Offline";
}  // namespace keys

class GdprModel {
  public:
    explicit GdprModel(IDataStorage& storage) : storage_(storage) {}

    // Whether the key exists at all (it is only ever written true).
    bool DialogShown() const { return storage_.HasKey(keys::kDialogShown); }
    void SetDialogShown(bool value) { storage_.SetBool(keys::kDialogShown, value); }

    bool AcceptPrivacyPolicy() const { return storage_.GetBool(keys::kAcceptPrivacyPolicy); }
    // Stores the value, then raises PrivacyPolicyAccepted with the stored sharing values.
    void SetAcceptPrivacyPolicy(bool value);

    bool ShareAdvertisementData() const { return storage_.GetBool(keys::kShareAdvertisementData); }
    void SetShareAdvertisementData(bool value) { storage_.SetBool(keys::kShareAdvertisementData, value); }
    bool ShareAnalyticsAndSupportData() const {
        return storage_.GetBool(keys::kShareAnalyticsAndSupportData);
    }
    void SetShareAnalyticsAndSupportData(bool value) {
        storage_.SetBool(keys::kShareAnalyticsAndSupportData, value);
    }
    // Raise the change event with the new value, then store it.
    void ShareAdvertisementDataNotify(bool value);
    void ShareAnalyticsAndSupportDataNotify(bool value);

    // True on the very first read on this install (that read writes the key), false ever after.
    bool FirstRun();

    std::string UserZone() const { return storage_.GetString(keys::kZone); }
    void SetUserZone(std::string_view zone) { storage_.SetString(keys::kZone, zone); }
    bool OfflineAccept() const { return storage_.GetBool(keys::kOffline); }
    void SetOfflineAccept(bool value) { storage_.SetBool(keys::kOffline, value); }

    int MinAge() const { return minAge_; }
    void SetMinAge(int age) { minAge_ = age; }

    // (shareAdvertisementData, shareAnalyticsData). Connecting while the policy is already accepted calls
    // the handler at once with the stored values instead of subscribing it (the returned connection is then
    // empty).
    engine::Connection ConnectPrivacyPolicyAccepted(std::function<void(bool, bool)> handler);
    // Future raises only, without the call-at-once (what the controller uses: replaying the acceptance at
    // every start would announce it, and send its analytics, again each time).
    engine::Sink<bool, bool> PrivacyPolicyAcceptedRaised() { return privacyPolicyAccepted_; }
    engine::Sink<bool> ShareAdvertisementDataChanged() { return shareAdsChanged_; }
    engine::Sink<bool> ShareAnalyticsDataChanged() { return shareAnalyticsChanged_; }

  private:
    IDataStorage& storage_;
    int minAge_ = 0;
    engine::Signal<bool, bool> privacyPolicyAccepted_;
    engine::Signal<bool> shareAdsChanged_;
    engine::Signal<bool> shareAnalyticsChanged_;
};

}  // namespace fw::privacy
