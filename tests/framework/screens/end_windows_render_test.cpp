// The end windows drawn off-screen: the victory card with its reward, multiplier and the offer the ads
// allow, and the restart card with continue or restart. Skips only when no GL context can be made.
#include <fw/screens/end_windows.h>

#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <test_support/ui_picture.h>

#include <gtest/gtest.h>

namespace {

using namespace fw::screens;

using test_support::Near;
using test_support::Pixel;

class EndWindowsPicture : public test_support::UiPicture {
  protected:
    EndWindowsPicture() : UiPicture("screens_") {
        Load([this](engine::Scene&, engine::GameObject& canvas) {
            victory = &BuildVictoryWindow(canvas.transform());
            restart = &BuildRestartWindow(canvas.transform());
        });
    }

    VictoryWindowView* victory = nullptr;
    RestartWindowView* restart = nullptr;
};

const auto kDarkText = [](Pixel p) { return p.r < 120 && p.g < 100 && p.b < 80; };

TEST_F(EndWindowsPicture, VictoryShowsTheRewardAndTheOfferOnItsCard) {
    victory->SetWindowData({50, 3}, true);
    victory->gameObject().SetActive(true);
    if (!Render("victory")) {
        GTEST_SKIP() << "no GL context: " << skip;
    }
    const engine::Component& card = *victory->transform().Find("Card");
    EXPECT_GT(Share(card, Near(250, 244, 228, 12)), 0.4f) << "the card's cream";
    EXPECT_GT(Share(*victory->claimButton.Get(), Near(240, 150, 40)), 0.5f) << "the orange claim button";
    EXPECT_GT(Share(*victory->rewardLabel.Get(), kDarkText), 0.02f) << "the reward's digits";
    EXPECT_GT(Share(*victory->multiplierLabel.Get(), Near(240, 150, 40, 40)), 0.02f) << "the multiplier";

    // Without a rewarded ad: the green done button in the claim button's place.
    victory->SetWindowData({50, 3}, false);
    ASSERT_TRUE(Render("victory_done")) << skip;
    EXPECT_GT(Share(*victory->doneButton.Get(), Near(70, 180, 90)), 0.5f);
    EXPECT_LT(Share(*victory->doneButton.Get(), Near(240, 150, 40)), 0.05f);
}

TEST_F(EndWindowsPicture, RestartShowsContinueOrRestart) {
    restart->Draw({true, true}, true);
    restart->gameObject().SetActive(true);
    if (!Render("restart_continue")) {
        GTEST_SKIP() << "no GL context: " << skip;
    }
    EXPECT_GT(Share(*restart->continueButton.Get(), Near(240, 150, 40)), 0.5f);
    EXPECT_GT(Share(*restart->header.Get(), kDarkText), 0.02f) << "the header's letters";

    restart->Draw({false, false}, true);
    ASSERT_TRUE(Render("restart")) << skip;
    EXPECT_GT(Share(*restart->restartButton.Get(), Near(70, 180, 90)), 0.5f);
}

}  // namespace
