/*
 * Checks what the shading components hand to the renderer: global shader values and keywords,
 * material properties, mesh data, generated pixels and recorded blits. Components are added to
 * objects in a headless scene, which lets the results be read back without a window. Several
 * components do their work as soon as they are added, so a test sets up the object or camera first
 * and adds the component afterwards. Shader globals are shared by the tests in the process, and
 * the fixture resets them around each one.
 */
#include <fw/shading/shader_settings.h>

#include <engine/core/game_object.h>
#include <engine/render/graphics.h>
#include <engine/render/render_world.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <cmath>

namespace fw::shading {
namespace {

using engine::Color;
using engine::Shader;

class ShaderSettingsTest : public ::testing::Test {
  protected:
    ShaderSettingsTest() {
        // Globals outlive a test, so without this a keyword left on by one test would show up in
        // the next.
        Shader::ResetGlobals();
        world.RegisterScene("Look", [](engine::Scene&) {});
        scene = world.LoadScene("Look");
    }
    ~ShaderSettingsTest() override { Shader::ResetGlobals(); }

    platform::headless::TestWorld world;
    engine::Scene* scene = nullptr;
};

TEST_F(ShaderSettingsTest, LightSettingsPublishesEveryValueAndItsKeywords) {
    engine::GameObject& object = scene->CreateGameObject("Light Settings");
    object.transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));
    auto& light = object.AddComponent<LightSettings>();  // applies on creation, with no LUT
    EXPECT_FALSE(Shader::IsKeywordEnabled("LUT"));
    EXPECT_EQ(Shader::GetGlobalTexture("_ColorGrade_LUT"), nullptr);
    // A null texture alone would not show that the global was written, so its presence is checked
    // too.
    EXPECT_TRUE(Shader::HasGlobal("_ColorGrade_LUT")) << "set, to no texture";

    light.shadowDistance = 25;
    light.screenSpaceFog = true;
    light.fogStart = 3;
    light.fogLength = 7;
    light.lut = std::make_shared<engine::Texture2D>(4, 4);
    light.useCustomSpecDir = true;
    light.skybox = engine::Material::Create("Skybox", "sky");
    light.Apply();
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_ShadowDistance"), 25);
    EXPECT_FLOAT_EQ(engine::RenderWorld::Of(world.Scenes()).Quality().shadowDistance, 25);
    EXPECT_EQ(engine::RenderWorld::Of(world.Scenes()).Settings().skybox, light.skybox);
    EXPECT_EQ(Shader::GetGlobalInt("_UseCustomSpecDir"), 1);
    // A turn of 90 degrees about Y takes forward from (0, 0, 1) to (1, 0, 0), so backwards is (-1,
    // 0, 0). The w of 0 marks a direction, and the tolerance absorbs rounding in the rotation.
    const engine::Vector4 spec = Shader::GetGlobalVector("_SpecDir");
    EXPECT_NEAR(spec.x, -1, 1e-5f) << "backwards of a component facing +X";
    EXPECT_FLOAT_EQ(spec.w, 0);
    EXPECT_TRUE(Shader::IsKeywordEnabled("SCREENSPACE_FOG"));
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_FogStart"), 3);
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_FogLength"), 7);
    EXPECT_TRUE(Shader::IsKeywordEnabled("LUT"));
    EXPECT_EQ(Shader::GetGlobalInt("_LutColors"), 32);

    light.SetGrayscale(true, 0.3f);
    EXPECT_TRUE(Shader::IsKeywordEnabled("GRAYSCALE"));
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_GlobalGrayscaleProgress"), 0.3f);
    light.SetGrayscale(false, 0.3f);
    EXPECT_FALSE(Shader::IsKeywordEnabled("GRAYSCALE"));
    // Switching off ignores the passed 0.3 and puts the progress back to 1.
    EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_GlobalGrayscaleProgress"), 1.0f);
}

