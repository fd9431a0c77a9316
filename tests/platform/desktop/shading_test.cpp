// The global shader settings, the vignette frame, corner-coloured UI quads and material blits change the
// pixels they should, drawn off-screen.

#include <engine/core/player.h>
#include <engine/render/camera.h>
#include <engine/render/graphics.h>
#include <engine/render/mesh.h>
#include <engine/render/mesh_primitives.h>
#include <engine/render/texture.h>
#include <engine/ui/ui.h>
#include <fw/shading/shader_settings.h>
#include <platform/desktop/desktop_backend.h>
#include <platform/desktop/gl_blit.h>

#include <functional>

#include "gl_fixture.h"

namespace platform::desktop::testing {
namespace {

using engine::Color;
using engine::Matrix4x4;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// A 2 × 2 square in the z = 0 plane whose normals point along -z, towards a camera that looks
// along +z. The colours stay empty, so the only colour a test sees comes from the surface
// parameters.
struct QuadMesh {
    std::vector<Vector3> positions{{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    std::vector<Vector3> normals{4, Vector3(0, 0, -1)};
    std::vector<Vector2> uvs{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    std::vector<Color> colors;
    // Both triangles run in the same rotational direction, 0-1-2 and 0-2-3, and share the diagonal
    // from corner 0 to corner 2, so they face the same way.
    std::vector<std::uint32_t> indices{0, 1, 2, 0, 2, 3};
    MeshView View() const { return {7, 0, positions, normals, uvs, colors, indices, {}}; }
};

// Compares red, green and blue, each within the tolerance. Alpha is not looked at, so the 255 in
// the expected values only completes the struct. The label matters because many checks run in
// loops, where the line alone would not say which case failed.
void ExpectNear(Rgba8 got, Rgba8 want, int tolerance, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

// A strip lookup of n slices of n × n that maps every colour to its complement.
struct InvertingLut {
    // Declared ahead of the pixels because members are initialised in declaration order and the
    // buffer's size is computed from this one.
    int n;
    std::vector<std::uint8_t> rgba;
    TextureView view;
    // Needs at least two colours, since the ramp divides by n - 1. For n = 8 the strip is 64 × 8
    // texels, which makes 2048 bytes.
    explicit InvertingLut(int colors) : n(colors), rgba(static_cast<std::size_t>(n * n * n) * 4) {
        for (int g = 0; g < n; ++g) {
            for (int b = 0; b < n; ++b) {
                for (int r = 0; r < n; ++r) {
                    // Green picks the row, blue the slice and red the column within the slice.
                    // With n = 8, the entry for r = 1, g = 2, b = 3 is texel 2 * 64 + 3 * 8 + 1 =
                    // 153: row 2, column 25.
                    std::uint8_t* p = &rgba[(static_cast<std::size_t>(g) * n * n + b * n + r) * 4];
                    const auto inv = [&](int i) {
                        // Index 0 gives 255 and index n - 1 gives 0. The integer division rounds
                        // the steps between: for n = 8, index 3 gives 255 - 765 / 7 = 146. The
                        // tolerances in the lookup test absorb that.
                        return static_cast<std::uint8_t>(255 - i * 255 / (n - 1));
                    };
                    p[0] = inv(r);
                    p[1] = inv(g);
                    p[2] = inv(b);
                    p[3] = 255;
                }
            }
        }
        // The view points into this object's own buffer, so the object has to stay alive and in
        // place while a frame is drawn with it.
        view = {99, 0, n * n, n, rgba.data(), TextureWrap::Clamp, TextureFilter::Bilinear};
    }
};

class ShadingTest : public GlTest {
  protected:
    // A square filling the view at distance 10, of `color`, unlit, under `shading`.
    Image Frame(const ShadingParams& shading, Color color, const std::function<void()>& extra = {}) {
        renderer->SetShading(shading);
        renderer->BeginFrame(kWidth, kHeight);
        CameraParams cam;
        cam.view = ViewMatrix(Matrix4x4::Identity());
        // The cast keeps the aspect ratio from being an integer division.
        cam.projection = PerspectiveMatrix(60, static_cast<float>(kWidth) / kHeight, 0.1f, 100);
        renderer->BeginCamera(cam);
        SurfaceParams surface;
        surface.color = color;
        surface.lit = false;
        // The 2 × 2 square becomes 40 × 40. At distance 10 a 60 degree vertical view is only about
        // 11.5 units high, so every sampled pixel lies on the square and none on the cleared
        // background.
        renderer->DrawMesh(quad.View(), Matrix4x4::TRS({0, 0, 10}, Quaternion::Identity(), {20, 20, 1}),
                           surface);
        // Extra drawing goes inside the camera pass and after the square, so it lands on top of
        // the finished surface.
        if (extra) {
            extra();
        }
        renderer->EndCamera();
        renderer->EndFrame(false);
        // The fixture's renderer keeps its shading between calls. Going back to the defaults stops
        // one case leaking into the next and drops the pointer to a caller's lookup texture. The
        // picture is already drawn by now, so reading it afterwards still shows the requested
        // shading.
        renderer->SetShading({});
        return renderer->ReadFrame();
    }
    QuadMesh quad;
};

TEST_F(ShadingTest, ScreenSpaceFogTakesItsAmountFromDistanceAndItsColourFromHeight) {
    ShadingParams fog;
    fog.screenSpaceFog = true;
    fog.fogTop = Color(0, 0, 1);
    fog.fogBottom = Color(0, 1, 0);
    struct Case {
        const char* name;
        bool on;
        float start, length;
        float amount;  // at distance 10
    };
    // The amount is (10 - start) / length held to 0..1: (10 - 20) / 5 gives 0, (10 - 5) / 10 gives
    // 0.5 and (10 - 0) / 1 gives 1. The "off" row has the same distances as "full", so only the
    // switch can explain its clear result.
    const Case cases[] = {
        {"off", false, 0, 1, 0},
        {"starts beyond the surface", true, 20, 5, 0},
        {"half way", true, 5, 10, 0.5f},
        {"full", true, 0, 1, 1},
    };
    for (const Case& c : cases) {
        fog.screenSpaceFog = c.on;
        fog.fogStart = c.start;
        fog.fogLength = c.length;
        Image img = Frame(fog, Color::Red());
        // Red is what remains of the surface, green and blue are the fog's share. At amount 0.5
        // the centre should read 128, 64, 64, since the mixed fog colour is itself only half green
        // and half blue.
        const auto keep = static_cast<std::uint8_t>(std::lround(255 * (1 - c.amount)));
        const auto half = static_cast<std::uint8_t>(std::lround(127.5f * c.amount));
        // Half way up the viewport the fog colour is half of each.
        ExpectNear(img.At(kWidth / 2, kHeight / 2), {keep, half, half, 255}, 4,
                   std::string(c.name) + " centre");
        // Only full fog hides the surface completely, which leaves the pure vertical gradient to
        // measure.
        if (c.amount == 1) {
            // Top rows take the top colour, bottom rows the bottom one (image rows run top down).
            ExpectNear(img.At(kWidth / 2, 1), {0, 2, 253, 255}, 4, "full fog at the top");
            ExpectNear(img.At(kWidth / 2, kHeight - 2), {0, 253, 2, 255}, 4, "full fog at the bottom");
        }
    }
}

TEST_F(ShadingTest, LookupTextureGradesByItsIntensityAndAWrongSizedOneIsRefused) {
    InvertingLut lut(8);
    struct Case {
        const char* name;
        float intensity;
        Rgba8 want;
    };
    // Red's complement is cyan, so intensity slides between the two. At 0.5 each channel meets at
    // 127.5, which is why the middle case is a plain grey.
    const Case cases[] = {
        {"full", 1.0f, {0, 255, 255, 255}},
        {"half", 0.5f, {128, 128, 128, 255}},
        {"none", 0.0f, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        ShadingParams s;
        s.lut = &lut.view;
        s.lutColors = 8;
        s.lutIntensity = c.intensity;
        ExpectNear(Frame(s, Color::Red()).At(kWidth / 2, kHeight / 2), c.want, 3, c.name);
    }
    // A mid colour lands between slices and texels: graded by interpolation, not snapped.
    ShadingParams s;
    s.lut = &lut.view;
    s.lutColors = 8;
    // With 8 colours, 0.3, 0.6 and 0.2 fall at 2.1, 4.2 and 1.4 on the table's axes, so none of
    // them hits an entry. The expected values are 255 × 0.7, 0.4 and 0.8. Intensity is left at its
    // default here, and the full complement is only reached if that default is 1.
    ExpectNear(Frame(s, Color(0.3f, 0.6f, 0.2f)).At(kWidth / 2, kHeight / 2), {179, 102, 204, 255}, 4,
               "mid colour");
}

TEST_F(ShadingTest, GlobalGrayscaleFadesTheFinishedColourAndAddsToASurfacesOwn) {
    for (float progress : {0.0f, 0.5f, 1.0f}) {
        ShadingParams s;
        s.grayscale = progress;
        const Rgba8 got = Frame(s, Color::Red()).At(kWidth / 2, kHeight / 2);
        // Red's weight in the luma sum, about 76. Each channel moves from its own value towards
        // it: at progress 0.5 red falls to 166 while green and blue rise to 38.
        const float grey = 0.299f * 255;
        ExpectNear(got,
                   {static_cast<std::uint8_t>(std::lround(255 + (grey - 255) * progress)),
                    static_cast<std::uint8_t>(std::lround(grey * progress)),
                    static_cast<std::uint8_t>(std::lround(grey * progress)), 255},
                   3, "progress " + std::to_string(progress));
    }
}

TEST_F(ShadingTest, VignetteWidensItsFrameInwardsAndHidesWithNoTransparency) {
    const auto frame = fw::shading::VignetteRenderer::MakeFrameMesh();
    std::vector<std::uint32_t> indices;
    // The mesh hands out signed indices and the vignette parameters take unsigned ones, so they
    // are converted once for all the cases.
    for (int i : frame->GetTriangles(0)) {
        indices.push_back(static_cast<std::uint32_t>(i));
    }
    VignetteParams v;
    v.positions = frame->Vertices();
    v.uvs = frame->UvChannel(0);
    v.indices = indices;
    v.tint = Color(0, 0, 0, 1);
    v.width = 0.25f;  // a quarter of the width: 30 pixels
    v.ratio = static_cast<float>(kWidth) / kHeight;
    v.vertical = true;
    struct Case {
        const char* name;
        // Despite the word, 1 shows the frame fully and 0 hides it.
        float transparency;
        float edgeDarkness;  // share of black at the left edge
    };
    for (const Case& c : {Case{"shown", 1.0f, 1.0f}, Case{"half", 0.5f, 0.5f}, Case{"hidden", 0.0f, 0.0f}}) {
        v.transparency = c.transparency;
        // The frame is drawn over a white square, so any darkening can only come from the
        // vignette, and a brightness reads directly as the share of black.
        Image img = Frame({}, Color::White(), [&] { renderer->DrawVignette(v); });
        const auto edge = static_cast<std::uint8_t>(std::lround(255 * (1 - c.edgeDarkness)));
        ExpectNear(img.At(0, kHeight / 2), {edge, edge, edge, 255}, 6, std::string(c.name) + " left edge");
        ExpectNear(img.At(kWidth / 2, 0), {edge, edge, edge, 255}, 6, std::string(c.name) + " top edge");
        ExpectNear(img.At(kWidth / 2, kHeight / 2), {255, 255, 255, 255}, 1, std::string(c.name) + " centre");
        // Past the band's inner edge (30 pixels in from the side, as many from the top) nothing is drawn.
        ExpectNear(img.At(32, kHeight / 2), {255, 255, 255, 255}, 2,
                   std::string(c.name) + " inside the band");
        ExpectNear(img.At(kWidth / 2, 32), {255, 255, 255, 255}, 2,
                   std::string(c.name) + " below the top band");
        if (c.transparency == 1.0f) {
            // A one-sided bound: the band must be clearly darkened at its middle, but the exact
            // shape of the fade is left open.
            EXPECT_LT(img.At(15, kHeight / 2).r, 160) << "half way across the band";
        }
    }
}

TEST_F(ShadingTest, CornerColoursBlendAcrossAUiQuad) {
    renderer->BeginFrame(kWidth, kHeight);
    renderer->BeginCanvas(kWidth, kHeight);
    UiImage img;
    img.rect = engine::Rect(0, 0, kWidth, kHeight);
    img.cornerColors = true;
    // A linear field (red along u, green along v), as a two-key gradient gives: two triangles draw it
    // exactly.
    img.corners = {Color(0, 0, 0), Color::Green(), Color(1, 1, 0), Color::Red()};
    renderer->DrawImage(img);
    renderer->EndCanvas();
    renderer->EndFrame(false);
    Image frame = renderer->ReadFrame();
    ExpectNear(frame.At(0, kHeight - 1), {0, 0, 0, 255}, 4, "bottom-left (0,0)");
    ExpectNear(frame.At(0, 0), {0, 255, 0, 255}, 4, "top-left (0,1)");
    ExpectNear(frame.At(kWidth - 1, 0), {255, 255, 0, 255}, 4, "top-right (1,1)");
    ExpectNear(frame.At(kWidth - 1, kHeight - 1), {255, 0, 0, 255}, 4, "bottom-right (1,0)");
    ExpectNear(frame.At(kWidth / 2, kHeight / 2), {128, 128, 0, 255}, 4, "middle");
}

TEST_F(ShadingTest, StampsBlendIntoTheTargetOneAfterAnother) {
    std::string error;
    auto blitter = GlBlitter::Create(window->IsGles(), error);
    ASSERT_NE(blitter, nullptr) << error;
    // The painter is never handed the blitter, so this has to come before the first stamp.
    blitter->Install();
    auto stamp = engine::Texture2D::Create(4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            stamp->SetPixel(x, y, Color::White());
        }
    }
    // A 10 × 10 world area drawn into 40 × 40 pixels; stamps of size 2 are 8 pixels wide.
    fw::shading::TextureRendererProps props;
    fw::shading::TextureRenderer painter(engine::Rect(0, 0, 10, 10), props, 40);
    painter.Clear(Color(0, 0, 1, 1));
    painter.Render(stamp, {5, 5}, 2, Color(1, 0, 0, 1));
    // Four pixels per unit put this stamp's centre at (8, 8), covering pixels 4 to 11, clear of
    // the first one at 16 to 23. Half-transparent green over blue leaves 128 of each, and the
    // first stamp must survive because the target is not cleared in between.
    painter.Render(stamp, {2, 2}, 2, Color(0, 1, 0, 0.5f));
    const auto& rt = painter.Texture();
    const auto at = [&](int x, int y) {
        const Color c = rt->GetPixel(x, y);
        return Rgba8{static_cast<std::uint8_t>(std::lround(c.r * 255)),
                     static_cast<std::uint8_t>(std::lround(c.g * 255)),
                     static_cast<std::uint8_t>(std::lround(c.b * 255)), 255};
    };
    ExpectNear(at(20, 20), {255, 0, 0, 255}, 3, "first stamp, kept through the second");
    ExpectNear(at(8, 8), {0, 128, 128, 255}, 3, "second stamp, half over the background");
    ExpectNear(at(35, 35), {0, 0, 255, 255}, 1, "untouched background");
    ExpectNear(at(20, 26), {0, 0, 255, 255}, 1, "just outside the first stamp");
    // A shader with no desktop program leaves the target as it was and says so.
    engine::Material other(engine::Shader::Find("Custom/Unknown"), "other");
    EXPECT_FALSE(engine::Graphics::Blit(stamp, rt, &other));
    ExpectNear(at(20, 20), {255, 0, 0, 255}, 3, "after a refused blit");
    blitter.reset();
    engine::Graphics::ClearHistory();
}

// The whole path: a scene's light settings and vignette reach the desktop backend's pictures.
TEST(ShadingSceneTest, LightSettingsAndTheVignetteDriveTheBackendsFrames) {
    DesktopOptions options;
    options.window.mode = DisplayMode::Offscreen;
    options.window.width = 90;
    options.window.height = 160;
    std::string error;
    auto backend = DesktopBackend::Create(options, error);
    if (!backend) {
        GTEST_SKIP() << "no GL context can be created here: " << error;
    }
    PinLoadedLibraries();
    engine::ApplicationSettings settings;
    settings.targetFrameRate = 0;
    auto player = std::make_unique<engine::Player>(*backend, settings);
    // Filled in by the scene builder when the scene loads and owned by the scene, so they are
    // valid only between a successful load and the player's release.
    fw::shading::LightSettings* light = nullptr;
    fw::shading::VignetteRenderer* vignette = nullptr;
    player->Scenes().RegisterScene("Shading", [&](engine::Scene& scene) {
        auto& camObj = scene.CreateGameObject("Camera");
        camObj.transform().SetPosition({0, 0, -4});
        auto& cam = camObj.AddComponent<engine::Camera>();
        cam.clearFlags = engine::CameraClearFlags::SolidColor;
        // White differs from every expected colour, so a wall that failed to draw would show up in
        // the checks.
        cam.backgroundColor = Color::White();
        auto& wall = scene.CreateGameObject("Wall");
        wall.AddComponent<engine::MeshFilter>(engine::MeshPrimitives::Quad(20, 20));
        auto red = engine::Material::Create("Unlit/Color");
        red->SetMainColor(Color::Red());
        wall.AddComponent<engine::MeshRenderer>(red);
        auto& lightObj = scene.CreateGameObject("LightSettings");
        light = &lightObj.AddComponent<fw::shading::LightSettings>();
        light->useGrayscale = true;  // read again by Apply when the component wakes
        light->grayscaleProgress = 1.0f;
        light->SetGrayscale(true, 1.0f);
        // A board in the corner showing a render texture, as a stamped picture would be shown.
        auto board = engine::RenderTexture::Create(4, 4);
        board->Clear(Color::Blue());
        auto boardLook = engine::Material::Create("Unlit/Texture");
        boardLook->SetMainTexture(board);
        auto& boardObj = scene.CreateGameObject("Board");
        // Half a unit in front of the wall and 3.5 from the camera. With a 60 degree vertical view
        // one unit there is about 40 pixels, so the board's centre lands near (61, 40), the pixel
        // sampled at the end.
        boardObj.transform().SetPosition({0.4f, 1.0f, -0.5f});
        boardObj.AddComponent<engine::MeshFilter>(engine::MeshPrimitives::Quad(0.5f, 0.5f));
        boardObj.AddComponent<engine::MeshRenderer>(boardLook);
        vignette = &camObj.AddComponent<fw::shading::VignetteRenderer>();
        vignette->SetTint(Color(0, 0, 0, 1));
        // A fifth of 90 pixels is 18, so the centre at column 45 stays outside the band and shows
        // the grayscale alone.
        vignette->SetWidth(0.2f);
    });
    ASSERT_NE(player->Scenes().LoadScene("Shading"), nullptr);
    player->RunFrame();
    Image grey = backend->Renderer().ReadFrame();
    ExpectNear(grey.At(45, 80), {76, 76, 76, 255}, 3, "GRAYSCALE at progress 1");
    EXPECT_LT(Brightness(grey.At(0, 80)), 40) << "the vignette darkens the left edge";

    // Progress stays above zero on purpose of the check: the switch alone must bring back pure
    // red. The board is sampled in this frame too, since grayscale would have removed its blue.
    light->SetGrayscale(false, 0.3f);
    vignette->SetTransparency(0);
    player->RunFrame();
    Image plain = backend->Renderer().ReadFrame();
    ExpectNear(plain.At(45, 80), {255, 0, 0, 255}, 3, "GRAYSCALE off");
    ExpectNear(plain.At(0, 80), {255, 0, 0, 255}, 3, "vignette hidden");
    ExpectNear(plain.At(61, 40), {0, 0, 255, 255}, 3, "the render texture's pixels on the board");
    // The player holds a reference to the backend, so it goes first. The shader globals set by the
    // light settings outlive both and are cleared last, so that later tests start from the
    // defaults.
    player.reset();
    backend.reset();
    engine::Shader::ResetGlobals();
}

}  // namespace
}  // namespace platform::desktop::testing
