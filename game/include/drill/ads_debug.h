#pragma once
// The ads debug panel's logic, apart from its drawing so headless tests drive it: three buttons for the
// three formats at "main_screen", each asking the availability rules first and writing what happened.
// It never starts the SDK or grants consent: those follow the player's own decision.
//
// Ownership: borrows the two services, which must outlive it. Main thread only.

#include <fw/ads/ads_service.h>

#include <engine/tasks/task.h>

#include <optional>
#include <vector>

namespace drill {

inline constexpr const char* kDebugPanelPlacement = "main_screen";

class AdsDebugController {
  public:
    AdsDebugController(fw::ads::IAdsAvailableService& available, fw::ads::IAdsDisplayService& display)
        : available_(&available), display_(&display) {}

    // "Banner is available --- show" when shown.
    void OnBannerClick();
    // "Inter is unavailable", or "Inter result : True|False" when the show ends.
    void OnInterClick();
    // "Rewarded is unavailable", or "Rewarded result : True|False" when the show ends.
    void OnRewardedClick();
    void OnHideBannerClick() { display_->HideBanner(); }

    bool Busy() const;

  private:
    static engine::Task<void> ShowInter(AdsDebugController* self);
    static engine::Task<void> ShowRewarded(AdsDebugController* self);

    fw::ads::IAdsAvailableService* available_;
    fw::ads::IAdsDisplayService* display_;
    std::optional<engine::Task<void>> inter_;
    std::optional<engine::Task<void>> rewarded_;
};

}  // namespace drill