TEST_F(ShaderSettingsTest, TwoColourMaterialsLerpFrontAndBackApart) {
    auto material = engine::Material::Create("Roradiz");
    const RoradizShaderColors a{Color::Black(), Color::White()};
    const RoradizShaderColors b{Color::White(), Color::Black()};
    // At 0.25 the front runs from 0 to 1 and gives 0.25, while the back runs from 1 to 0 and gives
    // 0.75, so swapped halves would show.
    RoradizShaderExtensions::SetColors(*material, RoradizShaderColors::Lerp(a, b, 0.25f));
    const RoradizShaderColors read = RoradizShaderExtensions::GetColors(*material);
    EXPECT_FLOAT_EQ(read.front.r, 0.25f);
    EXPECT_FLOAT_EQ(read.back.r, 0.75f);
    // A factor of 2 is cut to 1 by Lerp, but LerpUnclamped carries on past the end: 0 + 2 * (1 -
    // 0) = 2.
    EXPECT_FLOAT_EQ(RoradizShaderColors::Lerp(a, b, 2).front.r, 1.0f);
    EXPECT_FLOAT_EQ(RoradizShaderColors::LerpUnclamped(a, b, 2).front.r, 2.0f);
}

TEST_F(ShaderSettingsTest, TheVignetteFrameSitsBeforeTheNearPlaneAndHidesAtZeroTransparency) {
    engine::GameObject& cameraObject = scene->CreateGameObject("Camera");
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    // Near plane and aspect are set before the renderer is added, because the checks read what it
    // set up on creation.
    camera.nearClipPlane = 0.5f;
    camera.SetAspect(0.5625f);
    auto& vignette = cameraObject.AddComponent<VignetteRenderer>();
    engine::GameObject* root = vignette.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "Vignette");
    // The frame lies 0.1 farther out than the near plane at 0.5, so the plane does not clip it
    // away.
    EXPECT_EQ(root->transform().LocalPosition(), (engine::Vector3{0, 0, 0.6f}));
    const engine::Mesh& frame = *root->GetComponent<engine::MeshFilter>()->SharedMesh();
    // Eight vertices and 24 indices make eight triangles, which fits a ring between an outer and
    // an inner rectangle: two triangles for each of four sides.
    EXPECT_EQ(frame.VertexCount(), 8);
    EXPECT_EQ(frame.GetTriangles(0).size(), 24u);
    const engine::Material& material = *vignette.GetMaterial();
    EXPECT_EQ(material.RenderQueue(), 4000);
    EXPECT_FLOAT_EQ(material.GetFloat("_Vertical"), 1.0f) << "portrait";
    EXPECT_FLOAT_EQ(material.GetFloat("_Ratio"), 0.5625f);

    // Zero switches the whole object off, so a later value above zero has to switch it on again as
    // well as set the material.
    vignette.SetTransparency(0);
    EXPECT_FALSE(root->ActiveSelf());
    vignette.SetTransparency(0.4f);
    EXPECT_TRUE(root->ActiveSelf());
    EXPECT_FLOAT_EQ(material.GetFloat("_Transparency"), 0.4f);
}

TEST_F(ShaderSettingsTest, EachShiftedObjectGetsItsOwnNonZeroOffsetInUvThree) {
    auto shared = engine::Mesh::Create("flag");
    shared->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    std::vector<int> offsets;
    for (int i = 0; i < 3; ++i) {
        engine::GameObject& object = scene->CreateGameObject("Flag");
        // The three objects share one mesh, so the offset has to go into a copy that belongs to
        // the object.
        object.AddComponent<engine::MeshFilter>(shared);
        auto& shifter = object.AddComponent<VertexAnimationShifter>();
        EXPECT_GT(shifter.offset, 0);
        EXPECT_LE(shifter.offset, 1000);
        const auto& uv3 = object.GetComponent<engine::MeshFilter>()->InstanceMesh()->UvChannel(3);
        ASSERT_EQ(uv3.size(), 3u);
        EXPECT_FLOAT_EQ(uv3[2].z, static_cast<float>(shifter.offset));
        offsets.push_back(shifter.offset);
    }
    EXPECT_TRUE(shared->UvChannel(3).empty()) << "the shared mesh is left alone";
    // Two equal offsets may turn up by chance and are accepted; the test fails when all three
    // agree.
    EXPECT_FALSE(offsets[0] == offsets[1] && offsets[1] == offsets[2]);
}

