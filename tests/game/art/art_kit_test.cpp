/*
 * Checks that the art kit's materials, textures and models refer to one another correctly and
 * reach scene objects intact. Many checks compare identity, not contents: getting the same mesh or
 * material back shows that it was built once and is shared. Each test makes its own kit, so
 * nothing carries over between them. The last test goes one step further and attaches models to
 * objects in a headless world, then applies the kit's look to render settings, a light and a
 * camera.
 */
#include <drill/art/art_kit.h>

#include <engine/render/camera.h>
#include <engine/render/render_settings.h>
#include <engine/render/renderer.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace {

using drill::art::ArtKit;
using drill::art::Model;
using drill::art::Surface;
namespace palette = drill::art::palette;

// Small textures keep the kit quick to build under the sanitizers.
drill::art::ArtKitOptions SmallOptions() {
    drill::art::ArtKitOptions o;
    o.earthTextureSize = 32;
    o.rockTextureSize = 16;
    return o;
}

TEST(ArtKitMaterials, CarryTheirShaderColourAndTextures) {
    ArtKit kit(SmallOptions());
    struct Case {
        Surface surface;
        const char* shader;
        engine::Color color;
    };
    // CarPaint as a plain surface stands for the first paint of the palette; the other paints are
    // reached through CarPaint(index).
    const Case cases[] = {
        {Surface::RigPaint, "Standard", palette::kRigPaint},
        {Surface::RigMetal, "Standard", palette::kRigMetal},
        {Surface::DrillSteel, "Standard", palette::kDrillSteel},
        {Surface::Glass, "Standard", palette::kGlass},
        {Surface::Grass, "Standard", palette::kGrass},
        {Surface::CarPaint, "Standard", palette::kCarPaints[0]},
        {Surface::Lamp, "Unlit/Color", palette::kLamp},
        {Surface::Sky, "Unlit/Color", engine::Color::White()},
        // Textured: the colour is in the pixels, the tint stays white.
        {Surface::Earth, "Standard", engine::Color::White()},
        {Surface::Rock, "Standard", engine::Color::White()},
    };
    // The ASSERT ends the test at a missing material, because the lines after it dereference the
    // pointer. The surface name in each message tells which row failed.
    for (const Case& c : cases) {
        const auto& m = kit.MaterialFor(c.surface);
        ASSERT_TRUE(m) << drill::art::SurfaceName(c.surface);
        EXPECT_EQ(m->GetShader()->Name(), c.shader) << drill::art::SurfaceName(c.surface);
        EXPECT_EQ(m->MainColor(), c.color) << drill::art::SurfaceName(c.surface);
    }
    // A scale of {2, 1} makes U run from 0 to 2 round the mesh, so the texture has to repeat:
    // clamped, the second half would show just the edge pixels. The zero offset is the starting
    // point for scrolling.
    const auto& earth = kit.MaterialFor(Surface::Earth);
    EXPECT_EQ(earth->MainTexture(), kit.EarthTexture());
    EXPECT_EQ(kit.EarthTexture()->wrapMode, engine::TextureWrapMode::Repeat);
    EXPECT_EQ(earth->MainTextureScale(), (engine::Vector2{2, 1}));
    EXPECT_EQ(earth->MainTextureOffset(), (engine::Vector2{0, 0}));
    EXPECT_EQ(kit.MaterialFor(Surface::Rock)->MainTexture(), kit.RockTexture());
    EXPECT_EQ(kit.MaterialFor(Surface::Sky)->RenderQueue(), engine::render_queue::kBackground);

    // Lookup goes by the full name with its "art/" prefix and must return the same texture as the
    // getter; the bare name "lever" finds nothing and gives null.
    EXPECT_EQ(kit.FindTexture("art/lever"), kit.LeverTexture());
    EXPECT_EQ(kit.FindTexture("art/drill_icon"), kit.DrillIconTexture());
    EXPECT_EQ(kit.FindTexture("art/earth"), kit.EarthTexture());
    EXPECT_EQ(kit.FindTexture("lever"), nullptr);

    // The skybox keeps its two colours in named shader properties instead of the main colour, so
    // it is checked apart from the table.
    const auto& sky = kit.SkyboxMaterial();
    EXPECT_EQ(sky->GetColor("_SkyTint"), palette::kSkyTop);
    EXPECT_EQ(sky->GetColor("_GroundColor"), palette::kSkyHorizon);
    EXPECT_EQ(sky->MainTexture(), kit.SkyGradient());
}

TEST(ArtKitMaterials, CarPaintsWrapOverThePaletteAndDiffer) {
    ArtKit kit(SmallOptions());
    // Indices wrap in both directions: the count itself leads back to paint 0, and -1 to the last
    // paint. A bare % would not do for the second, since in C++ -1 % n is -1.
    EXPECT_EQ(kit.CarPaint(palette::kCarPaintCount), kit.CarPaint(0));
    EXPECT_EQ(kit.CarPaint(-1), kit.CarPaint(palette::kCarPaintCount - 1));
    EXPECT_NE(kit.CarPaint(0)->MainColor(), kit.CarPaint(1)->MainColor());

    // Two cars of one kind share a mesh and differ in material 0, the paint. That slot is why the
    // loop below starts at 1, and it ties the car mesh to having its paint submesh first.
    const Model red = kit.Car(drill::art::CarKind::Compact, 0);
    const Model blue = kit.Car(drill::art::CarKind::Compact, 1);
    EXPECT_EQ(red.mesh, blue.mesh);
    EXPECT_EQ(red.materials[0], kit.CarPaint(0));
    EXPECT_EQ(blue.materials[0], kit.CarPaint(1));
    // The rest of the car is shared.
    for (std::size_t i = 1; i < red.materials.size(); ++i) {
        EXPECT_EQ(red.materials[i], blue.materials[i]);
    }
    EXPECT_NE(kit.Car(drill::art::CarKind::Pickup, 0).mesh, red.mesh);
}

