#pragma once
// UiPicture: the fixture of the off-screen window pictures. A headless world with one "Ui" scene whose
// canvas stands at the game's reference resolution; the test builds its windows on it, renders a frame
// into `image` (also written as <prefix><name>.png in the working folder, to look at) and reads the
// picture back by pixel or by the share of a component's rectangle that passes a test.
//
// Header only, for render-test programs: they link platform_desktop and platform_headless. Render
// returns false (with the reason in `skip`) only when no GL context can be made.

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
#include <optional>
#include <string>
#include <utility>

namespace test_support {

struct Pixel {
    int r, g, b;
};

using PixelTest = std::function<bool(Pixel)>;

// Within `tolerance` of the colour on each channel.
inline PixelTest Near(int r, int g, int b, int tolerance = 30) {
    return [=](Pixel p) {
        return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
               std::abs(p.b - b) <= tolerance;
    };
}

class UiPicture : public ::testing::Test {
  protected:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 960;

    // How much of a rectangle's edges Share leaves out, as fractions of its width and height: its
    // rounded corners and the anti-aliased rim are not what a test looks at.
    struct Insets {
        float x = 0.05f;
        float y = 0.2f;
    };

    explicit UiPicture(std::string pngPrefix,
                       double frameDelta = platform::headless::TestWorldOptions{}.frameDelta)
        : world(Options(frameDelta)), prefix_(std::move(pngPrefix)) {}

    // Registers and loads the "Ui" scene: a canvas object "Canvas" that `build` fills; one frame runs.
    void Load(std::function<void(engine::Scene&, engine::GameObject& canvas)> build) {
        world.RegisterScene("Ui", [build = std::move(build)](engine::Scene& scene) {
            engine::GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
            root.AddComponent<engine::ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.5f);
            build(scene, root);
        });
        world.LoadScene("Ui");
        world.Step(1);
    }

    // Runs a frame and draws it.
    bool Render(const std::string& name) {
        world.Step(1);
        std::string error;
        if (!platform::desktop::RenderFrame(world.Scenes(), kWidth, kHeight, image, error)) {
            skip = error;
            return false;
        }
        std::string written;
        platform::desktop::WritePng((std::filesystem::current_path() / (prefix_ + name + ".png")).string(),
                                    image, written);
        return true;
    }

    // The pixel at screen coordinates (y grows down; the image's rows go up).
    Pixel At(int x, int screenY) const {
        const auto p = image.At(x, image.height - 1 - screenY);
        return {p.r, p.g, p.b};
    }

    // Share of the pixels of a component's screen rectangle (its middle part, by `insets`, or with
    // another top and bottom inset) that pass `test`.
    float Share(const engine::Component& c, const PixelTest& test, std::optional<float> insetY = {}) const {
        const float ix = insets.x;
        const float iy = insetY.value_or(insets.y);
        const engine::Rect r = engine::ui::AsRect(c.transform())->ScreenRect();
        int hits = 0, all = 0;
        for (int y = static_cast<int>(r.y + r.height * iy); y < static_cast<int>(r.y + r.height * (1 - iy));
             ++y) {
            for (int x = static_cast<int>(r.x + r.width * ix); x < static_cast<int>(r.x + r.width * (1 - ix));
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

    platform::headless::TestWorld world;
    platform::desktop::Image image;
    std::string skip;
    Insets insets;

  private:
    static platform::headless::TestWorldOptions Options(double frameDelta) {
        platform::headless::TestWorldOptions options;
        options.screen = {kWidth, kHeight, 160.0f, {0, 0, kWidth, kHeight}};
        options.frameDelta = frameDelta;
        return options;
    }

    std::string prefix_;
};

}  // namespace test_support