TEST_F(ShaderSettingsTest, GeneratedTexturesFollowTheirMode) {
    engine::GameObject& object = scene->CreateGameObject("Generator");
    auto& generator = object.AddComponent<TextureGenerator>();
    generator.textureSize = 4;
    generator.colorMode = ColorMode::Gradient;
    generator.litColor = Color::White();
    const auto texture = generator.Generate();
    ASSERT_NE(texture, nullptr);
    // For a width of 4, column x holds 1 - x / 4, so the last column is 0.25 and not 0. The
    // tolerance is one step of an 8-bit channel.
    const float expected[] = {1.0f, 0.75f, 0.5f, 0.25f};
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(texture->GetPixel(x, 2).r, expected[x], 1.0f / 255) << "column " << x;
        EXPECT_NEAR(texture->GetPixel(x, 2).a, expected[x], 1.0f / 255) << "alpha scales too";
    }
    generator.gradientDirection = GradientDirection::CenterToEdge;
    const auto radial = generator.Generate();
    // With a size of 4 the centre is pixel (2, 2), and the corner lies about 2.83 pixels away,
    // more than half the size, so it drops to 0.
    EXPECT_NEAR(radial->GetPixel(2, 2).r, 1.0f, 1.0f / 255) << "the centre is lit";
    EXPECT_NEAR(radial->GetPixel(0, 0).r, 0.0f, 1.0f / 255) << "a corner is beyond the radius";
    generator.textureSize = 0;
    EXPECT_EQ(generator.Generate(), nullptr);
}

TEST_F(ShaderSettingsTest, UIGradientColoursItsCornersByDirection) {
    engine::GameObject& object = scene->CreateGameObject("Gradient");
    auto& gradient = object.AddComponent<UIGradient>();
    gradient.gradient = engine::Gradient({{Color::Black(), 0}, {Color::White(), 1}}, {{1, 0}, {1, 1}});
    gradient.direction = 0;  // bottom to top
    const auto corners = gradient.CornerColors();
    EXPECT_FLOAT_EQ(corners[0].r, 0.0f) << "the negative half takes the first colour";
    EXPECT_FLOAT_EQ(corners[1].r, 1.0f);
}

TEST_F(ShaderSettingsTest, StampsPlaceByTheRectAndNeverReadTheTargetTheyDrawInto) {
    TextureRenderer stamper(engine::Rect(-5, -10, 10, 20), TextureRendererProps{}, 16);
    // The rect spans 10 by 20 around (0, 0), so the origin gives offset 0, and a size of 10 scales
    // to 10 / 10 = 1 across and 10 / 20 = 0.5 up.
    const engine::Vector4 st = stamper.CalculateST({0, 0}, 10);
    EXPECT_EQ(st, (engine::Vector4{0, 0, 1, 0.5f})) << "centre, scale equal to the width";
    stamper.Clear(Color::Black());
    engine::Graphics::ClearHistory();
    auto stamp = std::make_shared<engine::Texture2D>(2, 2);
    // Repeated so that the swap is tested more than once: each round reads the last picture, draws
    // into another target and then exposes that one as the current texture.
    for (int i = 0; i < 3; ++i) {
        const auto before = stamper.Texture();
        stamper.Render(stamp, {1, 2}, 2, Color::White());
        const engine::BlitRecord& blit = engine::Graphics::History().back();
        ASSERT_TRUE(blit.material.has_value());
        EXPECT_EQ(blit.material->GetTexture("_BlendTex"), before) << "reads the picture so far";
        EXPECT_NE(blit.target, before) << "and draws into the other target";
        EXPECT_EQ(stamper.Texture(), blit.target);
    }
}

}  // namespace
}  // namespace fw::shading
