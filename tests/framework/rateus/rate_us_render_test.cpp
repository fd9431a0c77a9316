// The rate-us popup drawn off-screen: the card with its title and question, five stars of which the chosen
// ones are gold and the rest grey, the green RATE and the grey LATER buttons. Skips only when no GL context
// can be made.
#include <fw/rateus/rate_us.h>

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

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Pixel {
    int r, g, b;
};

platform::headless::TestWorldOptions Options() {
    platform::headless::TestWorldOptions options;
    options.screen = {kWidth, kHeight, 160.0f, {0, 0, kWidth, kHeight}};
    return options;
}

class RateUsPicture : public ::testing::Test {
  protected:
    RateUsPicture() {
        world.RegisterScene("Ui", [this](engine::Scene& scene) {
            engine::GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
            root.AddComponent<engine::ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.5f);
            popup = &fw::rateus::BuildRateUsPopup(scene, &root.transform());
        });
        world.LoadScene("Ui");
        world.Step(1);
    }
    bool Render(const std::string& name) {
        world.Step(1);
        std::string error;
        if (!platform::desktop::RenderFrame(world.Scenes(), kWidth, kHeight, image, error)) {
            skip = error;
            return false;
        }
        std::string written;
        platform::desktop::WritePng((std::filesystem::current_path() / ("rateus_" + name + ".png")).string(),
                                    image, written);
        return true;
    }
    Pixel At(int x, int screenY) const {
        const auto p = image.At(x, image.height - 1 - screenY);
        return {p.r, p.g, p.b};
    }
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

    platform::headless::TestWorld world{Options()};
    fw::rateus::RateUsPopupView* popup = nullptr;
    platform::desktop::Image image;
    std::string skip;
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
