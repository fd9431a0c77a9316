// Renders the art kit's models off-screen into a PNG to look at, and checks the picture is the scene:
// the rig's paint in the middle, the sky at the top, many colours, the lever sprite in its corner. Skips when
// no GL context exists.

#include <drill/art/art_kit.h>

#include <engine/core/player.h>
#include <engine/render/camera.h>
#include <engine/render/render_world.h>
#include <engine/render/renderer.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/desktop/desktop_backend.h>
#include <platform/desktop/gl_window.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using drill::art::ArtKit;
using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// Renders the art kit's models and hud sprites through the desktop backend into an off-screen
// window, then judges the pixels read back. Show places one model under an optional parent, and
// ShowHead, BuildShowcase and the test's scene builder compose the scene from it. BuildHud refers
// to sprites only by name, so the test gives the backend a resolver into the kit before it loads
// the scene. Frames have to run before the screenshot and the read-back. The colour checks rely on
// the camera pose, the hud coordinates and the 360x640 size together, so changing one can move the
// picture out of a checked window.
GameObject& Show(engine::Scene& scene, const char* name, const drill::art::Model& model, Vector3 position,
                 engine::Transform* parent = nullptr) {
    GameObject& object = scene.CreateGameObject(name, parent);
    object.transform().SetLocalPosition(position);
    drill::art::AttachModel(object, model);
    return object;
}

// The mount is the head's root, and the moving parts become its children, so one position moves
// the whole head.
void ShowHead(engine::Scene& scene, ArtKit& art, drill::art::DrillHeadKind kind, Vector3 position) {
    const drill::art::DrillHeadModel& head = art.DrillHead(kind);
    GameObject& object = Show(scene, drill::art::DrillHeadKindName(kind), head.mount, position);
    // The three groups are shown alike because nothing turns here. Listing their addresses lets
    // one loop walk them without copying the part lists.
    for (const auto* parts : {&head.rotating, &head.wheelsY, &head.wheelsX}) {
        for (const drill::art::ModelPart& part : *parts) {
            // Show sets a local position, so part.position is read relative to the mount and not
            // to the world.
            Show(scene, part.name.c_str(), part.model, part.position, &object.transform());
        }
    }
}

// The rig as the layout assembles it with the first head mounted, the other heads and the cars beside it.
void BuildShowcase(engine::Scene& scene, ArtKit& art) {
    // The layout's offsets serve both the parts under the rig and the first head, which keeps them
    // in line with each other.
    const drill::art::RigLayout& layout = art.Layout();
    GameObject& sun = scene.CreateGameObject("Sun");
    auto& light = sun.AddComponent<engine::Light>();
    GameObject& cameraObject = scene.CreateGameObject("Camera");
    cameraObject.transform().SetPosition({-7.5f, 5.0f, -8.0f});
    // The direction is target minus eye, here (8.5, -5.2, 10.2), so the camera looks down and
    // towards positive x and z. The eye is written out again in the subtraction, so moving the
    // camera means changing both places.
    cameraObject.transform().SetRotation(
        Quaternion::LookRotation(Vector3{1.0f, -0.2f, 2.2f} - Vector3{-7.5f, 5.0f, -8.0f}));
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.clearFlags = engine::CameraClearFlags::Skybox;
    art.ApplyLook(engine::RenderWorld::Of(scene.Manager()).Settings(), &light, &camera);
    // Set after ApplyLook, so this angle is the one that holds whatever the look does to the
    // light.
    light.transform().SetRotation(Quaternion::Euler(45.0f, 30.0f, 0));

    // The rig is never moved from where it is created. The first head is not its child, so moving
    // the rig would leave that head behind.
    GameObject& rig = scene.CreateGameObject("Rig");
    Show(scene, "Body", art.RigBody(), layout.body, &rig.transform());
    Show(scene, "Container", art.Container(), layout.container, &rig.transform());
    Show(scene, "Cart", art.Cart(), layout.cart, &rig.transform());
    Show(scene, "Arc", art.Arc(), layout.arc, &rig.transform());
    ShowHead(scene, art, drill::art::DrillHeadKind::Standart, layout.drillHead);
    ShowHead(scene, art, drill::art::DrillHeadKind::Machine, {4.5f, 0, 0.5f});
    ShowHead(scene, art, drill::art::DrillHeadKind::Custom, {-3.8f, 0, 1.5f});
    Show(scene, "Ground", art.Ground(), {0, -1.95f, 0});
    Show(scene, "Road", art.Road(), {8.0f, -1.95f, 0});
    Show(scene, "Pickup", art.Car(drill::art::CarKind::Pickup, 0), {7.0f, -1.9f, 4.0f});
    Show(scene, "Compact", art.Car(drill::art::CarKind::Compact, 1), {9.0f, -1.9f, -2.0f});
    // Show returns the object it made, which lets the lever be tilted in the same statement.
    Show(scene, "Lever", art.LeverHandle(), {-2.0f, -1.95f, -3.0f})
        .transform()
        .SetLocalRotation(Quaternion::Euler(0, 0, -25.0f));
}

