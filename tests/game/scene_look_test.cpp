// The game scene's staging, headless: the camera's path from the open air into the bore never passes
// through rock, it ends in the chase view with the bore's fog, and every drill head turns parts that
// carry a mesh.
#include "game_world.h"

#include <drill/drill_model.h>
#include <drill/run_camera.h>
#include <drill/run_windows.h>
#include <drill/scenery.h>

#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/mesh.h>
#include <engine/render/render_world.h>
#include <engine/render/renderer.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/selectable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace drill {
namespace {

using engine::Vector3;
using L = SceneLayout;

// Compares red, green and blue, each to within 1e-4; alpha is ignored, so two colours that differ
// just in opacity count as near.
bool Near(engine::Color a, engine::Color b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f;
}

// Nothing is stepped here: the test asks PositionFor where the camera would be for a rig moved
// `travel` units along -z from its start, so the path is checked apart from speed and timing.
TEST(SceneLook, CameraGoesFromTheOpenAirThroughTheMouthIntoTheBoreWithoutTouchingRock) {
    testing::GameWorld g;
    RunCamera& camera = *g.Find<RunCamera>();
    const Vector3 start = g.config->rig.startPosition;
    const float portal = L::PortalZ(g.config->layout.firstSegmentZ);
    bool wasOutside = false, wentIn = false;
    // Samples every quarter unit and goes 20 units past the blend distance, so the settled chase
    // view inside the bore is checked as well as the move into it.
    for (float travel = 0.0f; travel <= camera.blendDistance + 20.0f; travel += 0.25f) {
        const Vector3 eye = camera.PositionFor(start - Vector3{0, 0, travel}, travel);
        // The bore runs along z, so the distance from its axis needs just x and the height above
        // or below the axis.
        const float fromAxis = std::hypot(eye.x, eye.y - L::kShaftAxisY);
        // Travel runs toward smaller z, so a larger z than the portal's is still outside. The half
        // unit of margin makes positions right in front of the cliff face pass the stricter
        // opening checks below.
        if (eye.z > portal + 0.5f) {
            wasOutside = true;
            EXPECT_GT(eye.y, L::kTrackY + 1.0f) << "below the ground at travel " << travel;
            continue;
        }
        wentIn = true;
        // Through the cliff face the camera must pass the square opening; beyond it, stay in the bore.
        if (eye.z > portal - 1.0f) {
            // Between 0.5 in front of the portal and 1.0 behind it, the eye keeps half a unit from
            // the opening's sides and top. The round bore check after this block applies here too
            // and bounds the eye from below.
            EXPECT_LT(std::fabs(eye.x), L::kPortalHalf - 0.5f) << "in the cliff at travel " << travel;
            EXPECT_LT(eye.y, L::kShaftAxisY + L::kPortalHalf - 0.5f) << "in the cliff at travel " << travel;
        }
        EXPECT_LT(fromAxis, L::kShaftRadius - 0.5f) << "in the bore's wall at travel " << travel;
    }
    // The two flags show that both branches ran; without them a path lying wholly inside or wholly
    // outside would skip half of the checks and still pass.
    EXPECT_TRUE(wasOutside) << "the run should open on the surface";
    EXPECT_TRUE(wentIn);
}

TEST(SceneLook, CameraSettlesBehindTheRigWithTheBoresFog) {
    testing::GameWorld g;
    g.world.Step(2);
    RunCamera& camera = *g.Find<RunCamera>();
    engine::Transform& mover = *g.Find<DrillContainer>()->MoverTransform();
    const engine::RenderSettings& fog = engine::RenderWorld::Of(g.world.Scenes()).Settings();
    // The speed has not been raised yet, so the blend must still be at its open-air end.
    EXPECT_FLOAT_EQ(camera.Blend(), 0.0f);
    EXPECT_TRUE(Near(fog.fogColor, camera.airFog)) << "open air at the start";

    g.Find<LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
    // Five units beyond the blend distance, so the blend has had room to reach exactly 1 before it
    // is compared.
    const float far = camera.blendDistance + 5.0f;
    ASSERT_TRUE(
        g.world.StepUntil([&] { return g.config->rig.startPosition.z - mover.Position().z > far; }, 60 * 30));
    EXPECT_FLOAT_EQ(camera.Blend(), 1.0f);
    // At full blend the camera must sit at the rig's position plus the tunnel offset to within
    // 0.001, which leaves no room for a follow that lags behind a moving rig.
    EXPECT_TRUE(Vector3::Near(camera.transform().Position(), mover.Position() + camera.tunnel.offset, 1e-3f));
    // Looking at the rig: the rig lies ahead of the camera.
    const Vector3 toRig = mover.Position() - camera.transform().Position();
    // For unit vectors a dot product above 0.8 means the rig is less than about 37 degrees off the
    // camera's forward axis.
    EXPECT_GT(Vector3::Dot(camera.transform().Forward(), toRig.Normalized()), 0.8f);
    EXPECT_TRUE(Near(fog.fogColor, camera.boreFog));
    EXPECT_NEAR(fog.fogEndDistance, camera.boreFogEnd, 1e-3f);
}

// While the rig waits on the surface, the traffic on the road is in the portrait window's picture for
// most of the time (it used to show in a few frames of twenty, half off the edge).
TEST(SceneLook, TrafficIsInTheSurfaceViewMostOfTheTime) {
    platform::headless::TestWorldOptions portrait;
    portrait.screen = {540, 960, 160.0f, {0, 0, 540, 960}};
    testing::GameWorld g(LoadGameConfig(DefaultAssetsDir()), 7, portrait);
    const engine::Camera& camera = *g.Find<engine::Camera>();
    std::vector<Car*> cars;
    int shown = 0;
    const int frames = 60 * 30;
    for (int frame = 0; frame < frames; ++frame) {
        g.world.Step(1);
        // The cars are looked up again after each step, so no pointer from an earlier frame is
        // relied on.
        g.scene->FindObjectsOfType<Car>(cars);
        const bool any = std::any_of(cars.begin(), cars.end(), [&](const Car* car) {
            // The depth test comes first in importance: a point behind the camera can still
            // project to x and y between 0 and 1. The 5% border keeps a car whose centre is at the
            // picture's very edge from counting as shown.
            const Vector3 v = camera.WorldToViewportPoint(car->transform().Position());
            return v.z > 0.0f && v.x > 0.05f && v.x < 0.95f && v.y > 0.05f && v.y < 0.95f;
        });
        // Counts frames, not cars: two cars in view at once add 1. The check below therefore needs
        // more than 900 of the 1800 frames.
        shown += any ? 1 : 0;
    }
    EXPECT_GT(shown, frames / 2) << "frames with a car in view, of " << frames;
    // The rig stays the subject: well inside the picture.
    const Vector3 rig = camera.WorldToViewportPoint(g.Find<DrillContainer>()->MoverTransform()->Position());
    EXPECT_GT(rig.x, 0.3f);
    EXPECT_LT(rig.x, 0.7f);
}

// Mid-run in the portrait window the whole rig is in the picture between the depth panel and the
// console and beside the speed column: none of it hides behind the run window's panels.
TEST(SceneLook, MidRunTheRigIsWholeBetweenThePanels) {
    platform::headless::TestWorldOptions portrait;
    portrait.screen = {540, 960, 160.0f, {0, 0, 540, 960}};
    testing::GameWorld g(LoadGameConfig(DefaultAssetsDir()), 7, portrait);
    g.world.Step(2);
    // SetValue notifies the run's listeners, so moving the slider sets the rig going just as a
    // player would.
    g.Find<LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
    g.world.StepSeconds(12.0);
    const engine::Camera& camera = *g.Find<engine::Camera>();
    engine::Transform& mover = *g.Find<DrillContainer>()->MoverTransform();
    const engine::Transform& window = g.Find<LevelInfoWindow>()->transform();
    // Turns a panel's top or bottom edge into a fraction of the window's height, the scale
    // WorldToViewportPoint uses, so panels and rig can be compared. With a root at y 0 and 960
    // tall, a panel at y 96 with height 96 gives 0.2 for its top and 0.1 for its bottom.
    auto viewportY = [&](const char* panel, bool top) {
        const engine::Rect r = engine::ui::AsRect(*window.Find(panel))->ScreenRect();
        // In the window's own space: its root spans the screen.
        const engine::Rect screen = engine::ui::AsRect(window)->ScreenRect();
        return ((top ? r.y + r.height : r.y) - screen.y) / screen.height;
    };
    // The free band runs from the console's upper edge to the depth panel's lower edge.
    const float floor = viewportY("Console", true), ceiling = viewportY("DepthPanel", false);
    std::vector<engine::MeshRenderer*> parts;
    mover.gameObject().GetComponentsInChildren<engine::MeshRenderer>(parts);
    const engine::Rect screen = engine::ui::AsRect(window)->ScreenRect();
    const engine::Rect speedPanel = engine::ui::AsRect(*window.Find("SpeedPanel"))->ScreenRect();
    const float speedLeft = (speedPanel.x - screen.x) / screen.width;
    // The limits start reversed, the low ones at 1 and the high ones at 0, so that corners inside
    // the picture pull them in from both sides.
    float low = 1.0f, high = 0.0f, left = 1.0f, right = 0.0f;
    for (const engine::MeshRenderer* part : parts) {
        if (part->gameObject().Name() == "EarthCylinder" || !part->gameObject().ActiveInHierarchy()) {
            continue;  // the face being cut fills the bore ahead; it is not the rig
        }
        const engine::Bounds b = part->WorldBounds();
        // The three bits of `corner` pick max or min for x, y and z: corner 5 is binary 101, so
        // max x, min y, max z. Projecting the whole box is stricter than projecting the mesh,
        // since the box encloses it.
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 p{corner & 1 ? b.Max().x : b.Min().x, corner & 2 ? b.Max().y : b.Min().y,
                            corner & 4 ? b.Max().z : b.Min().z};
            const Vector3 v = camera.WorldToViewportPoint(p);
            low = std::min(low, v.y);
            high = std::max(high, v.y);
            left = std::min(left, v.x);
            right = std::max(right, v.x);
        }
    }
    EXPECT_GT(low, floor) << "the rig's lowest point, in the picture's height";
    EXPECT_LT(high, ceiling) << "the rig's highest point";
    EXPECT_GT(left, 0.0f);
    EXPECT_LT(right, speedLeft) << "clear of the speed column";
}

