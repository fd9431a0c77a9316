#pragma once
// The campaign's main screen: the shop and the two quest windows open from buttons on it rather than from
// buttons over the run.
//
// Ownership: lives in the "Game" scene's container; borrows the scene's main-screen model, shop and the
// project's quest services, each optional.

#include <engine/di/container.h>
#include <engine/di/roles.h>
#include <engine/signal.h>

namespace fw::screens {
class MainScreenWindowModel;
}
namespace fw::quests {
class QuestServices;
}

namespace drill {

class CampaignShop;

class CampaignScreens final : public engine::di::IInitializable {
  public:
    using Inject =
        engine::di::Ctor<fw::screens::MainScreenWindowModel*, CampaignShop*, fw::quests::QuestServices*>;
    CampaignScreens(fw::screens::MainScreenWindowModel* mainScreen, CampaignShop* shop,
                    fw::quests::QuestServices* quests)
        : mainScreen_(mainScreen), shop_(shop), quests_(quests) {}

    void Initialize() override;

  private:
    // The buttons these replace, once their owners have built them.
    void HideRunButtons();

    fw::screens::MainScreenWindowModel* mainScreen_;
    CampaignShop* shop_;
    fw::quests::QuestServices* quests_;
    engine::ScopedConnection shown_;
};

}  // namespace drill
