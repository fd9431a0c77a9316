// Renders the game scene off-screen at the window's size, as a player sees it, and checks the pictures:
// the surface and sky at the start, the run UI where its layout puts it, the lever tilting with the
// speed, the depth bar filling, the rig in view inside the bore, and the win window's card, button and
// moving confetti; the HUD's coin counter as the campaign builds it, with the art kit's icon; and the
// campaign's settings window and rate-us popup over its main screen.
// Skips only when no GL context can be made.
#include "game_world.h"

#include <drill/art/art_kit.h>
#include <drill/art/palette.h>
#include <drill/autoplayer.h>
#include <drill/campaign.h>
#include <drill/drill_model.h>
#include <drill/run_windows.h>

#include <fw/analytics/analytics_module.h>
#include <fw/app/app_root.h>
#include <fw/hud/hud.h>
#include <fw/levels/levels_module.h>
#include <fw/profile/profile_module.h>
#include <fw/rateus/rate_us.h>
#include <fw/screens/main_screen.h>
#include <fw/screens/settings_window.h>
#include <fw/settings/settings_module.h>

#include <engine/json/config_assets.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>
#include <platform/desktop/screenshot.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace drill {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

platform::headless::TestWorldOptions Portrait() {
    platform::headless::TestWorldOptions options;
    options.screen = {kWidth, kHeight, 160.0f, {0, 0, kWidth, kHeight}};
    return options;
}

struct Pixel {
    int r, g, b;
};

// Screen rectangles have their origin at the bottom left; the frame's rows run from the top.
struct Picture {
    platform::desktop::Image image;

    Pixel At(int x, int screenY) const {
        const auto p = image.At(x, image.height - 1 - screenY);
        return {p.r, p.g, p.b};
    }
    // Share of the pixels in a screen rectangle that pass `test`.
    float Share(engine::Rect r, const std::function<bool(Pixel)>& test) const {
        int hits = 0, all = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
                    continue;
                }
                ++all;
                hits += test(At(x, y)) ? 1 : 0;
            }
        }
        return all > 0 ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
    }
    std::size_t Colours() const {
        std::set<int> colours;
        for (int y = 0; y < image.height; y += 2) {
            for (int x = 0; x < image.width; x += 2) {
                const Pixel p = At(x, y);
                colours.insert((p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3));
            }
        }
        return colours.size();
    }
};

auto Near(engine::Color c, int tolerance) {
    const Pixel want{static_cast<int>(c.r * 255.0f + 0.5f), static_cast<int>(c.g * 255.0f + 0.5f),
                     static_cast<int>(c.b * 255.0f + 0.5f)};
    return [want, tolerance](Pixel p) {
        return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
               std::abs(p.b - want.b) <= tolerance;
    };
}

engine::Rect ScreenRect(const engine::Component& c) {
    return engine::ui::AsRect(c.transform())->ScreenRect();
}

engine::Rect Part(engine::Rect r, float x0, float y0, float x1, float y1) {
    return {r.x + r.width * x0, r.y + r.height * y0, r.width * (x1 - x0), r.height * (y1 - y0)};
}

class GamePicture : public ::testing::Test {
  protected:
    // Renders the scenes as they are now; false (with the reason in `skip_`) when GL is missing.
    bool Render(Picture& picture, const std::string& name) {
        std::string error;
        if (!platform::desktop::RenderFrame(g.world.Scenes(), kWidth, kHeight, picture.image, error)) {
            skip_ = error;
            return false;
        }
        // Kept next to the test binary for a person to look at.
        std::string written;
        platform::desktop::WritePng((std::filesystem::current_path() / ("game_" + name + ".png")).string(),
                                    picture.image, written);
        return true;
    }

    testing::GameWorld g{LoadGameConfig(DefaultAssetsDir()), 7, Portrait()};
    std::string skip_;
};