// The face the head cuts darkens and cools with depth, so mid-run and the run's end look different,
// and the next run starts at the surface's colours again.
TEST(SceneLook, StrataChangeColourWithDepthAndResetWithTheRun) {
    testing::GameWorld g;
    g.world.Step(2);
    const auto& face = *g.Find<DrillContainer>()->drillAnimatorControllerConfig.EarthCylinder.Get();
    const auto* renderer = face.GetComponent<engine::MeshRenderer>();
    // Reads the material anew on each call, so the same lambda gives the current tint at every
    // stage of the run.
    auto tint = [&] { return renderer->SharedMaterial()->MainColor(); };
    // A plain sum of channels: white is 3, so the halfway tint has to fall below 2.8.
    auto brightness = [](engine::Color c) { return c.r + c.g + c.b; };
    EXPECT_TRUE(Near(tint(), engine::Color::White()));
    g.Find<LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
    const engine::ui::Slider& covered = *g.Find<LevelInfoWindow>()->DistanceSlider();
    ASSERT_TRUE(g.world.StepUntil([&] { return covered.NormalizedValue() >= 0.5f; }, 60 * 40));
    const engine::Color half = tint();
    EXPECT_LT(brightness(half), brightness(engine::Color::White()) - 0.2f);
    // Samples shortly before the end, because closing the run window puts this slider back to 0
    // and the wait could then miss a value of 1.
    ASSERT_TRUE(g.world.StepUntil([&] { return covered.NormalizedValue() >= 0.95f; }, 60 * 40));
    const engine::Color deep = tint();
    EXPECT_LT(brightness(deep), brightness(half));
    EXPECT_GT(deep.b, deep.r) << "the bottom is cold slate";

    WinWindow& win = *g.Find<WinWindow>();
    // The win button takes presses only after its window has faded in, so the test waits for that
    // before starting the next run.
    ASSERT_TRUE(g.world.StepUntil([&] { return win.WinButton()->IsInteractable(); }, 60 * 40));
    win.WinButton()->Press();
    g.world.Step(2);
    EXPECT_TRUE(Near(tint(), engine::Color::White()));
    // A depth that is not a number must fall back to the surface's white instead of spreading NaN
    // into the colour.
    EXPECT_TRUE(Near(EarthCylinderAnimation::StrataTint(std::nanf("")), engine::Color::White()));
}

