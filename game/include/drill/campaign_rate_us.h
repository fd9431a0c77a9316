#pragma once
// Where the campaign asks for a rating: when the main screen shows again after a level (never at the first
// show of a start), through the rate-us prompt, which asks at the levels the review schedule allows and
// only a player who has not rated and has reached the popup's threshold. Nothing happens while the scene
// has no main screen.
//
// Ownership: a service of the "Game" scene's container; the main screen's model and the prompt belong to
// that container too.

#include <fw/rateus/rate_us_module.h>
#include <fw/screens/main_screen.h>

#include <engine/di/module.h>
#include <engine/di/roles.h>
#include <engine/signal.h>

namespace drill {

class CampaignRateUs final : public engine::di::IInitializable, public engine::di::IDisposable {
  public:
    using Inject = engine::di::Ctor<fw::screens::MainScreenWindowModel*, fw::rateus::RateUsPrompt&>;
    CampaignRateUs(fw::screens::MainScreenWindowModel* mainScreen, fw::rateus::RateUsPrompt& prompt)
        : mainScreen_(mainScreen), prompt_(&prompt) {}

    void Initialize() override;
    void Dispose() override { shown_.Disconnect(); }

  private:
    fw::screens::MainScreenWindowModel* mainScreen_;
    fw::rateus::RateUsPrompt* prompt_;
    engine::ScopedConnection shown_;
};

// "campaign_rateus", after "screens" and "rateus".
engine::di::Module MakeCampaignRateUsModule();

}  // namespace drill
