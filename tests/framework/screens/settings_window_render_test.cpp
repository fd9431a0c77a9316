// The settings window and its compact widget drawn off-screen: the card, the three switch rows with the
// state each switch shows, the three action buttons, the close button and the build number; the widget
// with its two tiles and no music tile. Skips only when no GL context can be made.
#include <fw/screens/settings_window.h>

#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <test_support/ui_picture.h>

#include <gtest/gtest.h>

namespace {

using namespace fw::screens;

using test_support::Near;
using test_support::Pixel;

class SettingsPicture : public test_support::UiPicture {
  protected:
    SettingsPicture() : UiPicture("screens_") {
        Load([this](engine::Scene& scene, engine::GameObject& canvas) {
            window = &BuildSettingsWindow(scene, &canvas.transform());
            widget = &BuildSettingsWidget(scene, &canvas.transform());
        });
    }
    // Where the knob sits in its track: below 0.5 left (off), above right (on).
    float KnobSide(const fw::hud::SwitchToggle& toggle) const {
        const engine::Rect track = engine::ui::AsRect(toggle.transform())->ScreenRect();
        const engine::Rect knob = engine::ui::AsRect(toggle.checkMark.Get()->transform())->ScreenRect();
        return (knob.x + knob.width / 2 - track.x) / track.width;
    }

    SettingsWindowView* window = nullptr;
    SettingsWidgetView* widget = nullptr;
};

const auto kDarkText = [](Pixel p) { return p.r < 120 && p.g < 100 && p.b < 80; };
const auto kWhiteText = [](Pixel p) { return p.r > 220 && p.g > 220 && p.b > 220; };

TEST_F(SettingsPicture, WindowShowsEachSwitchStateTheButtonsAndTheBuildNumber) {
    window->UpdateConfig({true, true, true, true});
    window->UpdateData({true, false, true, "1.4.2"});
    window->gameObject().SetActive(true);
    if (!Render("settings")) {
        GTEST_SKIP() << "no GL context: " << skip;
    }
    EXPECT_GT(Share(*window->transform().Find("Card"), Near(250, 244, 228, 12), 0.03f), 0.3f) << "the card";
    // Green tracks for the switches that are on, grey for music, which is off; knobs on their sides.
    EXPECT_GT(Share(*window->soundToggle.Get(), Near(70, 180, 90)), 0.25f);
    EXPECT_GT(Share(*window->hapticToggle.Get(), Near(70, 180, 90)), 0.25f);
    EXPECT_GT(Share(*window->musicToggle.Get(), Near(170, 162, 150, 20)), 0.25f);
    EXPECT_LT(Share(*window->musicToggle.Get(), Near(70, 180, 90)), 0.02f);
    EXPECT_GT(KnobSide(*window->soundToggle.Get()), 0.6f);
    EXPECT_LT(KnobSide(*window->musicToggle.Get()), 0.4f);
    EXPECT_GT(Share(*window->musicToggle.Get(), kWhiteText), 0.05f) << "the white knob";
    // Captions of the rows, the buttons with their white captions, the close button, the build number.
    for (const char* row : {"SoundContainer", "MusicContainer", "HapticContainer"}) {
        EXPECT_GT(Share(*window->transform().Find("Card")->Find(row)->Find("Caption"), kDarkText), 0.02f)
            << row;
    }
    for (engine::ui::Button* button :
         {window->rateUsButton.Get(), window->privacyPolicyButton.Get(), window->contactUsButton.Get()}) {
        EXPECT_GT(Share(*button, Near(80, 130, 220)), 0.4f) << button->gameObject().Name();
        EXPECT_GT(Share(*button, kWhiteText), 0.02f) << button->gameObject().Name() << "'s caption";
    }
    EXPECT_GT(Share(*window->closeButton.Get(), Near(220, 90, 70)), 0.3f);
    EXPECT_GT(Share(*window->buildNumberLabel.Get(), Near(120, 108, 96, 40)), 0.01f) << "the build number";

    // Music on: its track turns green at once and its knob slides right (no tweens here: it jumps).
    window->musicToggle.Get()->SetIsOn(true);
    ASSERT_TRUE(Render("settings_music_on")) << skip;
    EXPECT_GT(Share(*window->musicToggle.Get(), Near(70, 180, 90)), 0.25f);
    EXPECT_GT(KnobSide(*window->musicToggle.Get()), 0.6f);
}

TEST_F(SettingsPicture, WidgetShowsTwoTilesAndClose) {
    widget->UpdateConfig({false, true, true, true});
    widget->UpdateData({false, true, true, "1.4.2"});
    widget->gameObject().SetActive(true);
    if (!Render("settings_widget")) {
        GTEST_SKIP() << "no GL context: " << skip;
    }
    EXPECT_GT(Share(*widget->soundToggle.Get(), Near(170, 162, 150, 20)), 0.4f) << "sound off: grey";
    EXPECT_GT(Share(*widget->hapticToggle.Get(), Near(70, 180, 90)), 0.4f) << "haptic on: green";
    EXPECT_GT(Share(*widget->hapticToggle.Get(), kWhiteText), 0.02f) << "its caption";
    EXPECT_GT(Share(*widget->closeButton.Get(), Near(220, 90, 70)), 0.4f);
    EXPECT_FALSE(widget->musicToggle.Get()->gameObject().ActiveInHierarchy());
}

}  // namespace