TEST(SceneLook, PiecesInViewAreDrawnAndThoseOutOfViewAreNot) {
    testing::GameWorld g;
    g.world.Step(2);
    engine::Transform& mover = *g.Find<DrillContainer>()->MoverTransform();
    const RunCamera& camera = *g.Find<RunCamera>();
    const BoreCulling& culling = *g.Find<BoreCulling>();
    std::vector<engine::MeshRenderer*> bores;
    for (std::size_t i = 0; i < g.Find<LevelHolder>()->PartCount(); ++i) {
        bores.push_back(g.Find<LevelHolder>()
                            ->PartAt(i)
                            ->transform()
                            .Find("Bore")
                            ->gameObject()
                            .GetComponent<engine::MeshRenderer>());
    }
    // The open-air pieces: the cliff, its frames, the field, the road, the trees.
    std::vector<engine::MeshRenderer*> surface;
    g.scene->FindObjectsOfType<engine::MeshRenderer>(surface, true);
    // Keeps just the renderers whose direct parent is the object named "Surface"; anything nested
    // deeper or placed elsewhere is dropped.
    std::erase_if(surface, [](engine::MeshRenderer* r) {
        const engine::Transform* parent = r->transform().Parent();
        return parent == nullptr || parent->gameObject().Name() != "Surface";
    });
    // Guards the loops over `surface` below, which would pass without checking anything if the
    // list were empty.
    ASSERT_GT(surface.size(), 5u);
    const float portal = L::PortalZ(g.config->layout.firstSegmentZ);
    const float length = g.config->layout.segmentSpacing;
    g.Find<LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
    // Starts at the full count, so the final comparison holds only if some frame had fewer
    // sections visible.
    std::size_t fewest = bores.size();
    int frames = 0;
    WinWindow& win = *g.Find<WinWindow>();
    // Runs until the win window appears, with a cap of 2400 steps so that a stalled run fails
    // instead of hanging.
    while (!win.gameObject().ActiveSelf() && frames++ < 60 * 40) {
        g.world.Step(1);
        // What the camera can see: from itself to a little past the face the head cuts.
        const float nearZ = camera.transform().Position().z, farZ = mover.Position().z - 20.0f;
        for (engine::MeshRenderer* bore : bores) {
            const float front = bore->transform().Position().z;
            // A section reaches from its front down to front - length, and this tests whether that
            // span overlaps the visible one. With front 0, length 30, nearZ -10 and farZ -50, 0 >
            // -50 and -30 < -10, so it must be drawn. Sections outside the span are not checked
            // here; the lowest count covers them.
            if (front > farZ && front - length < nearZ) {
                ASSERT_TRUE(bore->Enabled())
                    << "a section in view is off at frame " << frames << ", rig at z " << mover.Position().z
                    << ", section front " << front;
            }
        }
        // Once the camera is closer to the mouth than this, either state is accepted, which leaves
        // the culling free to choose its switching point.
        if (nearZ > portal + 0.5f) {
            for (engine::MeshRenderer* piece : surface) {
                ASSERT_TRUE(piece->Enabled())
                    << piece->gameObject().Name() << " is off while the camera is outside";
            }
        }
        fewest = std::min(fewest, culling.VisibleCount());
    }
    EXPECT_TRUE(win.gameObject().ActiveSelf()) << "the run did not end";
    EXPECT_LT(fewest, bores.size()) << "never fewer sections drawn than the level has";
    // The win button has not been pressed, so the camera is still at the run's end, where the
    // open-air pieces must be off.
    for (engine::MeshRenderer* piece : surface) {
        EXPECT_FALSE(piece->Enabled()) << piece->gameObject().Name() << " is drawn deep in the bore";
    }
}