TEST_F(GamePicture, RunStartShowsTheSurfaceSkyAndRunUi) {
    g.world.Step(30);
    LevelInfoWindow& window = *g.Find<LevelInfoWindow>();
    Picture rest;
    if (!Render(rest, "start")) {
        GTEST_SKIP() << "no GL context: " << skip_;
    }
    ASSERT_EQ(rest.image.width, kWidth);
    ASSERT_EQ(rest.image.height, kHeight);
    EXPECT_GT(rest.Colours(), 300u) << "a picture, not a clear colour";

    // Sky between the depth bar and the cliff: blue over red.
    const engine::Rect sky{kWidth * 0.25f, kHeight * 0.8f, kWidth * 0.5f, kHeight * 0.08f};
    EXPECT_GT(rest.Share(sky, [](Pixel p) { return p.b > p.r + 40 && p.b > 150; }), 0.9f);

    // The drill button in its rectangle, in the kit's accent colour (its caption and icon take the rest).
    const engine::Rect button = ScreenRect(*window.ChangeDrillButton());
    EXPECT_GT(rest.Share(Part(button, 0.3f, 0.1f, 1.0f, 0.45f), Near(art::palette::kRigAccent, 30)), 0.45f);

    // The speed slider's knob sits at the bottom of its track while the speed is 0.
    const engine::Rect slider = ScreenRect(*window.SpeedSlider());
    const auto white = [](Pixel p) { return p.r > 235 && p.g > 235 && p.b > 235; };
    EXPECT_GT(rest.Share(Part(slider, 0.1f, 0.0f, 0.9f, 0.08f), white), 0.5f);
    EXPECT_LT(rest.Share(Part(slider, 0.1f, 0.9f, 0.9f, 1.0f), white), 0.05f);

    // The lever's knob leans to one side of its hub at rest and to the other at full speed.
    const engine::Rect hub = ScreenRect(*window.gameObject().transform().Find("LeverHub"));
    const engine::Rect around{0, hub.y + 40, button.x - 2, 90};
    auto knobX = [&](const Picture& p) {
        double sum = 0;
        int count = 0;
        const auto knob = Near(art::palette::kRigAccent, 30);
        for (int y = static_cast<int>(around.y); y < static_cast<int>(around.y + around.height); ++y) {
            for (int x = 0; x < static_cast<int>(around.width); ++x) {
                if (knob(p.At(x, y))) {
                    sum += x;
                    ++count;
                }
            }
        }
        return count > 30 ? sum / count : -1.0;
    };
    window.SpeedSlider()->SetValue(1.0f);
    g.world.Step(1);
    Picture full;
    ASSERT_TRUE(Render(full, "full_lever")) << skip_;
    const double restKnob = knobX(rest), fullKnob = knobX(full);
    ASSERT_GE(restKnob, 0.0) << "no lever knob at rest";
    ASSERT_GE(fullKnob, 0.0) << "no lever knob at full speed";
    EXPECT_LT(restKnob, hub.x - 20);
    EXPECT_GT(fullKnob, hub.x + 20);
}

TEST_F(GamePicture, MidRunShowsTheRigInTheBoreAndTheDepthBarHalfFull) {
    g.world.Step(2);
    LevelInfoWindow& window = *g.Find<LevelInfoWindow>();
    window.SpeedSlider()->SetValue(1.0f);
    const engine::ui::Slider* bar = window.DistanceSlider();
    ASSERT_TRUE(g.world.StepUntil([&] { return bar->NormalizedValue() >= 0.5f; }, 60 * 40));
    Picture mid;
    if (!Render(mid, "mid_run")) {
        GTEST_SKIP() << "no GL context: " << skip_;
    }
    // The rig's paint in the middle of the lower half, the camera right behind it.
    const engine::Rect middle{kWidth * 0.35f, kHeight * 0.2f, kWidth * 0.3f, kHeight * 0.25f};
    EXPECT_GT(mid.Share(middle, [](Pixel p) { return p.r > 170 && p.g > 110 && p.b < p.g / 2; }), 0.25f);
    // The bar is filled with the kit's gold on its left half and shows its dark track on the right.
    const engine::Rect track = ScreenRect(*bar);
    const auto gold = Near(art::palette::kRigPaint, 30);
    EXPECT_GT(mid.Share(Part(track, 0.1f, 0.3f, 0.4f, 0.7f), gold), 0.8f);
    EXPECT_LT(mid.Share(Part(track, 0.6f, 0.3f, 0.9f, 0.7f), gold), 0.05f);
}

