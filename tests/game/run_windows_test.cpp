#include "game_world.h"

#include <drill/drill_model.h>
#include <drill/run_windows.h>

#include <engine/render/material.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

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
    EXPECT_FLOAT_EQ(window.SpeedSlider()->Value(), 0.0f) << "the speed control rests with the rig";
    EXPECT_LT(Quaternion::Angle(window.Lever()->transform().LocalRotation(),
                                Quaternion::AngleAxis(window.Lever()->minAngle, Vector3::Right())),
              0.01f);
    window.SpeedSlider()->SetValue(0.9f);
    window.ChangeDrillButton()->Press();
    EXPECT_FLOAT_EQ(speed, 0.6f);
    EXPECT_EQ(clicks, 11);
}

// The stick's direction on screen, degrees clockwise from straight up.
float ScreenTilt(const engine::Transform& stick) {
    const Vector3 up = stick.Up();
    return std::atan2(up.x, up.y) * 57.29578f;
}

// Real drags through the event system: the lever tilts toward the finger, the slider follows it and
// the model gets the same value; the slider still drives both.
TEST_F(WindowsTest, DraggingTheLeverSetsTheSpeedTheSliderShows) {
    g.world.Step(2);  // the run state has wired the window
    LevelInfoWindow& window = *g.Find<LevelInfoWindow>();
    const Mover& model = dynamic_cast<const Mover&>(*g.Scene().Resolve<ICoreGameplay>().GetMover());
    engine::ui::Slider& slider = *window.SpeedSlider();
    const engine::Transform& stick = *window.Lever()->transform().GetChild(0);
    LeverHandle& handle = *g.Find<LeverHandle>();
    const Vector3 hub = handle.transform().Parent()->Position();
    const float atMin = ScreenTilt(stick);
    window.Lever()->SetSpeed(1.0f);
    const float atMax = ScreenTilt(stick);
    window.Lever()->Reset();
    ASSERT_GT(std::fabs(atMax - atMin), 30.0f) << "the lever sweeps on screen";

    auto drag = [&](float tilt) {
        const float rad = tilt / 57.29578f;
        const Vector2 grab = Center(handle);
        const Vector2 to{hub.x + 90.0f * std::sin(rad), hub.y + 90.0f * std::cos(rad)};
        auto& backend = g.world.Backend();
        backend.QueueTouch(0, grab, engine::TouchPhase::Began);
        backend.QueueNextFrame();
        backend.QueueTouch(0, (grab + to) * 0.5f, engine::TouchPhase::Moved);
        backend.QueueNextFrame();
        backend.QueueTouch(0, to, engine::TouchPhase::Moved);
        backend.QueueNextFrame();
        backend.QueueTouch(0, to, engine::TouchPhase::Ended);
        g.world.Step(5);
    };
    const float lo = std::min(atMin, atMax), hi = std::max(atMin, atMax);
    const struct {
        float tilt, ratio;  // where the finger goes, and the speed ratio it should set
    } cases[] = {{atMin + 0.25f * (atMax - atMin), 0.25f},
                 {0.5f * (atMin + atMax), 0.5f},
                 {atMax, 1.0f},
                 {atMin - 40.0f * (atMax > atMin ? 1.0f : -1.0f), 0.0f},  // past the end: clamped
                 {atMax + 40.0f * (atMax > atMin ? 1.0f : -1.0f), 1.0f}};
    for (const auto& c : cases) {
        drag(c.tilt);
        EXPECT_NEAR(slider.NormalizedValue(), c.ratio, 0.02f) << "finger at " << c.tilt;
        EXPECT_FLOAT_EQ(model.Speed(), slider.Value());
        EXPECT_NEAR(ScreenTilt(stick), std::clamp(c.tilt, lo, hi), 1.0f) << "the stick points at the finger";
    }

    // The slider is still a control of its own, and the lever follows it.
    slider.SetValue(0.5f);
    EXPECT_FLOAT_EQ(model.Speed(), 0.5f);
    EXPECT_NEAR(ScreenTilt(stick), 0.5f * (atMin + atMax), 1.0f);
}

bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The run window's pieces do not collide: the speed track, its knob at both ends and its label sit in
// the speed column's panel, the console stays beside it, the depth readout sits on the depth panel next
// to the bar, and the panel stays clear of the window's debug line along the top edge.
TEST_F(WindowsTest, RunWindowControlsSitInsideTheirPanels) {
    g.world.Step(2);
    LevelInfoWindow& window = *g.Find<LevelInfoWindow>();
    engine::Transform& root = window.transform();
    auto rect = [&](std::string_view path) {
        engine::Transform* t = root.Find(path);
        EXPECT_NE(t, nullptr) << path;
        return t != nullptr ? engine::ui::AsRect(*t)->ScreenRect() : engine::Rect{};
    };
    engine::ui::Slider& speed = *window.SpeedSlider();
    const engine::Rect panel = rect("SpeedPanel");
    const engine::Rect label = rect("SpeedPanel/SpeedLabel");
    EXPECT_TRUE(Inside(engine::ui::AsRect(speed.transform())->ScreenRect(), panel));
    EXPECT_TRUE(Inside(label, panel));
    for (const float value : {speed.MinValue(), speed.MaxValue()}) {
        speed.SetValueWithoutNotify(value);
        const engine::Rect knob = speed.HandleRect()->ScreenRect();
        EXPECT_TRUE(Inside(knob, panel)) << "knob at " << value;
        EXPECT_FALSE(Overlap(knob, label)) << "knob at " << value;
    }
    EXPECT_FALSE(Overlap(rect("Console"), panel));
    EXPECT_TRUE(
        Inside(engine::ui::AsRect(window.ChangeDrillButton()->transform())->ScreenRect(), rect("Console")));

    const engine::Rect depth = rect("DepthPanel");
    const engine::Rect readout = rect("DepthPanel/DepthMetres");
    EXPECT_TRUE(Inside(readout, depth));
    EXPECT_FALSE(Overlap(readout, engine::ui::AsRect(window.DistanceSlider()->transform())->ScreenRect()));
    // The debug line is a band 1.5 x max(12, height / 64) pixels tall along the top of the frame.
    const float screenHeight = engine::ui::UiSystem::Of(g.world.Player().Scenes())->ScreenSize().y;
    EXPECT_LT(depth.y + depth.height, screenHeight - 1.5f * std::max(12.0f, screenHeight / 64.0f));
}

