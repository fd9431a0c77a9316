#include "game_world.h"

#include <drill/run_windows.h>

#include <engine/render/material.h>
#include <engine/ui/rect_transform.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace drill {
namespace {

using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

Vector2 Center(const engine::Component& c) {
    const engine::Rect r = engine::ui::AsRect(c.transform())->ScreenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

// The real game scene: the windows with their layout, the manager, the event system, the tweens.
struct WindowsTest : ::testing::Test {
    testing::GameWorld g;
    GameSceneWindowsManager& manager = *g.Find<GameSceneWindowsManager>();
};

TEST_F(WindowsTest, LeverAngleFollowsTheClampedRatio) {
    Lever& lever = *g.Find<LevelInfoWindow>()->Lever();
    lever.minAngle = -30.0f;
    lever.maxAngle = 50.0f;
    const struct {
        float ratio, angle;
    } cases[] = {{0.0f, -30.0f}, {1.0f, 50.0f}, {0.25f, -10.0f}, {1.5f, 50.0f}, {-1.0f, -30.0f}};
    for (const auto& c : cases) {
        lever.SetSpeed(c.ratio);
        EXPECT_LT(Quaternion::Angle(lever.transform().LocalRotation(),
                                    Quaternion::AngleAxis(c.angle, Vector3::Right())),
                  0.01f)
            << "ratio " << c.ratio;
    }
    lever.Reset();
    EXPECT_LT(
        Quaternion::Angle(lever.transform().LocalRotation(), Quaternion::AngleAxis(-30.0f, Vector3::Right())),
        0.01f);
}

TEST_F(WindowsTest, RunWindowListenersGoOnResetAndClose) {
    LevelInfoWindow& window = *g.Find<LevelInfoWindow>();
    g.world.Step(1);
    window.Reset();  // drop the run state's own listeners
    float speed = -1.0f;
    int clicks = 0;
    window.AddListeners([&](float v) { speed = v; }, [&] { ++clicks; });
    window.AddListeners(nullptr, [&] { clicks += 10; });  // listeners add up; an empty one is skipped

    g.world.Click(Center(*window.ChangeDrillButton()));
    EXPECT_EQ(clicks, 11);
    window.SpeedSlider()->SetValue(0.6f);
    EXPECT_FLOAT_EQ(speed, 0.6f);

    window.SetSliderValue(1.7f);
    EXPECT_FLOAT_EQ(window.DistanceSlider()->NormalizedValue(), 1.0f);
    window.Lever()->SetSpeed(1.0f);

    manager.Close<LevelInfoWindow>();
    EXPECT_FALSE(window.gameObject().ActiveSelf());
    EXPECT_FLOAT_EQ(window.DistanceSlider()->NormalizedValue(), 0.0f);
    EXPECT_FLOAT_EQ(window.SpeedSlider()->Value(), 0.6f) << "the speed control keeps its value";
    EXPECT_LT(Quaternion::Angle(window.Lever()->transform().LocalRotation(),
                                Quaternion::AngleAxis(window.Lever()->minAngle, Vector3::Right())),
              0.01f);
    window.SpeedSlider()->SetValue(0.9f);
    window.ChangeDrillButton()->Press();
    EXPECT_FLOAT_EQ(speed, 0.6f);
    EXPECT_EQ(clicks, 11);
}

TEST_F(WindowsTest, WinButtonTakesPressesOnlyAfterTheFadeIn) {
    WinWindow* window = manager.Show<WinWindow>();
    ASSERT_NE(window, nullptr);
    int presses = 0;
    window->SubscribeWinButton([&] { ++presses; });
    window->SubscribeWinButton(nullptr);
    const Vector2 button = Center(*window->WinButton());
    const auto* group = window->gameObject().GetComponent<engine::ui::CanvasGroup>();
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);

    g.world.Click(button);  // during the delay and the fade
    EXPECT_EQ(presses, 0);
    const float fade = g.config->windows.winFadeDelay + g.config->windows.winFadeTime;
    g.world.StepSeconds(fade);
    EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
    EXPECT_TRUE(window->WinButton()->IsInteractable());
    g.world.Click(button);
    EXPECT_EQ(presses, 1);

    // Closing: no listener, no input, and the window stays visible until it has faded out.
    manager.Close<WinWindow>();
    EXPECT_FALSE(window->WinButton()->IsInteractable());
    g.world.Step(2);
    EXPECT_TRUE(window->gameObject().ActiveSelf());
    EXPECT_LT(group->Alpha(), 1.0f);
    g.world.StepSeconds(g.config->windows.winFadeTime);
    EXPECT_FALSE(window->gameObject().ActiveSelf());
    EXPECT_EQ(window->WinButton()->OnClick().HandlerCount(), 0u);
}

TEST_F(WindowsTest, FallWindowWidgets) {
    FallWindow* window = manager.Show<FallWindow>();
    ASSERT_NE(window, nullptr);
    auto* text =
        window->gameObject().transform().Find("DistanceText")->gameObject().GetComponent<engine::ui::Text>();
    const struct {
        float distance;
        const char* shown;
    } cases[] = {{12.9f, "12m"},
                 {-0.5f, "0m"},
                 {99.99f, "99m"},
                 {-3.7f, "-3m"},
                 {std::numeric_limits<float>::quiet_NaN(), "0m"}};
    for (const auto& c : cases) {
        window->SetDistanceText(c.distance);
        EXPECT_EQ(text->GetText(), c.shown) << c.distance;
    }

    // The nitro button reports press and release on its own area.
    int downs = 0;
    int ups = 0;
    window->SubscribeNitroButton([&] { ++downs; }, [&] { ++ups; });
    const Vector2 nitro = Center(*window->gameObject().transform().Find("NitroButton"));
    g.world.MouseDown(nitro);
    g.world.Step(1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 0);
    g.world.MouseUp(nitro);
    g.world.Step(1);
    EXPECT_EQ(ups, 1);
    window->Reset();
    g.world.Click(nitro);
    EXPECT_EQ(downs, 1);

    // The gauge's fill takes the gradient's colour at its value (red empty, green full).
    window->SetSliderValue(0.25f);
    engine::GameObject& gauge = window->gameObject().transform().Find("NitroGauge")->gameObject();
    EXPECT_FLOAT_EQ(gauge.GetComponent<engine::ui::Slider>()->Value(), 0.25f);
    const engine::Color fill =
        gauge.transform().Find("Fill")->gameObject().GetComponent<engine::ui::Image>()->GetColor();
    EXPECT_NEAR(fill.r, 0.75f, 1e-4f);
    EXPECT_NEAR(fill.g, 0.25f, 1e-4f);

    window->SubscribeNitroButton([&] { ++downs; }, nullptr);
    manager.Close<FallWindow>();
    window->gameObject().SetActive(true);  // the closed window's button has no handlers left
    g.world.Click(nitro);
    EXPECT_EQ(downs, 1);
}

TEST_F(WindowsTest, UpgradeButtonsGreyOnlyThemselves) {
    RestWindow* window = manager.Show<RestWindow>();
    ASSERT_NE(window, nullptr);
    auto amounts = [](UpgradeButton& upgrade) {
        std::vector<float> out;
        for (auto* image : upgrade.gameObject().GetComponentsInChildren<engine::ui::Image>()) {
            out.push_back(image->GetMaterial() ? image->GetMaterial()->GetFloat("_GrayscaleAmount") : -1.0f);
        }
        return out;
    };
    window->Nitro()->SetActiveButton(false);
    EXPECT_EQ(amounts(*window->Nitro()), (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(amounts(*window->Speed()), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(amounts(*window->Income()), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_FALSE(window->Nitro()->IncreaceButton()->IsInteractable());
    window->Nitro()->SetActiveButton(true);
    EXPECT_EQ(amounts(*window->Nitro()), (std::vector<float>{0.0f, 0.0f}));

    window->Speed()->SetPriceText(1250);
    window->Speed()->SetUpgradeText(-3);
    auto label = [&](const char* name) {
        return window->Speed()
            ->gameObject()
            .transform()
            .Find(name)
            ->gameObject()
            .GetComponent<engine::ui::Text>()
            ->GetText();
    };
    EXPECT_EQ(label("Price"), "1250");
    EXPECT_EQ(label("Upgrade"), "-3");

    // Closing clears the back button's and every upgrade button's listeners.
    int calls = 0;
    window->SubscribeWinButton([&] { ++calls; });
    window->Income()->SubscribeButton([&] { ++calls; });
    g.world.Click(Center(*window->Income()));
    EXPECT_EQ(calls, 1);
    manager.Close<RestWindow>();
    window->Income()->IncreaceButton()->Press();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace drill
