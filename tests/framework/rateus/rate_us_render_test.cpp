// The rate-us popup drawn off-screen: the card with its title and question, five stars of which the chosen
// ones are gold and the rest grey, the green RATE and the grey LATER buttons. Skips only when no GL context
// can be made.
#include <fw/rateus/rate_us.h>

#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <test_support/ui_picture.h>

#include <gtest/gtest.h>

namespace {

using test_support::Near;
using test_support::Pixel;

class RateUsPicture : public test_support::UiPicture {
  protected:
    RateUsPicture() : UiPicture("rateus_") {
        Load([this](engine::Scene& scene, engine::GameObject& canvas) {
            popup = &fw::rateus::BuildRateUsPopup(scene, &canvas.transform());
        });
    }

    fw::rateus::RateUsPopupView* popup = nullptr;
};

TEST_F(RateUsPicture, ChosenStarsAreGoldTheRestGreyWithRateAndLater) {
    popup->Show();
    popup->ChangeStar(2);
    if (!Render("popup")) {
        GTEST_SKIP() << "no GL context: " << skip;
    }
    const auto gold = Near(255, 196, 40);
    const auto grey = Near(205, 196, 182, 16);
    const auto white = [](Pixel p) { return p.r > 235 && p.g > 235 && p.b > 235; };
    for (std::size_t i = 0; i < popup->starsButton.size(); ++i) {
        const engine::Component& star = *popup->starsButton[i].Get();
        if (i <= 2) {
            EXPECT_GT(Share(star, gold), 0.2f) << "star " << i + 1 << " is chosen";
        } else {
            EXPECT_GT(Share(star, grey), 0.2f) << "star " << i + 1 << " is not";
            EXPECT_LT(Share(star, gold), 0.01f) << "star " << i + 1;
        }
        EXPECT_GT(Share(star, white), 0.05f) << "star " << i + 1 << "'s glyph";
    }
    EXPECT_GT(Share(*popup->rateButton.Get(), Near(70, 180, 90)), 0.4f);
    EXPECT_GT(Share(*popup->laterButton.Get(), Near(150, 140, 130)), 0.4f);
    const engine::Component& title = *popup->transform().Find("Card")->Find("Title");
    EXPECT_GT(Share(title, [](Pixel p) { return p.r < 120 && p.g < 100 && p.b < 80; }), 0.03f) << "the title";
}

}  // namespace
