#pragma once
// What the player agreed to share, as every outside-SDK stand-in receives it. Until the player (or a
// consent check that needs no dialog) has decided, nothing is shared.

namespace sdk {

struct ConsentValues {
    bool decided = false;
    bool shareAdvertisementData = false;
    bool shareAnalyticsAndSupportData = false;

    bool AdsAllowed() const { return decided && shareAdvertisementData; }
    bool AnalyticsAllowed() const { return decided && shareAnalyticsAndSupportData; }
};

// An SDK stand-in that honours consent implements this; the privacy module hands it every change.
class IConsentReceiver {
  public:
    virtual ~IConsentReceiver() = default;
    virtual void SetConsent(const ConsentValues& consent) = 0;
};

}  // namespace sdk
