#pragma once
// The drill run's quest events beyond the won level and its coins (which CampaignRun reports): metres
// drilled, heads switched and ads watched, reported to the quest IEventsLogger of the campaign.
//
// Choices worth knowing:
// - Metres are reported once a run stops (won, or failed by its time limit), as the whole metres drilled
//   since the last report of that run, so a continued run never counts its first part twice; a steady frame
//   reports nothing and allocates nothing. A run left by a quit mid-way is not counted.
// - A head switch is the player's press of the run's drill button (DrillRotator::Switched), not a head the
//   shop's equip puts on the rig.
// - An ad watched is a rewarded ad that earned its reward or an interstitial that closed after showing,
//   whoever asked for it.
//
// Ownership: a scene object of the "Game" scene; borrows the states, the gameplay, the quest logger and
// the ads model, which outlive it. Main thread only.

#include <drill/campaign.h>
#include <drill/drill_model.h>
#include <drill/run_states.h>

#include <fw/ads/ads_service.h>
#include <fw/quests/quests.h>

#include <engine/di/container.h>
#include <engine/signal.h>

#include <cstdint>

namespace drill {

// Numbers clear of the framework's own events, of LevelWon/CoinsEarned and of the task ids in the quest
// assets.
namespace QuestEvents {
inline constexpr fw::quests::EventType MetresDrilled = static_cast<fw::quests::EventType>(110);
inline constexpr fw::quests::EventType HeadSwitched = static_cast<fw::quests::EventType>(111);
inline constexpr fw::quests::EventType AdWatched = static_cast<fw::quests::EventType>(112);
}  // namespace QuestEvents

class CampaignQuests final : public engine::di::IInitializable {
  public:
    using Inject = engine::di::Ctor<GameSceneStates&, ICoreGameplay&, fw::quests::IEventsLogger*,
                                    fw::ads::InternalAdsServiceModel*>;
    CampaignQuests(GameSceneStates& states, ICoreGameplay& gameplay, fw::quests::IEventsLogger* events,
                   fw::ads::InternalAdsServiceModel* ads)
        : states_(&states), gameplay_(&gameplay), events_(events), ads_(ads) {}

    void Initialize() override;
    // Whole metres of the current run already reported.
    std::int32_t ReportedMetres() const { return reportedMetres_; }

  private:
    void ConnectRotator();
    void ReportMetres();

    GameSceneStates* states_;
    ICoreGameplay* gameplay_;
    fw::quests::IEventsLogger* events_;
    fw::ads::InternalAdsServiceModel* ads_;
    std::int32_t reportedMetres_ = 0;
    engine::WeakRef<DrillRotator> rotator_;
    engine::ScopedConnection started_, won_, failed_, switched_, rewarded_, interstitial_;
};

}  // namespace drill