// The readout shows whole metres covered, stops at the run's depth and starts again at 0.
TEST_F(WindowsTest, DepthReadoutCountsWholeMetres) {
    g.world.Step(2);
    LevelInfoWindow& window = *g.Find<LevelInfoWindow>();
    const auto& readout =
        *window.transform().Find("DepthPanel/DepthMetres")->gameObject().GetComponent<engine::ui::Text>();
    EXPECT_EQ(readout.GetText(), "0 m");
    window.SpeedSlider()->SetValue(1.0f);
    g.world.StepSeconds(2.0);
    const float covered =
        dynamic_cast<const Mover&>(*g.Scene().Resolve<ICoreGameplay>().GetMover()).CurrentDistance();
    const int shown = std::stoi(readout.GetText());
    EXPECT_GT(shown, 10);
    EXPECT_NEAR(static_cast<float>(shown), covered, 1.0f) << readout.GetText();
    EXPECT_EQ(readout.GetText(), std::to_string(shown) + " m");
    const struct {
        float metres;
        const char* shown;
    } cases[] = {
        {12.9f, "12 m"}, {-3.0f, "0 m"}, {std::numeric_limits<float>::quiet_NaN(), "0 m"}, {300.0f, "300 m"}};
    for (const auto& c : cases) {
        window.SetDepth(c.metres);
        EXPECT_EQ(readout.GetText(), c.shown) << c.metres;
    }
    WinWindow& win = *g.Find<WinWindow>();
    ASSERT_TRUE(g.world.StepUntil([&] { return win.WinButton()->IsInteractable(); }, 60 * 60));
    EXPECT_EQ(readout.GetText(), "0 m") << "reset with the window";
}

// Each press of the drill button fits the next head, and the button names it and lights its pip,
// wrapping round after the last head.
TEST_F(WindowsTest, DrillButtonShowsTheFittedHead) {
    g.world.Step(2);
    LevelInfoWindow& window = *g.Find<LevelInfoWindow>();
    const DrillRotator& rotator = *g.Find<DrillRotator>();
    ASSERT_EQ(rotator.DrillCount(), 3u);
    engine::Transform& button = window.ChangeDrillButton()->transform();
    const auto& caption = *button.Find("Label")->gameObject().GetComponent<engine::ui::Text>();
    for (int press = 0; press <= 4; ++press) {
        const std::size_t fitted = static_cast<std::size_t>(rotator.Counter()) % rotator.DrillCount();
        EXPECT_EQ(caption.GetText(), "DRILL " + std::to_string(fitted + 1))
            << "after " << press << " presses";
        for (std::size_t pip = 0; pip < rotator.DrillCount(); ++pip) {
            const auto& image =
                *button.Find("HeadPip" + std::to_string(pip))->gameObject().GetComponent<engine::ui::Image>();
            EXPECT_EQ(image.GetColor().a == 1.0f, pip == fitted) << "pip " << pip << " after " << press;
        }
        g.world.Click(Center(*window.ChangeDrillButton()));
        g.world.Step(1);
    }
    EXPECT_EQ(rotator.Counter(), 5);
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

// While the win window shows, every piece of confetti moves and turns, and none leaves the screen for
// good: over a long shower each stays within the window's area plus a small margin.
TEST_F(WindowsTest, ConfettiShowersWhileTheWinWindowShows) {
    WinWindow* window = manager.Show<WinWindow>();
    ASSERT_NE(window, nullptr);
    Confetti& confetti = *window->gameObject().GetComponentInChildren<Confetti>();
    ASSERT_GT(confetti.PieceCount(), 10u);
    const engine::Rect screen = engine::ui::AsRect(confetti.transform())->ScreenRect();
    auto pieces = [&] {
        std::vector<std::pair<Vector2, float>> out;
        for (std::size_t i = 0; i < confetti.transform().ChildCount(); ++i) {
            const engine::Transform& piece = *confetti.transform().GetChild(i);
            out.emplace_back(Center(*piece.gameObject().GetComponent<engine::ui::Image>()),
                             piece.LocalEulerAngles().z);
        }
        return out;
    };
    g.world.Step(1);
    const auto before = pieces();
    g.world.StepSeconds(0.5);
    const auto after = pieces();
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_GT((after[i].first - before[i].first).Magnitude(), 20.0f) << "piece " << i << " falls";
        EXPECT_GT(std::fabs(after[i].second - before[i].second), 0.5f) << "piece " << i << " turns";
    }
    for (int second = 0; second < 20; ++second) {
        g.world.StepSeconds(1.0);
        for (const auto& [at, angle] : pieces()) {
            EXPECT_GT(at.y, screen.y - 0.1f * screen.height);
            EXPECT_LT(at.y, screen.y + 1.1f * screen.height);
        }
    }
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