TEST(SceneLook, RigPartsJudderWhileDrillingAndSettleWhenStopped) {
    testing::GameWorld g;
    g.world.Step(2);
    engine::Transform& box = *g.Find<DrillContainer>()->MoverTransform()->Find("Container");
    // The rest position has to be taken before the speed is raised, as both later checks measure
    // from it.
    const Vector3 rest = box.LocalPosition();
    LevelInfoWindow& window = *g.Find<LevelInfoWindow>();
    window.SpeedSlider()->SetValue(1.0f);
    float most = 0.0f;
    for (int i = 0; i < 30; ++i) {
        g.world.Step(1);
        // Keeps the largest offset over 30 frames, because a shaking part can pass through its
        // rest position on any single one.
        most = std::max(most, (box.LocalPosition() - rest).Magnitude());
    }
    EXPECT_GT(most, 0.01f) << "the container sits still while the rig drills";
    EXPECT_LT(most, 0.1f);
    window.SpeedSlider()->SetValue(0.0f);
    g.world.Step(2);
    // Stopping must bring the container back to where it began, so the shaking may not add up into
    // a lasting drift.
    EXPECT_TRUE(Vector3::Near(box.LocalPosition(), rest));
}

// Every mesh under `t`, the object itself included.
void MeshesUnder(const engine::Transform& t, std::set<const engine::Mesh*>& out) {
    // A filter without a mesh adds nothing, and the set stores a mesh shared by several objects
    // once. The pointers do not own the meshes.
    if (const auto* filter = t.gameObject().GetComponent<engine::MeshFilter>();
        filter && filter->SharedMesh()) {
        out.insert(filter->SharedMesh().get());
    }
    for (std::size_t i = 0; i < t.ChildCount(); ++i) {
        MeshesUnder(*t.GetChild(i), out);
    }
}

