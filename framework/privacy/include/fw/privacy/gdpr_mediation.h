#pragma once
// Consent adapters for outside SDKs: each subscribes to the consent controller's process-wide events and
// hands the values on. GdprMediationController initialises or disposes its adapters in list order.
//
// SdkConsentMediation is the adapter for our SDK stand-ins: it passes the values, as they become known,
// to one sdk::IConsentReceiver. (ConsentState does the same for the stand-ins the privacy module binds;
// this is for an SDK a game adds on its own.)
//
// Ownership: adapters keep references to the controller and their receiver, which must outlive them.

#include <fw/privacy/gdpr_controller.h>

#include <sdk/device/consent.h>

#include <memory>
#include <vector>

namespace fw::privacy {

class IGdprMediation {
  public:
    virtual ~IGdprMediation() = default;
    virtual void Initialize() = 0;
    virtual void Dispose() = 0;
};

class SdkConsentMediation final : public IGdprMediation {
  public:
    SdkConsentMediation(GdprController& controller, sdk::IConsentReceiver& receiver)
        : controller_(controller), receiver_(receiver) {}
    void Initialize() override;
    void Dispose() override;

  private:
    void Send();

    GdprController& controller_;
    sdk::IConsentReceiver& receiver_;
    sdk::ConsentValues values_;
    bool adsKnown_ = false;
    bool analyticsKnown_ = false;
    engine::ScopedConnection ads_, analytics_;
};

class GdprMediationController {
  public:
    void Add(std::unique_ptr<IGdprMediation> mediation) { mediations_.push_back(std::move(mediation)); }
    void Initialize() {
        for (auto& mediation : mediations_) {
            mediation->Initialize();
        }
    }
    void Dispose() {
        for (auto& mediation : mediations_) {
            mediation->Dispose();
        }
    }
    std::size_t Count() const { return mediations_.size(); }

  private:
    std::vector<std::unique_ptr<IGdprMediation>> mediations_;
};

}  // namespace fw::privacy