TEST(ArtKitModels, AreBuiltOnceWithOneMaterialPerSubmesh) {
    ArtKit kit(SmallOptions());
    using Getter = const Model& (ArtKit::*)();
    // Pointers to member functions let one loop call each getter twice. A new getter of this shape
    // is covered by adding it here.
    const Getter getters[] = {&ArtKit::RigBody,       &ArtKit::Container,    &ArtKit::Cart,   &ArtKit::Arc,
                              &ArtKit::LeverHandle,   &ArtKit::ShaftSegment, &ArtKit::Ground, &ArtKit::Road,
                              &ArtKit::EarthCylinder, &ArtKit::SkyDome};
    // ASSERT_TRUE returns from this lambda alone: a missing mesh fails the test, but the caller
    // carries on with its next line. The counts must match because material i is meant for submesh
    // i.
    auto check = [](const Model& m) {
        ASSERT_TRUE(m.mesh);
        EXPECT_EQ(static_cast<int>(m.materials.size()), m.mesh->SubMeshCount()) << m.mesh->name;
        for (const auto& material : m.materials) {
            EXPECT_TRUE(material) << m.mesh->name;
        }
    };
    for (Getter g : getters) {
        const Model& first = (kit.*g)();
        check(first);
        EXPECT_EQ((kit.*g)().mesh, first.mesh) << first.mesh->name << " was built twice";
    }
    for (auto kind : {drill::art::DrillHeadKind::Standart, drill::art::DrillHeadKind::Machine,
                      drill::art::DrillHeadKind::Custom}) {
        const drill::art::DrillHeadModel& head = kit.DrillHead(kind);
        EXPECT_EQ(head.kind, kind);
        check(head.mount);
        for (const auto* parts : {&head.rotating, &head.wheelsY, &head.wheelsX}) {
            for (const auto& part : *parts) {
                check(part.model);
            }
        }
        // Compares addresses, so the second call must return the very same object and not an equal
        // copy.
        EXPECT_EQ(&kit.DrillHead(kind), &head);
    }
    // The earth cylinder shows the kit's earth material, which shows the kit's texture.
    EXPECT_EQ(kit.EarthCylinder().materials[0], kit.MaterialFor(Surface::Earth));
}

TEST(ArtKitScene, AttachAndApplyLookWireObjectsTheRendererReads) {
    platform::headless::TestWorld world;
    // The scene's builder does nothing, so the test adds the objects it needs itself.
    world.RegisterScene("Main", [](engine::Scene&) {});
    engine::Scene* scene = world.LoadScene("Main");
    ArtKit kit(SmallOptions());

    engine::GameObject& rig = scene->CreateGameObject("Rig");
    // AttachModel leaves the mesh on a MeshFilter and the materials on the renderer it returns, so
    // both components are checked.
    engine::MeshRenderer& renderer = drill::art::AttachModel(rig, kit.RigBody());
    ASSERT_NE(rig.GetComponent<engine::MeshFilter>(), nullptr);
    EXPECT_EQ(rig.GetComponent<engine::MeshFilter>()->SharedMesh(), kit.RigBody().mesh);
    EXPECT_EQ(renderer.SharedMaterials(), kit.RigBody().materials);

    // A renderer scrolling its own copy leaves the kit's material alone.
    engine::GameObject& cylinder = scene->CreateGameObject("EarthCylinder");
    engine::MeshRenderer& earth = drill::art::AttachModel(cylinder, kit.EarthCylinder());
    earth.GetMaterial()->SetMainTextureOffset({-0.5f, 0});
    EXPECT_EQ(kit.MaterialFor(Surface::Earth)->MainTextureOffset(), (engine::Vector2{0, 0}));

    engine::GameObject& lightObject = scene->CreateGameObject("Sun");
    auto& light = lightObject.AddComponent<engine::Light>();
    engine::GameObject& cameraObject = scene->CreateGameObject("Camera");
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    engine::RenderSettings settings;
    // ApplyLook fills the settings, the light and the camera in one call, and the lines below
    // sample each of them. Linear fog divides by the distance between start and end, so the start
    // has to be strictly smaller.
    kit.ApplyLook(settings, &light, &camera);
    EXPECT_EQ(settings.ambientLight, kit.SceneLook().ambient);
    EXPECT_TRUE(settings.fog);
    EXPECT_EQ(settings.fogMode, engine::FogMode::Linear);
    EXPECT_LT(settings.fogStartDistance, settings.fogEndDistance);
    EXPECT_EQ(settings.skybox, kit.SkyboxMaterial());
    EXPECT_EQ(light.color, kit.SceneLook().sunColor);
    // The sun shines down onto the scene.
    EXPECT_LT(light.Direction().y, -0.5f);
    EXPECT_EQ(camera.backgroundColor, kit.SceneLook().background);
}

}  // namespace
