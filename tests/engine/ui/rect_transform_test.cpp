#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace engine::ui {
namespace {

using testing::UiWorld;

void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

class RectTransformTest : public UiWorld {};

TEST_F(RectTransformTest, RootCanvasCoversTheScreenAndScalesToItsReferenceResolution) {
    Canvas& canvas = MakeCanvas("Root");
    RectTransform& panel = MakeRect(canvas.transform(), "Panel", Rect(10, 20, 100, 50));
    events->System().Refresh();
    ExpectRect(canvas.GetRectTransform()->ScreenRect(), Rect(0, 0, 1080, 1920));
    ExpectRect(panel.ScreenRect(), Rect(10, 20, 100, 50));

    // Half the reference width: everything in canvas units shrinks to half on screen.
    canvas.SetReferenceResolution({2160, 3840}, 0.0f);
    events->System().Refresh();
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 0.5f);
    ExpectRect(canvas.GetRectTransform()->ScreenRect(), Rect(0, 0, 1080, 1920));
    ExpectRect(panel.ScreenRect(), Rect(5, 10, 50, 25));

    // A screen twice as wide as the reference and as tall, matched halfway: sqrt(2) in log space.
    canvas.SetReferenceResolution({1080, 1920}, 0.5f);
    EXPECT_NEAR(canvas.ScaleFactorFor({2160, 1920}), std::sqrt(2.0f), 1e-4f);
}

TEST_F(RectTransformTest, ChildrenKeepTheirAnchoredPositionsWhenTheParentResizes) {
    Canvas& canvas = MakeCanvas("Root");
    events->System().Refresh();
    RectTransform& panel = MakeRect(canvas.transform(), "Panel", Rect(100, 100, 400, 200));
    // Pinned to the panel's top-right corner, 10 px inside.
    GameObject& badgeObject = CreateUiObject("Badge", panel);
    auto& badge = static_cast<RectTransform&>(badgeObject.transform());
    badge.SetAnchors({1, 1}, {1, 1});
    badge.SetPivot({1, 1});
    badge.SetSizeDelta({20, 20});
    badge.SetAnchoredPosition({-10, -10});
    // Stretched over the panel with a 5 px margin.
    GameObject& fillObject = CreateUiObject("Fill", panel);
    auto& fill = static_cast<RectTransform&>(fillObject.transform());
    fill.SetAnchors({0, 0}, {1, 1});
    fill.SetSizeDelta({-10, -10});
    fill.SetAnchoredPosition({0, 0});

    ExpectRect(badge.ScreenRect(), Rect(470, 270, 20, 20));
    ExpectRect(fill.ScreenRect(), Rect(105, 105, 390, 190));

    panel.SetSizeDelta({600, 300});
    ExpectRect(badge.ScreenRect(), Rect(670, 370, 20, 20));
    ExpectRect(fill.ScreenRect(), Rect(105, 105, 590, 290));
    EXPECT_EQ(badge.AnchoredPosition(), Vector2(-10, -10));

    // Moving the pivot keeps the anchored position: the panel moves around the new pivot.
    panel.SetPivot({0.5f, 0.5f});
    ExpectRect(panel.ScreenRect(), Rect(-200, -50, 600, 300));
    ExpectRect(badge.ScreenRect(), Rect(370, 220, 20, 20));
}

TEST_F(RectTransformTest, TransformMovesAndAnchoredPositionAgree) {
    Canvas& canvas = MakeCanvas("Root");
    events->System().Refresh();
    RectTransform& panel = MakeRect(canvas.transform(), "Panel", Rect(100, 100, 400, 200));
    panel.SetPosition({300, 500, 0});  // world = screen pixels under the canvas
    EXPECT_EQ(panel.AnchoredPosition(), Vector2(300, 500));
    ExpectRect(panel.ScreenRect(), Rect(300, 500, 400, 200));

    // Rotated a quarter turn about Z and scaled: corners and point tests follow.
    panel.SetLocalRotation(Quaternion::Euler(0, 0, 90));
    panel.SetLocalScale({0.5f, 0.5f, 1});
    ExpectRect(panel.ScreenRect(), Rect(200, 500, 100, 200));
    EXPECT_TRUE(panel.ContainsScreenPoint({250, 650}));
    EXPECT_FALSE(panel.ContainsScreenPoint({350, 520}));  // inside the unrotated rectangle only
}

TEST_F(RectTransformTest, ComponentsOnPlainTransformsReportTheProblemAndStayOut) {
    GameObject& plain = scene->CreateGameObject("Plain");
    plain.AddComponent<Image>();
    EXPECT_TRUE(world.Log().Contains("Image on \"Plain\" needs a RectTransform", LogLevel::Error));
    plain.AddComponent<Canvas>();
    EXPECT_TRUE(world.Log().Contains("Canvas on \"Plain\" needs a RectTransform", LogLevel::Error));
    EXPECT_TRUE(events->System().Elements().empty());
}

}  // namespace
}  // namespace engine::ui