// The transforms a head's Rotate turns.
std::vector<engine::Transform*> TurningParts(DrillType& head) {
    // The parts are picked by the head's concrete type. A type with no branch here gives an empty
    // list, which the test below reports as a failure, so a new kind of head needs its own branch.
    std::vector<engine::Transform*> out;
    auto add = [&out](const engine::WeakRef<engine::Transform>& part) {
        // A reference whose target is gone or was not set yields null and is left out.
        if (engine::Transform* t = part.Get()) {
            out.push_back(t);
        }
    };
    if (auto* standart = dynamic_cast<StandartDrill*>(&head)) {
        add(standart->rotationPart);
    } else if (auto* machine = dynamic_cast<MachineDrill*>(&head)) {
        for (const auto& part : machine->rotationPart) {
            add(part);
        }
    } else if (auto* custom = dynamic_cast<CustomDrill*>(&head)) {
        add(custom->rotationPart);
        for (const auto& wheel : custom->wheelsY) {
            add(wheel);
        }
        add(custom->wheelX);
    }
    return out;
}

TEST(SceneLook, EveryDrillHeadLooksDifferentAndTurnsVisibleParts) {
    testing::GameWorld g;
    g.world.Step(2);
    DrillRotator& rotator = *g.Find<DrillRotator>();
    ASSERT_EQ(rotator.DrillCount(), 3u);
    // Collects meshes across all heads, while `meshes` in the loop holds those of one head.
    std::set<const engine::Mesh*> seen;
    for (std::size_t i = 0; i < rotator.DrillCount(); ++i) {
        DrillType& head = *rotator.CurrentDrill();
        const std::string name = head.gameObject().Name();
        std::set<const engine::Mesh*> meshes;
        MeshesUnder(head.transform(), meshes);
        ASSERT_FALSE(meshes.empty()) << name;
        for (const engine::Mesh* mesh : meshes) {
            // The insert fails if an earlier head already added this mesh. Reuse within one head
            // is no failure, because `meshes` has already merged the repeats.
            EXPECT_TRUE(seen.insert(mesh).second) << name << " shares a mesh with another head";
        }
        // Each turning part carries the mesh that turns with it.
        const std::vector<engine::Transform*> parts = TurningParts(head);
        ASSERT_FALSE(parts.empty()) << name;
        std::vector<engine::Quaternion> before;
        for (engine::Transform* part : parts) {
            std::set<const engine::Mesh*> own;
            MeshesUnder(*part, own);
            EXPECT_FALSE(own.empty())
                << name << ": " << part->gameObject().Name() << " turns nothing visible";
            // Stored in the same order as `parts`, so index p below pairs a part with its earlier
            // rotation.
            before.push_back(part->LocalRotation());
        }
        // The head is driven straight through the rotator, without the slider. Three steps give
        // the parts time to turn, and the speed goes back to 0 before the next head is fitted.
        rotator.SetSpeed(1.0f);
        g.world.Step(3);
        rotator.SetSpeed(0.0f);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            EXPECT_GT(engine::Quaternion::Angle(before[p], parts[p]->LocalRotation()), 1.0f)
                << name << ": " << parts[p]->gameObject().Name();
        }
        // Switching comes last, since CurrentDrill at the top of the loop then returns the next
        // head; any earlier and the rotations would be compared on a head no longer fitted.
        rotator.SwitchDrill();
    }
}

}  // namespace
}  // namespace drill