TEST_F(GamePicture, WinWindowShowsItsCardAndButtonOnceFadedIn) {
    g.world.Step(2);
    g.Find<LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
    WinWindow& win = *g.Find<WinWindow>();
    ASSERT_TRUE(g.world.StepUntil(
        [&] { return win.gameObject().ActiveSelf() && win.WinButton()->IsInteractable(); }, 60 * 40));
    Picture shown;
    if (!Render(shown, "win")) {
        GTEST_SKIP() << "no GL context: " << skip_;
    }
    const engine::Rect button = ScreenRect(*win.WinButton());
    EXPECT_GT(
        shown.Share(Part(button, 0.05f, 0.1f, 0.95f, 0.4f), Near(engine::Color::FromBytes(86, 196, 84), 30)),
        0.5f);
    const engine::Rect card = ScreenRect(*win.gameObject().transform().Find("Card"));
    EXPECT_GT(
        shown.Share(Part(card, 0.05f, 0.22f, 0.3f, 0.3f), Near(engine::Color::FromBytes(255, 249, 236), 12)),
        0.9f);
    // The run window is gone: nothing of the drill button is left where it was.
    const engine::Rect drill = ScreenRect(*g.Find<LevelInfoWindow>()->ChangeDrillButton());
    EXPECT_LT(shown.Share(Part(drill, 0.3f, 0.1f, 1.0f, 0.45f), Near(art::palette::kRigAccent, 30)), 0.1f);

    // Half a second later the confetti has moved: the picture above the card differs.
    g.world.StepSeconds(0.5);
    Picture later;
    ASSERT_TRUE(Render(later, "win_later"));
    int changed = 0, all = 0;
    for (int y = static_cast<int>(card.y + card.height); y < kHeight; y += 2) {
        for (int x = 0; x < kWidth; x += 2) {
            const Pixel a = shown.At(x, y), b = later.At(x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60 ? 1 : 0;
            ++all;
        }
    }
    EXPECT_GT(changed, all / 100) << "of " << all << " pixels above the card";
}

// The counter the "hud" module puts in the "Game" scene, drawn through the game's sprite resolver.
TEST(HudPicture, TheCoinCounterShowsTheCoinIconAndTheBalance) {
    platform::headless::TestWorld world(Portrait());
    fw::app::AppRootOptions options;
    options.modules = {fw::settings::MakeModule(), fw::profile::MakeModule(), fw::levels::MakeModule(),
                       fw::analytics::MakeModule(false), fw::hud::MakeModule("Game")};
    options.assets = std::make_shared<engine::json::ConfigAssets>(DefaultAssetsDir());
    options.loadingBarDuration = 0.1f;
    fw::app::AppRoot root(world.Player(), options);
    ASSERT_EQ(root.Start(), std::nullopt);
    fw::hud::HudView* hud = nullptr;
    ASSERT_TRUE(world.StepUntil(
        [&] {
            engine::Scene* game = world.Scenes().GetSceneByName("Game");
            hud = game != nullptr ? game->FindFirstObjectOfType<fw::hud::HudView>(true) : nullptr;
            return hud != nullptr;
        },
        600));
    root.Context().Project().Resolve<fw::analytics::TrackedUserProfileModel>().TryUpdateWallet(
        "coins", 250, "level_passed");
    world.Step(2);

    Picture picture;
    std::string error;
    if (!platform::desktop::RenderFrame(
            world.Scenes(), kWidth, kHeight, picture.image, error, [](const std::string& name) {
                return platform::desktop::Sprite{art::ArtKit::Shared().FindTexture(name)};
            })) {
        GTEST_SKIP() << "no GL context: " << error;
    }
    std::string written;
    platform::desktop::WritePng((std::filesystem::current_path() / "game_hud.png").string(), picture.image,
                                written);
    fw::hud::ResourceWidgetView& widget = *hud->resourceWidgetView.Get();
    EXPECT_EQ(widget.label.Get()->GetText(), "250");
    // The coin's gold fills the middle of the icon; the pill is dark around the white count.
    const engine::Rect icon = ScreenRect(*widget.icon.Get());
    EXPECT_GT(picture.Share(Part(icon, 0.3f, 0.3f, 0.7f, 0.7f),
                            [](Pixel p) { return p.r > 180 && p.g > 100 && p.b < 90; }),
              0.6f);
    const engine::Rect count = ScreenRect(*widget.label.Get());
    const float white = picture.Share(count, [](Pixel p) { return p.r > 220 && p.g > 220 && p.b > 220; });
    EXPECT_GT(white, 0.03f) << "the count is drawn";
    EXPECT_LT(white, 0.5f) << "on the dark pill";
}

// The campaign with one short level, offline: the settings window over the main screen at the start, then
// the rate-us popup over it after the third won level.
TEST(CampaignPicture, SettingsAndTheRatingPromptOverTheMainScreen) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("drill_campaign_picture_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "assets");
    std::filesystem::copy(DefaultAssetsDir(), folder / "assets", std::filesystem::copy_options::recursive);
    std::ofstream(folder / "assets" / "campaign" / "CampaignLevels.json") << R"({
  "loadDebugLevel": false, "levelGenerationType": 1,
  "levels": [
    { "levelId": "short", "distance": 30.0, "stages": 1, "rewardData": { "ItemId": "coins", "Count": 5 } }
  ]
})";
    platform::headless::TestWorldOptions options = Portrait();
    options.dataDir = folder / "data";
    auto world = std::make_unique<platform::headless::TestWorld>(options);
    world->Backend().SetOnline(false);
    auto root = std::make_unique<fw::app::AppRoot>(
        world->Player(),
        MakeCampaignComposition(std::make_shared<engine::json::ConfigAssets>(folder / "assets"), {3}));
    ASSERT_EQ(root->Start(), std::nullopt);
    auto shown = [&]<class T>(T*) -> T* {
        engine::Scene* game = world->Scenes().GetSceneByName("Game");
        T* view = game != nullptr ? game->FindFirstObjectOfType<T>(true) : nullptr;
        return view != nullptr && view->gameObject().ActiveInHierarchy() ? view : nullptr;
    };
    auto render = [&](Picture& picture, const std::string& name, std::string& error) {
        if (!platform::desktop::RenderFrame(
                world->Scenes(), kWidth, kHeight, picture.image, error, [](const std::string& sprite) {
                    return platform::desktop::Sprite{art::ArtKit::Shared().FindTexture(sprite)};
                })) {
            return false;
        }
        std::string written;
        platform::desktop::WritePng((std::filesystem::current_path() / ("game_" + name + ".png")).string(),
                                    picture.image, written);
        return true;
    };
    auto click = [&](const engine::Component& c) {
        const engine::Rect r = ScreenRect(c);
        world->Click({r.x + r.width / 2, r.y + r.height / 2});
    };
    const auto cream = [](Pixel p) {
        return std::abs(p.r - 250) < 14 && std::abs(p.g - 244) < 14 && std::abs(p.b - 228) < 14;
    };

    fw::screens::MainScreenWindowView* main = nullptr;
    ASSERT_TRUE(world->StepUntil([&] { return (main = shown(main)) != nullptr; }, 600));
    world->Step(40);  // its show animation
    click(*main->settingsButton.Get());
    fw::screens::SettingsWindowView* settings = nullptr;
    ASSERT_TRUE(world->StepUntil([&] { return (settings = shown(settings)) != nullptr; }, 120));
    world->Step(2);
    Picture withSettings;
    std::string error;
    if (!render(withSettings, "campaign_settings", error)) {
        GTEST_SKIP() << "no GL context: " << error;
    }
    const engine::Rect card = ScreenRect(*settings->transform().Find("Card"));
    EXPECT_GT(withSettings.Share(Part(card, 0.05f, 0.3f, 0.95f, 0.7f), cream), 0.3f)
        << "the settings card on top";
    EXPECT_GT(withSettings.Share(Part(ScreenRect(*settings->soundToggle.Get()), 0.1f, 0.2f, 0.9f, 0.8f),
                                 [](Pixel p) { return p.g > 150 && p.r < 120 && p.b < 130; }),
              0.2f)
        << "the sound switch, on";
    const engine::Rect track = ScreenRect(*settings->soundToggle.Get());
    const engine::Rect knob = ScreenRect(*settings->soundToggle.Get()->checkMark.Get());
    EXPECT_GT(knob.x + knob.width / 2, track.x + track.width * 0.65f) << "its knob already at the on end";
    click(*settings->closeButton.Get());
    ASSERT_TRUE(world->StepUntil([&] { return shown(settings) == nullptr; }, 60));

    auto player = std::make_unique<Autoplayer>(world->Player(), 1000, 3);
    player->Attach();
    fw::rateus::RateUsPopupView* popup = nullptr;
    ASSERT_TRUE(world->StepUntil([&] { return (popup = shown(popup)) != nullptr; }, 20000));
    player.reset();
    world->Player().ScriptedInput().Clear();
    world->Step(1);
    Picture withPopup;
    ASSERT_TRUE(render(withPopup, "campaign_rateus", error)) << error;
    const engine::Rect popupCard = ScreenRect(*popup->transform().Find("Card"));
    EXPECT_GT(withPopup.Share(Part(popupCard, 0.05f, 0.85f, 0.95f, 0.97f), cream), 0.3f)
        << "the popup's card";
    for (const auto& star : popup->starsButton) {
        EXPECT_GT(withPopup.Share(Part(ScreenRect(*star.Get()), 0.2f, 0.2f, 0.8f, 0.8f),
                                  [](Pixel p) { return p.r > 190 && p.g > 180 && p.b > 160; }),
                  0.5f)
            << "an empty star";
    }
    EXPECT_NE(shown(main), nullptr) << "the main screen under it";
    root.reset();
    world.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace drill
