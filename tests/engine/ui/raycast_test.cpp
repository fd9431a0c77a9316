/*
 * Checks which graphics lie under a point, in what order, and that the list behind the answer
 * stays up to date. Hit results run front to back, while the element list used for drawing runs
 * back to front. The first tests cover canvas order, filters, canvas groups and corners. The later
 * ones move or restack objects during a frame or between two queries, where an outdated cached
 * list would give wrong results.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui_fixture.h"

namespace engine::ui {
namespace {

using Names = std::vector<std::string>;

class RaycastTest : public testing::UiWorld {};

TEST_F(RaycastTest, HitsComeFrontToBackByCanvasOrderThenHierarchy) {
    Canvas& back = MakeCanvas("Back", 0);
    Canvas& front = MakeCanvas("Front", 5);
    Canvas& middle = MakeCanvas("Middle", 2);
    MakeImage(back.transform(), "BackPanel", Rect(0, 0, 500, 500));
    Image& backButton = MakeImage(back.transform(), "BackButton", Rect(100, 100, 100, 100));
    // Child rectangles are relative to the parent, so the label covers 100 to 150 on screen and
    // the point (120, 120) lies in all five images.
    MakeImage(backButton.transform(), "BackLabel", Rect(0, 0, 50, 50));
    MakeImage(front.transform(), "FrontPanel", Rect(50, 50, 200, 200));
    MakeImage(middle.transform(), "MiddlePanel", Rect(0, 0, 1080, 1920));

    EXPECT_EQ(HitNames({120, 120}),
              (Names{"FrontPanel", "MiddlePanel", "BackLabel", "BackButton", "BackPanel"}));
    // The front panel ends at 250 and the button at 200, so just the two large panels remain.
    EXPECT_EQ(HitNames({400, 400}), (Names{"MiddlePanel", "BackPanel"}));
    EXPECT_TRUE(HitNames({-5, 10}).empty());

    // Raising a canvas reorders at once; a nested canvas with its own order joins the sorting.
    back.SetSortingOrder(10);
    EXPECT_EQ(HitNames({120, 120}),
              (Names{"BackLabel", "BackButton", "BackPanel", "FrontPanel", "MiddlePanel"}));
    Canvas& popup = MakeCanvas("Popup", 1, &front.transform());
    // Stretches the nested canvas over its parent, so that the panel's local rectangle is also its
    // screen rectangle.
    popup.GetRectTransform()->SetAnchors({0, 0}, {1, 1});
    popup.GetRectTransform()->SetSizeDelta({0, 0});
    popup.GetRectTransform()->SetAnchoredPosition({0, 0});
    MakeImage(popup.transform(), "PopupPanel", Rect(110, 110, 20, 20));
    // Without override the nested canvas draws with Front's order, after Front's earlier children.
    EXPECT_EQ(HitNames({120, 120}),
              (Names{"BackLabel", "BackButton", "BackPanel", "PopupPanel", "FrontPanel", "MiddlePanel"}));
    popup.SetOverrideSorting(true);
    // Its own order of 1 now counts, which puts it behind the canvases with orders 10, 5 and 2.
    EXPECT_EQ(HitNames({120, 120}),
              (Names{"BackLabel", "BackButton", "BackPanel", "FrontPanel", "MiddlePanel", "PopupPanel"}));
}

TEST_F(RaycastTest, OnlyEnabledRaycastTargetsOnActiveUiObjectsAreHit) {
    Canvas& canvas = MakeCanvas("Root");
    Image& a = MakeImage(canvas.transform(), "A", Rect(0, 0, 100, 100));
    Image& b = MakeImage(canvas.transform(), "B", Rect(0, 0, 100, 100));
    Image& c = MakeImage(canvas.transform(), "C", Rect(0, 0, 100, 100));
    Image& d = MakeImage(canvas.transform(), "D", Rect(0, 0, 100, 100));
    Image& e = MakeImage(canvas.transform(), "E", Rect(0, 0, 100, 100));
    EXPECT_EQ(HitNames({50, 50}), (Names{"E", "D", "C", "B", "A"}));
    // Four different ways to drop out of hit testing, one for each of B to E, which leaves A.
    b.SetRaycastTarget(false);
    c.SetEnabled(false);
    d.gameObject().SetActive(false);
    e.gameObject().SetLayer("Default");
    EXPECT_EQ(HitNames({50, 50}), (Names{"A"}));
    events->System().SetHitLayer("");  // every layer
    // Widening the layers brings back E alone. The other three are out for reasons that have
    // nothing to do with layers.
    EXPECT_EQ(HitNames({50, 50}), (Names{"E", "A"}));
    canvas.SetEnabled(false);
    EXPECT_TRUE(HitNames({50, 50}).empty());
    (void)a;
}

TEST_F(RaycastTest, CanvasGroupsNestAndBlockRaycasts) {
    Canvas& canvas = MakeCanvas("Root");
    RectTransform& window = MakeRect(canvas.transform(), "Window", Rect(0, 0, 200, 200));
    CanvasGroup& outer = window.gameObject().AddComponent<CanvasGroup>();
    Image& panel = MakeImage(window, "Panel", Rect(0, 0, 200, 200));
    CanvasGroup& inner = panel.gameObject().AddComponent<CanvasGroup>();
    Image& icon = MakeImage(panel.transform(), "Icon", Rect(0, 0, 50, 50));
    // Created last but moved to the front of the sibling list, so it is drawn behind the window.
    MakeImage(canvas.transform(), "Behind", Rect(0, 0, 300, 300)).transform().SetAsFirstSibling();

    outer.SetAlpha(0.5f);
    inner.SetAlpha(0.5f);
    icon.SetColor(Color(1, 1, 1, 0.8f));
    // Alphas multiply down the hierarchy: 0.5 * 0.5 * 0.8 = 0.2. When the inner group ignores its
    // parents, the outer 0.5 drops out and 0.4 is left.
    EXPECT_FLOAT_EQ(icon.EffectiveColor().a, 0.2f);
    inner.SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(icon.EffectiveColor().a, 0.4f);
    inner.SetIgnoreParentGroups(false);

    EXPECT_EQ(HitNames({10, 10}), (Names{"Icon", "Panel", "Behind"}));
    // The outer setting reaches through the inner group, which still blocks by its own flag.
    outer.SetBlocksRaycasts(false);  // the whole window lets the pointer through
    EXPECT_EQ(HitNames({10, 10}), (Names{"Behind"}));
    outer.SetEnabled(false);  // a disabled group has no effect
    EXPECT_EQ(HitNames({10, 10}), (Names{"Icon", "Panel", "Behind"}));
    outer.SetEnabled(true);
    outer.SetBlocksRaycasts(true);
    inner.SetInteractable(false);  // not interactable still blocks hits
    EXPECT_EQ(HitNames({10, 10}), (Names{"Icon", "Panel", "Behind"}));
    // Group state passes down and not up: the icon is under the inner group, while the window is
    // above it.
    EXPECT_FALSE(EffectiveGroupState(icon.gameObject()).interactable);
    EXPECT_TRUE(EffectiveGroupState(window.gameObject()).interactable);
}

TEST_F(RaycastTest, DrawListIsBackToFrontWithScreenCornersAndDestroyedObjectsLeaveIt) {
    Canvas& canvas = MakeCanvas("Root");
    Image& a = MakeImage(canvas.transform(), "A", Rect(10, 20, 30, 40));
    Image& b = MakeImage(canvas.transform(), "B", Rect(0, 0, 5, 5));
    b.SetRaycastTarget(false);
    auto elements = events->System().Elements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0].graphic, &a);
    EXPECT_EQ(elements[1].graphic, &b);
    // Corner 0 is the bottom left and corner 2 the top right: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_TRUE(Vector3::Near(elements[0].corners[0], {10, 20, 0}));
    EXPECT_TRUE(Vector3::Near(elements[0].corners[2], {40, 60, 0}));
    // B is no raycast target but must stay in the list, since it is still drawn.
    EXPECT_FALSE(elements[1].raycastable);

    world.Scenes().Destroy(a.gameObject());
    world.Step();
    // The list is fetched again, because the earlier result refers to the destroyed graphic.
    EXPECT_EQ(events->System().Elements().size(), 1u);
    EXPECT_TRUE(HitNames({15, 25}).empty());
}

}  // namespace
}  // namespace engine::ui

namespace engine::ui {
namespace {

// Moves its object through the plain Transform API during Update, as gameplay code does.
class Slide : public Component {
  protected:
    // Each update moves the object 100 px to the right, without calling anything in the UI that
    // could mark the list as outdated.
    void Update() override { transform().SetPosition(transform().Position() + Vector3{100, 0, 0}); }
};

TEST_F(RaycastTest, DrawListAtRenderTimeSeesMovesMadeInThatFramesUpdate) {
    Canvas& canvas = MakeCanvas("Root");
    Image& image = MakeImage(canvas.transform(), "Moving", Rect(0, 0, 10, 10));
    world.Step();  // the frame's hit test cache is built in its input phase
    // Added after the first step, so the first move falls in the first frame that is recorded.
    image.gameObject().AddComponent<Slide>();
    std::vector<float> drawnX;
    // Reads the left edge during the render phase, after that frame's update. The hook is declared
    // after the vector it fills and so is destroyed before it.
    const engine::ScopedConnection hook = world.Player().AddFrameHook(
        FramePhase::Render, [&] { drawnX.push_back(events->System().Elements()[0].corners[0].x); });
    // A press and a release hit-test in the input phase of each frame, before Update moves the image.
    world.Touch(1, {900, 900}, TouchPhase::Began);
    world.Step();
    world.Touch(1, {900, 900}, TouchPhase::Ended);
    world.Step();
    // A list kept from the input phase would lag one move behind and give 0 and 100.
    EXPECT_EQ(drawnX, (std::vector<float>{100, 200}));
}

// The hit-test list is kept until something it was built from changes; a change made through the plain
// Transform API (on a rect or on a plain node inside a canvas) must reach the very next hit test, with
// no frame in between.
struct PlainChange {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // case uses just the objects it needs.
    void (*change)(Transform& above, Transform& holder, RectTransform& a, RectTransform& b);
    // Names are listed front to back; an empty list means the probe hits nothing.
    std::vector<std::string> hitAtB;  // what the probe at B's old centre hits afterwards
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. Failures then show the case name instead of raw bytes.
void PrintTo(const PlainChange& c, std::ostream* os) {
    *os << c.name;
}

// Combines the fixture with the parameter interface, so the tests have both the world and
// GetParam.
class RaycastChangeTest : public RaycastTest, public ::testing::WithParamInterface<PlainChange> {};

TEST_P(RaycastChangeTest, APlainTransformChangeReachesTheNextHitTest) {
    // Above (plain) -> Root canvas -> Holder (plain) -> A (0..20) and B (40..60), B drawn over A.
    Transform& above = scene->CreateGameObject("Above").transform();
    Canvas& canvas = MakeCanvas("Root", 0, &above);
    Transform& holder = scene->CreateGameObject("Holder", &canvas.transform()).transform();
    RectTransform& a = *MakeImage(holder, "A", Rect(0, 0, 20, 20)).GetRectTransform();
    RectTransform& b = *MakeImage(holder, "B", Rect(40, 40, 20, 20)).GetRectTransform();
    world.Step();
    Vector2 probe{};
    // The probe comes from B's drawn corners, so it is right wherever the plain parents place B on
    // screen.
    for (const UiElement& e : events->System().Elements()) {
        if (e.gameObject == &b.gameObject()) {
            probe = {(e.corners[0].x + e.corners[2].x) / 2, (e.corners[0].y + e.corners[2].y) / 2};
        }
    }
    // This query confirms the starting state and also leaves a list built before the change.
    // Stepping the world after the change would hide a stale list, so nothing runs in between.
    ASSERT_EQ(HitNames(probe), Names{"B"});
    GetParam().change(above, holder, a, b);
    EXPECT_EQ(HitNames(probe), GetParam().hitAtB);
}

using RT = RectTransform;
const PlainChange kPlainChanges[] = {
    {"MoveARectOntoTheOther",
     [](Transform&, Transform&, RT& a, RT&) {
         // Moves A from 0..20 to 40..60, exactly onto B. B is the later sibling and stays in
         // front.
         a.SetLocalPosition(a.LocalPosition() + Vector3{40, 40, 0});
     },
     {"B", "A"}},
    {"MoveTheRectAway",
     [](Transform&, Transform&, RT&, RT& b) {
         b.SetPosition({-500, -500, 0});
     },
     {}},
    {"MoveAPlainNodeInTheCanvas",
     [](Transform&, Transform& holder, RT&, RT&) {
         // The node has no rectangle of its own, yet moving it carries both images away from the
         // probe.
         holder.SetLocalPosition({-500, -500, 0});
     },
     {}},
    {"ScaleAPlainNodeInTheCanvas",
     [](Transform&, Transform& holder, RT&, RT&) {
         // At half scale B shrinks from 40..60 to 20..30 relative to the holder, so its old centre
         // at 50 is no longer covered.
         holder.SetLocalScale({0.5f, 0.5f, 1});
     },
     {}},
    {"RestackUnderThePlainNode",
     [](Transform&, Transform&, RT& a, RT&) {
         a.SetLocalPosition(a.LocalPosition() + Vector3{40, 40, 0});
         // Same move as in the first case, but A becomes the last sibling and is now hit before B.
         a.SetAsLastSibling();
     },
     {"A", "B"}},
    {"ReparentOutOfTheCanvas",
     [](Transform& above, Transform&, RT&, RT& b) { b.SetParent(&above, true); },
     {}},
    {"LayerOffTheHitLayer",
     [](Transform&, Transform&, RT&, RT& b) { b.gameObject().SetLayer("Default"); },
     {}},
};

// The suffix is taken from the name field, so each name must be unique and made of letters and
// digits to be a valid test name.
INSTANTIATE_TEST_SUITE_P(Changes, RaycastChangeTest, ::testing::ValuesIn(kPlainChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::ui
