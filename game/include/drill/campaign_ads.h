#pragma once
// Ads in the campaign: after a won level is paid (the victory window left), an interstitial at the
// "victory_screen" placement when the ads library allows one there (placement list, on/off, cooldowns and
// connectivity, all from the remote record). The show runs on its own; the next level does not wait for it.
//
// Ownership: borrows the campaign's journal and the ads services, which must outlive it (the "Game" scene's
// container and the project's).

#include <fw/ads/ads_service.h>

#include <drill/campaign.h>

#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/signal.h>
#include <engine/tasks/task.h>

#include <optional>

namespace drill {

inline constexpr const char* kCampaignInterPlacement = "victory_screen";

class CampaignAds final : public engine::di::IInitializable {
  public:
    using Inject =
        engine::di::Ctor<CampaignJournal&, fw::ads::IAdsAvailableService&, fw::ads::IAdsDisplayService&>;
    CampaignAds(CampaignJournal& journal, fw::ads::IAdsAvailableService& available,
                fw::ads::IAdsDisplayService& display)
        : journal_(&journal), available_(&available), display_(&display) {}

    void Initialize() override;
    int Shown() const { return shown_; }

  private:
    void BetweenLevels();
    static engine::Task<void> Show(CampaignAds* self);

    CampaignJournal* journal_;
    fw::ads::IAdsAvailableService* available_;
    fw::ads::IAdsDisplayService* display_;
    std::optional<engine::Task<void>> show_;
    int shown_ = 0;
    engine::ScopedConnection won_;
};

}  // namespace drill
