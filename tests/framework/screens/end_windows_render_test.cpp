// The end windows drawn off-screen: the victory card with its reward, multiplier and the offer the ads
// allow, and the restart card with continue or restart. Skips only when no GL context can be made.
#include <fw/screens/end_windows.h>

#include <engine/core/scene.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/desktop/screenshot.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using namespace fw::screens;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Pixel {
    int r, g, b;
};

class EndWindowsPicture : public ::testing::Test {
  protected:
    EndWindowsPicture() : world(Options()) {
        world.RegisterScene("Ui", [this](engine::Scene& scene) {
            engine::GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
            root.AddComponent<engine::ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.5f);
            victory = &BuildVictoryWindow(root.transform());
            restart = &BuildRestartWindow(root.transform());
        });
        world.LoadScene("Ui");
        world.Step(1);
    }
    static platform::headless::TestWorldOptions Options() {
        platform::headless::TestWorldOptions options;
        options.screen = {kWidth, kHeight, 160.0f, {0, 0, kWidth, kHeight}};
        return options;
    }
    bool Render(const std::string& name) {
        world.Step(1);
        std::string error;
        if (!platform::desktop::RenderFrame(world.Scenes(), kWidth, kHeight, image, error)) {
            skip = error;
            return false;
        }
        std::string written;
        platform::desktop::WritePng((std::filesystem::current_path() / ("screens_" + name + ".png")).string(),
                                    image, written);
        return true;
    }
    Pixel At(int x, int screenY) const {
        const auto p = image.At(x, image.height - 1 - screenY);
        return {p.r, p.g, p.b};
    }
    // Share of the pixels of a component's screen rectangle (its middle part) that pass `test`.
    float Share(const engine::Component& c, const std::function<bool(Pixel)>& test) const {
        const engine::Rect r = engine::ui::AsRect(c.transform())->ScreenRect();
        int hits = 0, all = 0;
        for (int y = static_cast<int>(r.y + r.height * 0.2f); y < static_cast<int>(r.y + r.height * 0.8f);
             ++y) {
            for (int x = static_cast<int>(r.x + r.width * 0.05f); x < static_cast<int>(r.x + r.width * 0.95f);
                 ++x) {
                if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
                    continue;
                }
                ++all;
                hits += test(At(x, y)) ? 1 : 0;
            }
        }
        return all > 0 ? static_cast<float>(hits) / static_cast<float>(all) : 0.0f;
    }
    static std::function<bool(Pixel)> Near(int r, int g, int b, int tolerance = 30) {
        return [=](Pixel p) {
            return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
                   std::abs(p.b - b) <= tolerance;
        };
    }

    platform::headless::TestWorld world;
    VictoryWindowView* victory = nullptr;
    RestartWindowView* restart = nullptr;
    platform::desktop::Image image;
    std::string skip;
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
