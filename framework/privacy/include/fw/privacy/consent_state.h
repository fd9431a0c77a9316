#pragma once
// ConsentState: the one service every module reads to know what it may share. It follows the consent
// controller's value events and hands every change to the registered SDK stand-ins. Until the first value
// events of a run (a stored decision, the player's answer, or a check that needs no dialog), nothing is
// allowed.
//
// Ownership: keeps a reference to the controller (which must outlive it) and to the receivers, which
// must outlive it or remove themselves.

#include <fw/privacy/gdpr_controller.h>

#include <sdk/device/consent.h>

#include <engine/signal.h>

#include <vector>

namespace fw::privacy {

class ConsentState {
  public:
    explicit ConsentState(GdprController& controller);

    const sdk::ConsentValues& Values() const { return values_; }
    bool Decided() const { return values_.decided; }
    bool AdsAllowed() const { return values_.AdsAllowed(); }
    bool AnalyticsAllowed() const { return values_.AnalyticsAllowed(); }

    // Raised after each change, with the new values.
    engine::Sink<const sdk::ConsentValues&> Changed() { return changed_; }

    // The receiver gets the current values at once and every change after.
    void AddReceiver(sdk::IConsentReceiver& receiver);
    void RemoveReceiver(sdk::IConsentReceiver& receiver);

  private:
    void Update(bool ads, bool analytics, bool setAds);

    sdk::ConsentValues values_;
    bool adsKnown_ = false;
    bool analyticsKnown_ = false;
    std::vector<sdk::IConsentReceiver*> receivers_;
    engine::Signal<const sdk::ConsentValues&> changed_;
    engine::ScopedConnection ads_;
    engine::ScopedConnection analytics_;
};

}  // namespace fw::privacy
