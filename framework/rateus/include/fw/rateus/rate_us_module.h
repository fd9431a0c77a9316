#pragma once
// The "rateus" module. Project: the "RateUsData" record (registered once), "framework/RateUsConfig", the
// remote schedule ("Common/RateUsSO", the instance the remote configuration overlays), the level counter,
// the popup's model with the level system's completed levels as its progress value, and the in-app review
// service over the review stand-in ("framework/ReviewStandIn"). The named scene: the popup on its own
// canvas, its controller, IRateUs (the popup) and the popup service, and a RateUsPrompt the game calls
// where it wants to ask.

#include <fw/rateus/rate_us.h>

#include <engine/di/module.h>

#include <optional>
#include <string>

namespace fw::rateus {

inline constexpr int kPopupSortingOrder =
    80;  // over the game's windows and the HUD, under the consent dialog

// The game's one place to ask: at most once per level, when the review schedule allows the level the
// player has reached, through the popup (which itself asks only an unrated player past the threshold).
class RateUsPrompt {
  public:
    using Inject = engine::di::Ctor<RateUsService&, IRateUsService&, levels::GameLevelCounterProvider&>;
    RateUsPrompt(RateUsService& popup, IRateUsService& review, levels::GameLevelCounterProvider& counter)
        : popup_(&popup), review_(&review), counter_(&counter) {}

    // True when the popup opened.
    bool AskIfDue();

  private:
    RateUsService* popup_;
    IRateUsService* review_;
    levels::GameLevelCounterProvider* counter_;
    std::optional<int> askedAtLevel_;
};

engine::di::Module MakeModule(std::string scene = "Game");

}  // namespace fw::rateus