// The run window's lever and drill button drawn with the kit's sprites.
void BuildHud(engine::Scene& scene) {
    GameObject& canvas = engine::ui::CreateUiObject(scene, "Hud");
    canvas.AddComponent<engine::ui::Canvas>();
    // Anchors at the corner (0, 0) and a pivot at the bottom centre make position the middle of
    // the element's lower edge. The lever at {320, 40} with size {32, 128} thus spans x 304 to 336
    // and y 40 to 168 before it is turned.
    auto place = [&](const char* name, const char* sprite, engine::Vector2 position, engine::Vector2 size,
                     engine::Color color) -> engine::ui::RectTransform& {
        GameObject& object = engine::ui::CreateUiObject(name, canvas.transform());
        auto* rect = engine::ui::AsRect(object.transform());
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetPivot({0.5f, 0});
        rect->SetAnchoredPosition(position);
        rect->SetSize(size);
        auto& image = object.AddComponent<engine::ui::Image>();
        image.SetSprite(sprite);
        image.SetColor(color);
        return *rect;
    };
    // The turn is about the bottom pivot, so the foot stays and the top swings left. A point 114
    // units up the stick lands near x = 320 - 39 = 281 and y = 40 + 107 = 147, which is row 493
    // from the top of a 640 high image. The knob check at the end of the test looks there.
    place("Lever", "art/lever", {320, 40}, {32, 128}, engine::Color::White())
        .SetLocalRotation(Quaternion::Euler(0, 0, 20.0f));
    place("DrillButton", "builtin/rounded", {180, 16}, {120, 64}, drill::art::palette::kRigAccent);
    // Shares the button's centre line at x = 180. The button spans y 16 to 80 and the icon 20 to
    // 76, which leaves a margin of 4 above and below.
    place("DrillIcon", "art/drill_icon", {180, 20}, {56, 56}, engine::Color::White());
}

TEST(ArtRender, ShowcaseRendersOffScreenToAPng) {
    platform::desktop::DesktopOptions options;
    options.window.mode = platform::desktop::DisplayMode::Offscreen;
    options.window.width = 360;
    options.window.height = 640;
    std::string error;
    auto backend = platform::desktop::DesktopBackend::Create(options, error);
    if (!backend) {
        GTEST_SKIP() << "no GL context can be created here: " << error;
    }
    platform::desktop::KeepLoadedLibrariesMapped();
    {
        // Declared before the player so that it is destroyed after it, because the scene builder
        // and the sprite resolver hold the kit by reference.
        ArtKit art;
        engine::ApplicationSettings settings;
        settings.targetFrameRate = 0;
        engine::Player player(*backend, settings);
        backend->Scenes().SetSpriteResolver(
            [&art](const std::string& name) { return platform::desktop::Sprite{art.FindTexture(name)}; });
        player.Scenes().RegisterScene("Showcase", [&art](engine::Scene& scene) {
            BuildShowcase(scene, art);
            BuildHud(scene);
        });
        ASSERT_NE(player.Scenes().LoadScene("Showcase"), nullptr);
        player.RunFrame();
        player.RunFrame();

        const std::string path = (std::filesystem::current_path() / "art_showcase.png").string();
        // Saved before the pixel checks, so a failing check still leaves a picture to look at.
        ASSERT_TRUE(backend->SaveScreenshot(path, error)) << error;
        std::cout << "showcase written to " << path << "\n";

        platform::desktop::Image img = backend->Renderer().ReadFrame();
        // Fatal checks, because the knob window below uses fixed columns that only make sense at
        // this size.
        ASSERT_EQ(img.width, 360);
        ASSERT_EQ(img.height, 640);
        // A picture, not a clear colour: many distinct colours.
        std::set<unsigned> colours;
        // Every third pixel both ways gives 120 x 214 samples, enough to count colours without
        // visiting the whole image.
        for (int y = 0; y < img.height; y += 3) {
            for (int x = 0; x < img.width; x += 3) {
                const auto p = img.At(x, y);
                // Keeps the top five bits of each channel, so tiny shading differences do not
                // count as new colours. White becomes 31, 31, 31 and packs to 32767.
                colours.insert((p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3));
            }
        }
        EXPECT_GT(colours.size(), 200u);
        // Sky blue at the top (rows are top-down in the read-back image).
        const auto sky = img.At(img.width / 2, 2);
        EXPECT_GT(sky.b, sky.r);
        // The rig's yellow paint around the middle of the frame.
        int yellow = 0;
        // The middle half both ways: rows 160 to 479 and columns 90 to 269, 57600 pixels in all.
        // The 500 asked for below is under one percent of them.
        for (int y = img.height / 4; y < img.height * 3 / 4; ++y) {
            for (int x = img.width / 4; x < img.width * 3 / 4; ++x) {
                const auto p = img.At(x, y);
                // Yellow needs strong red and green with blue under half the green. (230, 170, 40)
                // counts since 40 < 85, while a grey (160, 160, 160) fails since 160 is not below
                // 80.
                yellow += p.r > 150 && p.g > 100 && p.b < p.g / 2 ? 1 : 0;
            }
        }
        EXPECT_GT(yellow, 500) << "no rig paint in the middle of " << path;
        EXPECT_GT(backend->LastFrameStats().drawCalls, 20);
        // The lever's knob (accent orange) where the hud puts it, near the bottom right.
        int knob = 0;
        // Rows 465 to 519 and columns 270 to 329, placed around the tilted lever's top. Changing
        // the lever's position, size or angle in BuildHud means moving this window too.
        for (int y = img.height - 175; y < img.height - 120; ++y) {
            for (int x = 270; x < 330; ++x) {
                const auto p = img.At(x, y);
                // The upper limit on green keeps yellow paint out, and the limit on blue keeps
                // white and grey out.
                knob += p.r > 200 && p.g > 60 && p.g < 150 && p.b < 90 ? 1 : 0;
            }
        }
        EXPECT_GT(knob, 60) << "no lever knob in " << path;
    }
}

}  // namespace
