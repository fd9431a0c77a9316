/*
 * Draws small scenes into an offscreen GL context and checks the pixels read back and the
 * renderer's counters. Frame brackets a test's drawing with BeginFrame and EndFrame and returns
 * the picture; inside it, camera passes come before the canvas that lies over them. Light, fog,
 * scene tint, multisampling, the edge filter and the debug line are renderer state that outlasts a
 * frame, so tests that compare settings switch them between frames. Meshes and textures are cached
 * by id and version, but each test gets a new renderer and so starts with empty caches.
 */
#include <engine/log.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "gl_fixture.h"

namespace platform::desktop::testing {
namespace {

using engine::Color;
using engine::Matrix4x4;
using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;

// A square of side 2 in the XY plane, facing the camera at the origin (normal -Z).
struct QuadMesh {
    // Seen from the origin looking along +Z, the corners run clockwise from the bottom left, and
    // both triangles keep that winding.
    std::vector<Vector3> positions{{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    std::vector<Vector3> normals{4, Vector3(0, 0, -1)};
    std::vector<Vector2> uvs{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // Left empty by most tests; the surface colour then appears unchanged, as if the vertices were
    // white.
    std::vector<Color> colors;
    std::vector<std::uint32_t> indices{0, 1, 2, 0, 2, 3};
    // The id and version decide whether an uploaded copy is reused. Two different meshes drawn by
    // one renderer therefore need different ids, while one mesh can be drawn many times under the
    // same id with other matrices.
    MeshView View(std::uint64_t id, std::uint32_t version = 0) const {
        return {id, version, positions, normals, uvs, colors, indices, {}};
    }
};

// The camera looks along +Z with a vertical field of view of 60 degrees. At distance z half the
// view is z * tan(30°) high and 0.6 times that wide: at z = 3 it is 1.73 by 1.04, so a QuadMesh of
// half side 1 fills nearly the whole width and 58% of the height. The sample points in the tests
// rest on this.
CameraParams CameraAtOrigin(float aspect) {
    CameraParams cam;
    cam.view = ViewMatrix(Matrix4x4::Identity());
    cam.projection = PerspectiveMatrix(60, aspect, 0.1f, 100);
    cam.background = Color(0, 0, 0, 1);
    return cam;
}

// Compares colour only; tests that care about alpha check it separately.
void ExpectNear(Rgba8 got, Rgba8 want, int tolerance, const std::string& where) {
    EXPECT_NEAR(got.r, want.r, tolerance) << where;
    EXPECT_NEAR(got.g, want.g, tolerance) << where;
    EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

class RendererTest : public GlTest {
  protected:
    // Renders one frame of kWidth × kHeight and reads it back.
    Image Frame(const std::function<void()>& body) {
        renderer->BeginFrame(kWidth, kHeight);
        body();
        renderer->EndFrame(false);
        // ReadFrame gives the last finished frame and an empty image before the first one, so it
        // has to follow EndFrame.
        return renderer->ReadFrame();
    }
    // Pixel at canvas/frame coordinates with Y up (how the renderer is driven).
    static Rgba8 AtYUp(const Image& img, int x, int y) { return img.At(x, img.height - 1 - y); }
    // 120 / 200 = 0.6; without the cast the integer division would give 0.
    const float aspect = static_cast<float>(kWidth) / kHeight;
};

TEST_F(RendererTest, CubeImageAndTextLandWhereTheSceneAndLayoutPutThem) {
    CubeMesh cube(Color(0.9f, 0.15f, 0.1f));
    const Color sky(0.2f, 0.4f, 0.7f);
    Image img = Frame([&] {
        CameraParams cam = CameraAtOrigin(aspect);
        cam.background = sky;
        renderer->SetLight({Vector3(0.2f, -0.5f, 1.0f), Color::White(), 1.0f, Color(0.3f, 0.3f, 0.3f)});
        renderer->BeginCamera(cam);
        renderer->DrawMesh(cube.View(),
                           Matrix4x4::TRS({0, 0, 4}, Quaternion::Euler(20, 30, 0), Vector3::One()), {});
        renderer->EndCamera();
        // A canvas of half the frame's resolution: one canvas unit is two pixels.
        renderer->BeginCanvas(kWidth / 2.0f, kHeight / 2.0f);
        UiImage bar;
        bar.rect = Rect(5, 5, 20, 10);  // pixels 10..50 × 10..30 from the bottom left
        bar.color = Color(0.1f, 0.9f, 0.2f);
        renderer->DrawImage(bar);
        UiText label;
        label.rect = Rect(0, 80, 60, 20);  // the top fifth of the frame
        label.text = "RUN";
        label.style.size = 14;
        label.style.hAlign = HAlign::Center;
        label.style.vAlign = VAlign::Middle;
        renderer->DrawText(label);
        renderer->EndCanvas();
    });

    ASSERT_EQ(img.width, kWidth);
    ASSERT_EQ(img.height, kHeight);
    // Packs red, green and blue into one number to count the different colours. Alpha is left out
    // because it must be 255 throughout, which the loop asserts as well.
    std::set<std::uint32_t> distinct;
    for (Rgba8 p : img.pixels) {
        distinct.insert(static_cast<std::uint32_t>(p.r) << 16 | p.g << 8 | p.b);
        ASSERT_EQ(p.a, 255);
    }
    EXPECT_GT(distinct.size(), 10u) << "the frame is (nearly) blank";

    // The sky colour in bytes: 0.2, 0.4 and 0.7 times 255 are 51, 102 and 178.5, rounded to 179.
    const Rgba8 skyPx{51, 102, 179, 255};
    ExpectNear(img.At(kWidth - 2, kHeight / 2), skyPx, 2, "sky at the right edge");
    // The cube fills the centre in its own red, shaded but never black.
    Rgba8 centre = img.At(kWidth / 2, kHeight / 2);
    // White light and grey ambient scale the three channels alike, so the cube's red stays about
    // six times its green however a face is turned; a factor of 2 leaves plenty of room.
    EXPECT_GT(centre.r, 2 * centre.g) << "cube colour at the centre";
    EXPECT_GT(centre.r, 2 * centre.b);
    EXPECT_GT(centre.r, 60);
    // The image: inside its rectangle green, just outside it sky.
    ExpectNear(AtYUp(img, 12, 12), {26, 230, 51, 255}, 2, "image's bottom-left corner");
    // The canvas rectangle ends at 25 by 15 units, which is pixel 50 by 30. The samples sit two
    // pixels inside and outside those edges, so a wrong canvas scale or a flipped Y axis shows up.
    ExpectNear(AtYUp(img, 48, 28), {26, 230, 51, 255}, 2, "image's top-right corner");
    ExpectNear(AtYUp(img, 52, 20), skyPx, 2, "right of the image");
    ExpectNear(AtYUp(img, 30, 32), skyPx, 2, "above the image");
    // The text: white strokes inside its band, none in the sky between it and the cube.
    int white = 0;
    // Canvas units 80 to 100 are rows 160 to 199 counted from the bottom. The sky's channels add
    // up to only 332, so a sum above 600 can come only from the white strokes.
    for (int y = 160; y < 200; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            white += Brightness(AtYUp(img, x, y)) > 600 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 40) << "text pixels in the label's band";
    // Ten rows under the label's band and still above the cube, so the whole row has to be sky;
    // text hanging out of its rectangle would break it.
    for (int x = 0; x < kWidth; ++x) {
        ExpectNear(AtYUp(img, x, 150), skyPx, 2, "sky below the label");
    }
}

TEST_F(RendererTest, DepthTestKeepsTheNearSurfaceWhateverTheDrawOrder) {
    QuadMesh quad;
    const SurfaceParams nearBlue{Color::Blue(), nullptr, {1, 1, 0, 0}, false};
    const SurfaceParams farRed{Color::Red(), nullptr, {1, 1, 0, 0}, false};
    const Matrix4x4 nearAt = Matrix4x4::Translate({0, 0, 3});
    const Matrix4x4 farAt = Matrix4x4::Translate({0, 0, 6});
    // Both orders are needed: with the near quad first, a missing depth test lets red overwrite
    // blue; with it last, a reversed test would keep red.
    for (bool nearFirst : {true, false}) {
        Image img = Frame([&] {
            renderer->BeginCamera(CameraAtOrigin(aspect));
            if (nearFirst) {
                // Both draws use one mesh under one id; only the matrix and the surface differ.
                renderer->DrawMesh(quad.View(1), nearAt, nearBlue);
            }
            renderer->DrawMesh(quad.View(1), farAt, farRed);
            if (!nearFirst) {
                renderer->DrawMesh(quad.View(1), nearAt, nearBlue);
            }
            renderer->EndCamera();
        });
        ExpectNear(img.At(kWidth / 2, kHeight / 2), {0, 0, 255, 255}, 1,
                   nearFirst ? "near first" : "far first");
    }
}

TEST_F(RendererTest, DirectionalLightAndAmbientShadeLitSurfaces) {
    QuadMesh quad;
    const Color albedo(0.8f, 0.6f, 0.4f);
    const Color ambient(0.25f, 0.25f, 0.25f);
    struct Case {
        const char* name;
        bool lit;
        Vector3 direction;
        float light;  // expected diffuse + ambient factor
    };
    // The direction is the way the light travels, so a face with normal -Z is fully lit by (0, 0,
    // 1). The factor is the cosine between the direction and the reversed normal, not below 0,
    // plus 0.25 ambient: 1 + 0.25, 0.5 + 0.25 and 0 + 0.25. An unlit surface keeps its plain
    // colour.
    const Case cases[] = {
        {"light straight onto the face", true, {0, 0, 1}, 1.25f},
        {"light at 60 degrees", true, {0, -0.8660254f, 0.5f}, 0.75f},
        {"light from behind", true, {0, 0, -1}, 0.25f},
        {"unlit ignores the light", false, {0, 0, -1}, 1.0f},
    };
    for (const auto& c : cases) {
        Image img = Frame([&] {
            renderer->SetLight({c.direction, Color::White(), 1.0f, ambient});
            renderer->BeginCamera(CameraAtOrigin(aspect));
            renderer->DrawMesh(quad.View(1), Matrix4x4::Translate({0, 0, 3}),
                               {albedo, nullptr, {1, 1, 0, 0}, c.lit});
            renderer->EndCamera();
        });
        // For the first case the albedo 0.8, 0.6, 0.4 times 1.25 gives 1.0, 0.75 and 0.5, so 255,
        // 191 and 128. The limit of 1 keeps the result inside a byte before the cast.
        auto expect = [&](float a) {
            return static_cast<std::uint8_t>(std::lround(std::min(a * c.light, 1.0f) * 255));
        };
        ExpectNear(img.At(kWidth / 2, kHeight / 2),
                   {expect(albedo.r), expect(albedo.g), expect(albedo.b), 255}, 3, c.name);
    }
}

TEST_F(RendererTest, FogBlendsTowardsItsColourWithDistance) {
    QuadMesh quad;
    struct Case {
        const char* name;
        FogParams fog;
        float keep;  // share of the surface colour left at distance 10
    };
    const Color fogColor(0, 0, 1);
    // The numbers after the colour are density, start and end. At distance 10 linear fog leaves
    // (20 - 10) / (20 - 0) = 0.5 of the surface, exponential fog exp(-0.1 * 10) = 0.37 and the
    // squared form exp(-(0.05 * 10)²) = 0.78.
    const Case cases[] = {
        {"no fog", {FogMode::None, fogColor, 0.1f, 0, 20}, 1.0f},
        {"linear half way", {FogMode::Linear, fogColor, 0.0f, 0, 20}, 0.5f},
        {"exponential", {FogMode::Exponential, fogColor, 0.1f, 0, 0}, std::exp(-1.0f)},
        {"exponential squared", {FogMode::ExponentialSquared, fogColor, 0.05f, 0, 0}, std::exp(-0.25f)},
    };
    for (const auto& c : cases) {
        renderer->SetFog(c.fog);
        Image img = Frame([&] {
            renderer->BeginCamera(CameraAtOrigin(aspect));
            // Scaled by 8 the quad covers the whole view at distance 10, where half the height is
            // 5.8. The sample at the centre looks straight ahead, so its distance is the quad's
            // depth.
            renderer->DrawMesh(quad.View(1), Matrix4x4::TRS({0, 0, 10}, Quaternion::Identity(), {8, 8, 1}),
                               {Color::Red(), nullptr, {1, 1, 0, 0}, false});
            renderer->EndCamera();
        });
        // Red surface and blue fog keep the two shares in separate channels: exponential fog
        // leaves 94 of red and brings in 161 of blue.
        const auto keep = static_cast<std::uint8_t>(std::lround(255 * c.keep));
        const auto fogged = static_cast<std::uint8_t>(std::lround(255 * (1 - c.keep)));
        ExpectNear(img.At(kWidth / 2, kHeight / 2), {keep, 0, fogged, 255}, 3, c.name);
    }
    // Fog stays set on the renderer after the frame, so the last case's fog is cleared here.
    renderer->SetFog({});
}

// The warm-up builds what the frames after it would have built, draws nothing one can see, and leaves
// the frames drawing as they would without it; a combination it did not list is still built when drawn.
TEST_F(RendererTest, WarmUpBuildsTheListedProgramsAndLeavesThePicture) {
    QuadMesh quad;
    // Returns the picture of one full-frame quad, so that only the surface and the renderer's
    // state differ between the frames compared below.
    const auto frame = [&](const SurfaceParams& surface) {
        return Frame([&] {
            renderer->BeginCamera(CameraAtOrigin(aspect));
            renderer->DrawMesh(quad.View(1), Matrix4x4::TRS({0, 0, 10}, Quaternion::Identity(), {8, 8, 1}),
                               surface);
            renderer->EndCamera();
        });
    };
    // Fog belongs to the renderer and not to the surface, yet it is part of the choice of program,
    // which is why the variants below name the same fog mode.
    renderer->SetFog({FogMode::Linear, Color(0, 0, 1), 0.0f, 0, 20});
    const SurfaceParams plain{Color::Red(), nullptr, {1, 1, 0, 0}, false};
    const Image before = frame(plain);
    // The count is of programs built in this frame. A new renderer has none for this combination,
    // so the first draw has to build it.
    ASSERT_EQ(renderer->LastFrameStats().programsBuilt, 1);

    // Apart from the fog mode this keeps the defaults, which match the plain surface already
    // drawn; only foggedLit is left for the warm-up to build.
    MeshVariant fogged;
    fogged.fog = FogMode::Linear;
    MeshVariant foggedLit = fogged;
    foggedLit.lit = true;
    const MeshVariant list[] = {fogged, foggedLit};
    EXPECT_EQ(renderer->WarmUp(list), 1) << "the plain fogged program was built by the frame already";
    // No frame is drawn between the two reads, so this shows whether the warm-up drew into the
    // finished picture.
    const Image after = renderer->ReadFrame();
    // The sizes must match before memcmp, which reads as many bytes from both images.
    ASSERT_EQ(after.pixels.size(), before.pixels.size());
    EXPECT_EQ(std::memcmp(after.pixels.data(), before.pixels.data(), before.pixels.size() * sizeof(Rgba8)), 0)
        << "the warm-up changed pixels of the frame";
    EXPECT_EQ(renderer->WarmUp(list), 0);

    LightParams light;
    light.direction = Vector3(0, 0, 1);
    // The light falls straight onto the face, so 0.25 diffuse + 0.5 ambient gives 0.75.
    light.intensity = 0.25f;
    light.ambient = Color(0.5f, 0.5f, 0.5f);
    renderer->SetLight(light);
    SurfaceParams lit = plain;
    lit.lit = true;
    const Image litFrame = frame(lit);
    EXPECT_EQ(renderer->LastFrameStats().programsBuilt, 0);
    // Light comes before fog: 0.75 of red, halved by the fog, is 0.375 * 255 = 96, and half of the
    // blue fog is 128.
    ExpectNear(litFrame.At(kWidth / 2, kHeight / 2), {96, 0, 128, 255}, 3,
               "lit to 0.75 red, fogged half blue");

    SurfaceParams gray = plain;
    // Greyscale makes a combination missing from the list, so this frame builds one program
    // itself.
    gray.grayscale = 1.0f;
    frame(gray);
    EXPECT_EQ(renderer->LastFrameStats().programsBuilt, 1);
    renderer->SetFog({});
    renderer->SetLight({});
}

// A white quad turned 30 degrees on black: without anti-aliasing its edges are hard (only black and
// white pixels), with it they blend (grey steps along the edges), and inside and outside keep their
// colours. Switching back gives the hard edges again.
TEST_F(RendererTest, MultisamplingSmoothsEdgesAndKeepsTheFlatColours) {
    QuadMesh quad;
    // The two flags at the end are lit and translucent; both are off, so the quad is flat opaque
    // white and grey pixels can only come from its edges.
    const SurfaceParams white{Color(1, 1, 1, 1), nullptr, {1, 1, 0, 0}, false, false};
    auto draw = [&] {
        return Frame([&] {
            renderer->BeginCamera(CameraAtOrigin(aspect));
            // At this distance half a side is 0.6 / 1.73 * 100 = 35 pixels and half a diagonal 49.
            // The turned quad stays inside the half width of 60, so all four edges and the black
            // corners are visible.
            renderer->DrawMesh(
                quad.View(1), Matrix4x4::TRS({0, 0, 3}, Quaternion::Euler(0, 0, 30), {0.6f, 0.6f, 1}), white);
            renderer->EndCamera();
        });
    };
    // Counts pixels that are clearly neither black nor white; the red channel is enough because
    // the scene has no colours.
    auto greys = [](const Image& img) {
        int n = 0;
        for (const Rgba8& p : img.pixels) {
            n += p.r > 20 && p.r < 235 ? 1 : 0;
        }
        return n;
    };
    // Measured before multisampling is switched on; it is the reference for the smooth frame and
    // for the return to hard edges.
    const int hard = greys(draw());
    // SetMultisample returns the sample count really in use, which may differ from the 4 asked
    // for; more than 1 is enough here.
    ASSERT_GT(renderer->SetMultisample(4), 1) << "the driver offers no multisampling";
    const Image smooth = draw();
    EXPECT_GT(greys(smooth), hard + 40) << "blended edge pixels";
    ExpectNear(smooth.At(kWidth / 2, kHeight / 2), {255, 255, 255, 255}, 1, "inside");
    ExpectNear(smooth.At(1, 1), {0, 0, 0, 255}, 1, "outside");
    EXPECT_EQ(renderer->SetMultisample(0), 0);
    EXPECT_EQ(greys(draw()), hard);
}

// The scene tint stands in for a flat translucent layer over the cameras: the same picture over opaque
// and translucent surfaces, the background and the sky, with the canvas drawn after it untouched; a
// vignette's own blend modes get the layer drawn after them instead.
TEST_F(RendererTest, SceneTintMatchesAFlatLayerBlendedOverTheCameras) {
    CubeMesh cube(Color(0.9f, 0.5f, 0.1f));
    QuadMesh quad;
    const Color dim(0.06f, 0.05f, 0.12f, 0.6f);
    // Two triangles that form an upright strip from x = -1 to -0.6, so the vignette touches only
    // part of the picture and the rest is compared without it.
    const std::vector<Vector3> frame{{-1, -1, 0}, {-1, 1, 0},    {-0.6f, 1, 0},
                                     {-1, -1, 0}, {-0.6f, 1, 0}, {-0.6f, -1, 0}};
    const std::vector<engine::Vector4> frameUv(6, engine::Vector4{});
    // Draws the same scene with or without the canvas layer that the tint must match. With layer
    // false the dimming has to come from SetSceneTint, called outside this function.
    auto scene = [&](bool layer, bool vignette) {
        return Frame([&] {
            CameraParams cam = CameraAtOrigin(aspect);
            cam.skyGradient = true;
            cam.skyTop = Color(0.2f, 0.4f, 0.9f);
            cam.skyBottom = Color(0.9f, 0.9f, 0.7f);
            // The top fifth, rows 160 to 199 from the bottom, lies outside the camera. The layer
            // covers it too and lifts its blue from black to about 0.12 * 0.6 * 255 = 18, so the
            // tint has to reach that strip as well to match.
            cam.viewport = Rect(0, 0, 1, 0.8f);  // the strip above it is only the frame's clear
            renderer->SetLight({Vector3(0.2f, -0.5f, 1.0f), Color::White(), 1.0f, Color(0.3f, 0.3f, 0.3f)});
            renderer->BeginCamera(cam);
            renderer->DrawMesh(cube.View(),
                               Matrix4x4::TRS({0, 0, 4}, Quaternion::Euler(20, 30, 0), Vector3::One()), {});
            // The id differs from the cube's default id of 1; with the same id and version the
            // cached cube would be drawn in the quad's place.
            renderer->DrawMesh(quad.View(2),
                               Matrix4x4::TRS({0.6f, 0, 3}, Quaternion::Identity(), {0.5f, 0.5f, 1}),
                               {Color(0.1f, 1, 0.2f, 0.5f), nullptr, {1, 1, 0, 0}, false, true});
            if (vignette) {
                VignetteParams v;
                v.positions = frame;
                v.uvs = frameUv;
                v.tint = Color(0, 0, 0, 0.7f);
                renderer->DrawVignette(v);
            }
            renderer->EndCamera();
            renderer->BeginCanvas(kWidth, kHeight);
            // The layer goes under the bar, as the tint does, so the bar is pure red in both
            // pictures.
            if (layer) {
                UiImage veil;
                veil.rect = Rect(0, 0, kWidth, kHeight);
                veil.color = dim;
                renderer->DrawImage(veil);
            }
            UiImage bar;
            bar.rect = Rect(4, 4, 20, 10);
            bar.color = Color(1, 0, 0, 1);
            renderer->DrawImage(bar);
            renderer->EndCanvas();
        });
    };
    for (bool vignette : {false, true}) {
        // The layered picture must be drawn before the tint is set, or it would be dimmed twice.
        const Image layered = scene(true, vignette);
        renderer->SetSceneTint(dim);
        const Image tinted = scene(false, vignette);
        // An alpha of 0 switches the tint off for the frames that follow.
        renderer->SetSceneTint(Color(0, 0, 0, 0));
        ASSERT_EQ(layered.pixels.size(), tinted.pixels.size());
        // The largest difference in a single channel of a single pixel. A difference of 2 is left
        // for rounding, as the two ways blend at different points.
        int worst = 0;
        for (std::size_t i = 0; i < layered.pixels.size(); ++i) {
            const Rgba8 a = layered.pixels[i], b = tinted.pixels[i];
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
        EXPECT_LE(worst, 2) << (vignette ? "with a vignette" : "plain scene");
        ExpectNear(AtYUp(tinted, 10, 8), {255, 0, 0, 255}, 1, "the canvas over the tint is not tinted");
        // Samples the strip above the camera, where only the frame's clear shows: it is pure black
        // again once no tint is added.
        ExpectNear(AtYUp(scene(false, vignette), kWidth / 2, kHeight - 2), {0, 0, 0, 255}, 1,
                   "no tint once it is cleared");
    }
}

// The edge filter softens the 3D picture's slanted edges like multisampling, keeps flat colours, and
// leaves the canvas drawn over it as it was drawn.
TEST_F(RendererTest, EdgeFilterSmoothsTheSceneButNotTheCanvas) {
    QuadMesh quad;
    const SurfaceParams white{Color(1, 1, 1, 1), nullptr, {1, 1, 0, 0}, false, false};
    auto draw = [&](bool canvas) {
        return Frame([&] {
            renderer->BeginCamera(CameraAtOrigin(aspect));
            renderer->DrawMesh(
                quad.View(1), Matrix4x4::TRS({0, 0, 3}, Quaternion::Euler(0, 0, 30), {0.6f, 0.6f, 1}), white);
            renderer->EndCamera();
            if (canvas) {
                // A slanted white quad of the canvas, over the whole frame's black.
                renderer->BeginCanvas(kWidth, kHeight);
                UiImage tilted;
                tilted.rect = Rect(0, 0, 1, 1);
                // The unit square becomes 25 pixels wide, turns by 25 degrees and starts at (60,
                // 5). Its top reaches 5 + 25 * (sin 25° + cos 25°) = 38 rows above the bottom
                // edge.
                tilted.transform =
                    Matrix4x4::TRS({kWidth * 0.5f, 5, 0}, Quaternion::Euler(0, 0, 25), {25, 25, 1});
                tilted.color = Color::White();
                renderer->DrawImage(tilted);
                renderer->EndCanvas();
            }
        });
    };
    // Counts edge greys only in the given rows, numbered from the top, so that the scene's quad
    // and the canvas quad can be judged apart.
    auto greys = [](const Image& img, int fromRow, int toRow) {
        int n = 0;
        for (int y = fromRow; y < toRow; ++y) {
            for (int x = 0; x < img.width; ++x) {
                const Rgba8 p = img.At(x, y);
                n += p.r > 20 && p.r < 235 ? 1 : 0;
            }
        }
        return n;
    };
    const int hard = greys(draw(false), 0, kHeight);
    // Drawn before the filter is switched on, as the reference for the canvas edges.
    const Image uiHard = draw(true);
    renderer->SetEdgeFilter(true);
    EXPECT_TRUE(renderer->EdgeFilterActive());
    const Image smooth = draw(false);
    EXPECT_GT(greys(smooth, 0, kHeight), hard + 40) << "blended edge pixels";
    ExpectNear(smooth.At(kWidth / 2, kHeight / 2), {255, 255, 255, 255}, 1, "inside");
    ExpectNear(smooth.At(1, 1), {0, 0, 0, 255}, 1, "outside");
    const Image uiFiltered = draw(true);
    // The canvas' quad sits in the bottom rows of the frame, below the scene's.
    const int low = kHeight - 42;
    // Makes sure the comparison after it is not between two empty areas: the quad covers about 25
    // * 25 = 625 pixels, well over 200.
    int whites = 0;
    for (int y = low; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            whites += uiHard.At(x, y).r > 235 ? 1 : 0;
        }
    }
    ASSERT_GT(whites, 200) << "the canvas quad is drawn where the check looks";
    EXPECT_EQ(greys(uiFiltered, low, kHeight), greys(uiHard, low, kHeight));
    renderer->SetEdgeFilter(false);
    EXPECT_EQ(greys(draw(false), 0, kHeight), hard);
}

TEST_F(RendererTest, TranslucentSurfacesBlendAndTheFrameStaysOpaque) {
    QuadMesh quad;
    Image img = Frame([&] {
        renderer->BeginCamera(CameraAtOrigin(aspect));
        // The last flag makes the surface blend: half of white over black is 127.5, read back as
        // 128.
        SurfaceParams glass{Color(1, 1, 1, 0.5f), nullptr, {1, 1, 0, 0}, false, true};
        renderer->DrawMesh(quad.View(1), Matrix4x4::TRS({0, 0, 2}, Quaternion::Identity(), {0.2f, 0.2f, 1}),
                           glass);
        renderer->EndCamera();
        renderer->BeginCanvas(kWidth, kHeight);
        UiImage veil;
        veil.rect = Rect(0, 0, 20, 20);
        veil.color = Color(1, 0, 0, 0.25f);
        renderer->DrawImage(veil);
        renderer->EndCanvas();
    });
    Rgba8 centre = img.At(kWidth / 2, kHeight / 2);
    ExpectNear(centre, {128, 128, 128, 255}, 2, "half-white over black");
    // Alpha needs its own check because ExpectNear skips it. If it were blended like the colours,
    // the glass would leave 0.5 * 0.5 + 0.5 = 0.75 here, and the veil 0.25 * 0.25 + 0.75 = 0.81 in
    // the corner.
    EXPECT_EQ(centre.a, 255);
    Rgba8 corner = AtYUp(img, 5, 5);
    ExpectNear(corner, {64, 0, 0, 255}, 2, "quarter-red UI over black");
    EXPECT_EQ(corner.a, 255) << "the frame's alpha is not eaten by translucent UI";
}

TEST_F(RendererTest, TextureScaleAndOffsetMoveTheTexture) {
    QuadMesh quad;
    const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255};  // red | green
    // Id 7, version 0, two texels wide and one high. Point filtering keeps red and green unmixed,
    // so the samples can be compared almost exactly.
    TextureView tex{7, 0, 2, 1, pixels, TextureWrap::Repeat, TextureFilter::Point};
    struct Case {
        engine::Vector4 scaleOffset;
        Rgba8 left, right;
    };
    // The samples below see u of about 0.41 and 0.59 on the quad. With an offset of 0.5 they
    // become 0.91 (green) and 1.09, which repeats to 0.09 (red); with a scale of 0.5 they become
    // 0.21 and 0.29, both red.
    const Case cases[] = {
        {{1, 1, 0, 0}, {255, 0, 0, 255}, {0, 255, 0, 255}},
        {{1, 1, 0.5f, 0}, {0, 255, 0, 255}, {255, 0, 0, 255}},  // scrolled by half: repeats
        {{0.5f, 1, 0, 0}, {255, 0, 0, 255}, {255, 0, 0, 255}},  // only the left half stretched
    };
    for (const auto& c : cases) {
        Image img = Frame([&] {
            renderer->BeginCamera(CameraAtOrigin(aspect));
            // So close that the quad runs past the frame on all sides: only u from about 0.33 to
            // 0.67 is visible, with the middle of the texture at the centre.
            renderer->DrawMesh(quad.View(1), Matrix4x4::Translate({0, 0, 1}),
                               {Color::White(), &tex, c.scaleOffset, false});
            renderer->EndCamera();
        });
        std::string where =
            "offset " + std::to_string(c.scaleOffset.z) + " scale " + std::to_string(c.scaleOffset.x);
        ExpectNear(img.At(kWidth / 4, kHeight / 2), c.left, 1, where + " left");
        ExpectNear(img.At(kWidth * 3 / 4, kHeight / 2), c.right, 1, where + " right");
    }
}

TEST_F(RendererTest, CachesUploadOnlyWhatIsNewOrChanged) {
    QuadMesh quad;
    quad.colors.assign(4, Color::Red());
    std::vector<std::uint8_t> pixels{255, 255, 255, 255};
    TextureView tex{9, 0, 1, 1, pixels.data()};
    // The lambda captures this by reference, so raising it later changes the version that the next
    // draw passes on.
    std::uint32_t version = 0;
    auto draw = [&] {
        return Frame([&] {
            renderer->BeginCamera(CameraAtOrigin(aspect));
            renderer->DrawMesh(quad.View(5, version), Matrix4x4::Translate({0, 0, 2}),
                               {Color::White(), &tex, {1, 1, 0, 0}, false});
            renderer->EndCamera();
        });
    };
    // Red vertices times a white texel and a white surface give red; both caches are empty, so
    // each uploads once.
    Image first = draw();
    EXPECT_EQ(renderer->LastFrameStats().meshUploads, 1);
    EXPECT_EQ(renderer->LastFrameStats().textureUploads, 1);
    ExpectNear(first.At(kWidth / 2, kHeight / 2), {255, 0, 0, 255}, 1, "first colours");

    quad.colors.assign(4, Color::Green());  // changed without a new version: the cached copy stays
    Image same = draw();
    EXPECT_EQ(renderer->LastFrameStats().meshUploads, 0);
    EXPECT_EQ(renderer->LastFrameStats().textureUploads, 0);
    ExpectNear(same.At(kWidth / 2, kHeight / 2), {255, 0, 0, 255}, 1, "cached colours");

    ++version;
    // The vector already holds four bytes and keeps its storage, so the pointer in tex reaches the
    // new texel. The cache notices the change only through the new version.
    pixels = {0, 0, 255, 255};
    tex.version = 1;
    Image changed = draw();
    EXPECT_EQ(renderer->LastFrameStats().meshUploads, 1);
    EXPECT_EQ(renderer->LastFrameStats().textureUploads, 1);
    ExpectNear(changed.At(kWidth / 2, kHeight / 2), {0, 0, 0, 255}, 1, "green vertices × blue texture");

    // A new version replaces the copy held under id 5 and does not add a second one, so one mesh
    // is cached after three draws.
    EXPECT_EQ(renderer->CachedMeshCount(), 1u);
    renderer->ForgetMesh(5);
    renderer->ForgetTexture(9);
    EXPECT_EQ(renderer->CachedMeshCount(), 0u);
    EXPECT_EQ(renderer->CachedTextureCount(), 0u);
}

TEST_F(RendererTest, FillAmountCoversTheExpectedPartOfTheImage) {
    struct Case {
        const char* name;
        FillMethod method;
        float amount;
        int origin;
        bool clockwise;
        // Filled or not at the quadrant centres: bottom-left, bottom-right, top-left, top-right.
        std::array<bool, 4> filled;
    };
    // Origins count from 0 as left or right for horizontal fills, and as bottom, right, top for
    // the full circle. From the bottom, three quarters clockwise pass bottom-left, top-left and
    // top-right, so only bottom-right stays empty. A half circle about the bottom starts at the
    // left and is vertical after 0.5, filling the left half. About the bottom-left corner, 0.3 of
    // 90 degrees is 27 degrees from the vertical, enough for the top-left centre only. Without a
    // fill method the amount is ignored.
    const Case cases[] = {
        {"none", FillMethod::None, 0.1f, 0, true, {true, true, true, true}},
        {"horizontal from the left", FillMethod::Horizontal, 0.5f, 0, true, {true, false, true, false}},
        {"horizontal from the right", FillMethod::Horizontal, 0.5f, 1, true, {false, true, false, true}},
        {"vertical from the bottom", FillMethod::Vertical, 0.3f, 0, true, {true, true, false, false}},
        {"vertical empty", FillMethod::Vertical, 0.0f, 0, true, {false, false, false, false}},
        {"radial quarter from the top, clockwise",
         FillMethod::Radial360,
         0.25f,
         2,
         true,
         {false, false, false, true}},
        {"radial quarter from the top, counter-clockwise",
         FillMethod::Radial360,
         0.25f,
         2,
         false,
         {false, false, true, false}},
        {"radial three quarters from the bottom",
         FillMethod::Radial360,
         0.75f,
         0,
         true,
         {true, false, true, true}},
        {"radial full", FillMethod::Radial360, 1.0f, 1, true, {true, true, true, true}},
        {"half circle about the bottom, clockwise",
         FillMethod::Radial180,
         0.5f,
         0,
         true,
         {true, false, true, false}},
        {"half circle about the top, counter-clockwise",
         FillMethod::Radial180,
         0.5f,
         2,
         false,
         {true, false, true, false}},
        {"quarter about the bottom-left corner",
         FillMethod::Radial90,
         0.3f,
         0,
         true,
         {false, false, true, false}},
        {"quarter about the top-right corner",
         FillMethod::Radial90,
         0.4f,
         2,
         false,
         {false, false, true, false}},
    };
    const Rect rect(20, 40, 80, 120);
    for (const auto& c : cases) {
        Image img = Frame([&] {
            renderer->BeginCanvas(kWidth, kHeight);
            UiImage gauge;
            gauge.rect = rect;
            gauge.fill = c.method;
            gauge.fillAmount = c.amount;
            gauge.fillOrigin = c.origin;
            gauge.fillClockwise = c.clockwise;
            renderer->DrawImage(gauge);
            renderer->EndCanvas();
        });
        // Centres of the quadrants of a rectangle from (20, 40) to (100, 160). A vertical fill of
        // 0.3 ends at 40 + 36 = 76, above the lower centres at 70 and below the upper ones at 130.
        const int qx[2] = {40, 80};
        const int qy[2] = {70, 130};
        for (int q = 0; q < 4; ++q) {
            // q % 2 picks left or right and q / 2 bottom or top, which is the order of the filled
            // array. A white pixel adds up to 765, an empty one to 0.
            bool lit = Brightness(AtYUp(img, qx[q % 2], qy[q / 2])) > 700;
            EXPECT_EQ(lit, c.filled[static_cast<std::size_t>(q)]) << c.name << ", quadrant " << q;
        }
        EXPECT_EQ(Brightness(AtYUp(img, 10, 10)), 0) << c.name << ": nothing outside the rectangle";
    }
}

TEST_F(RendererTest, SlicedImagesKeepTheirBordersAndGreyscaleTurnsColoursGrey) {
    // 4 × 4: a one-pixel red ring around a green middle.
    std::vector<std::uint8_t> px;
    // The pattern looks the same upside down and mirrored, so the checks do not depend on the
    // texture's row order.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            bool ring = x == 0 || y == 0 || x == 3 || y == 3;
            px.insert(px.end(), {static_cast<std::uint8_t>(ring ? 255 : 0),
                                 static_cast<std::uint8_t>(ring ? 0 : 255), 0, 255});
        }
    }
    TextureView ring{21, 0, 4, 4, px.data(), TextureWrap::Clamp, TextureFilter::Point};
    QuadMesh quad;
    Image img = Frame([&] {
        renderer->BeginCamera(CameraAtOrigin(aspect));
        SurfaceParams grey{Color(1, 0, 0), nullptr, {1, 1, 0, 0}, false};
        grey.grayscale = 1.0f;
        // Placed 1.2 / 1.73 * 100 = 69 rows above the centre and 17 rows to each side of that,
        // clear of the canvas images at the bottom.
        renderer->DrawMesh(quad.View(1),
                           Matrix4x4::TRS({0, 1.2f, 3}, Quaternion::Identity(), {0.3f, 0.3f, 1}), grey);
        renderer->EndCamera();
        renderer->BeginCanvas(kWidth, kHeight);
        UiImage sliced;
        sliced.rect = Rect(0, 0, 80, 80);
        sliced.texture = &ring;
        // The border is in canvas units and uvBorder is a share of the texture: each 10-unit edge
        // shows a quarter of it, exactly the one-texel ring.
        sliced.border = {10, 10, 10, 10};
        sliced.uvBorder = {0.25f, 0.25f, 0.25f, 0.25f};
        renderer->DrawImage(sliced);
        UiImage halfGrey;
        halfGrey.rect = Rect(90, 0, 20, 20);
        halfGrey.color = Color(1, 0, 0);
        halfGrey.grayscale = 0.5f;
        renderer->DrawImage(halfGrey);
        renderer->EndCanvas();
    });
    ExpectNear(AtYUp(img, 5, 40), {255, 0, 0, 255}, 1, "left border of the sliced image");
    // x = 15 is just past the 10-unit border. Plain stretching would read texel 15 / 80 * 4 =
    // 0.75, still the red ring, so green here shows that the borders kept their width.
    ExpectNear(AtYUp(img, 15, 40), {0, 255, 0, 255}, 1,
               "just inside the border: the middle, not a stretched ring");
    ExpectNear(AtYUp(img, 40, 75), {255, 0, 0, 255}, 1, "top border");
    // Pure red has a grey value of 0.299 * 255 = 76. Half way there, red is (255 + 76) / 2 = 166
    // and the other channels are 38.
    ExpectNear(AtYUp(img, 100, 10), {166, 38, 38, 255}, 2, "red half way to its grey");
    // Samples 60 rows above the centre, inside the quad's 52 to 87.
    ExpectNear(img.At(kWidth / 2, kHeight / 2 - static_cast<int>(kHeight * 0.3f)), {76, 76, 76, 255}, 2,
               "red surface in full grey");
}

TEST_F(RendererTest, DrawCallsCountMeshesAndBatchedUi) {
    CubeMesh cube;
    const std::uint8_t pixel[] = {255, 255, 0, 255};
    TextureView sprite{11, 0, 1, 1, pixel};
    // Panels and labels alternate, so the batch has to keep drawing order as well: each black
    // label must stay on top of its own white panel.
    auto ui = [&](bool withSprite) {
        renderer->BeginCanvas(kWidth, kHeight);
        for (int i = 0; i < 3; ++i) {
            UiImage panel;
            panel.rect = Rect(0, static_cast<float>(i) * 30, 50, 20);
            renderer->DrawImage(panel);
            UiText label;
            label.rect = panel.rect;
            label.text = "OK";
            label.color = Color::Black();
            renderer->DrawText(label);
        }
        if (withSprite) {
            UiImage icon;
            icon.rect = Rect(60, 0, 20, 20);
            icon.texture = &sprite;
            renderer->DrawImage(icon);
        }
        renderer->EndCanvas();
    };
    // One draw for each of the four cubes, though they share a mesh, plus one for the canvas.
    Frame([&] {
        renderer->BeginCamera(CameraAtOrigin(aspect));
        for (int i = 0; i < 4; ++i) {
            renderer->DrawMesh(cube.View(), Matrix4x4::Translate({static_cast<float>(i) - 1.5f, 0, 6}), {});
        }
        renderer->EndCamera();
        ui(false);
    });
    // Plain panels take the atlas' white block, so they batch with the text: one UI draw.
    EXPECT_EQ(renderer->LastFrameStats().drawCalls, 5);
    // 12 triangles for each cube, 2 for each panel and 2 for each of the two letters of "OK": 48 +
    // 6 + 12 = 66.
    EXPECT_EQ(renderer->LastFrameStats().triangles, 4 * 12 + 3 * 2 + 3 * 2 * 2);
    // This frame has no camera pass, so its count is that of the canvas alone; the counters cover
    // just the last frame.
    Frame([&] { ui(true); });
    EXPECT_EQ(renderer->LastFrameStats().drawCalls, 2) << "a sprite texture starts a second batch";
}

TEST_F(RendererTest, BadMeshesAreSkippedWithAnError) {
    // Has to exist before the frame is drawn, since the error is logged while the meshes are
    // submitted.
    engine::LogCapture logs;
    QuadMesh quad;
    // The quad has four vertices, so 99 points past them. The whole mesh is refused, including the
    // part that valid indices describe.
    quad.indices = {0, 1, 99};
    QuadMesh empty;
    empty.positions.clear();
    Image img = Frame([&] {
        renderer->BeginCamera(CameraAtOrigin(aspect));
        renderer->DrawMesh(quad.View(3), Matrix4x4::Translate({0, 0, 2}),
                           {Color::White(), nullptr, {}, false});
        renderer->DrawMesh(empty.View(4), Matrix4x4::Translate({0, 0, 2}),
                           {Color::White(), nullptr, {}, false});
        renderer->EndCamera();
    });
    // The background is black too, so the draw count has to confirm that neither mesh reached the
    // driver.
    EXPECT_EQ(Brightness(img.At(kWidth / 2, kHeight / 2)), 0);
    EXPECT_EQ(renderer->LastFrameStats().drawCalls, 0);
    EXPECT_TRUE(logs.Contains("mesh 3 has indices past its vertex count 4", engine::LogLevel::Error));
}

TEST_F(RendererTest, ScreenshotIsTheLastFrameAndTheDebugLineShowsWhenOn) {
    EXPECT_TRUE(renderer->ReadFrame().Empty()) << "no frame yet";
    CubeMesh cube(Color(0.2f, 0.8f, 0.9f));
    auto scene = [&] {
        CameraParams cam = CameraAtOrigin(aspect);
        cam.background = Color(0.5f, 0.5f, 0.5f);
        renderer->BeginCamera(cam);
        renderer->DrawMesh(cube.View(), Matrix4x4::Translate({0, 0, 3}), {});
        renderer->EndCamera();
    };
    Image plain = Frame(scene);
    // The setting lasts, so the next frame of the same scene differs from the first only by the
    // line.
    renderer->SetDebugLineVisible(true);
    Image withLine = Frame(scene);
    // Image row 0 is the top. Of the 8 * 120 = 960 pixels looked at, more than one full row's
    // worth must change, while the centre of the picture stays the same.
    int changedTop = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            changedTop += plain.At(x, y) == withLine.At(x, y) ? 0 : 1;
        }
    }
    EXPECT_GT(changedTop, kWidth) << "the debug line darkens the top rows";
    EXPECT_EQ(plain.At(kWidth / 2, kHeight / 2), withLine.At(kWidth / 2, kHeight / 2));

    // The process id keeps parallel runs from writing the same file.
    const auto path =
        std::filesystem::temp_directory_path() / ("drill_shot_" + std::to_string(::getpid()) + ".png");
    std::string error;
    // Reads the frame again without drawing: it is still the one with the debug line, which the
    // file is compared with.
    ASSERT_TRUE(WritePng(path.string(), renderer->ReadFrame(), error)) << error;
    Image back;
    ASSERT_TRUE(ReadPng(path.string(), back, error)) << error;
    std::filesystem::remove(path);
    EXPECT_EQ(back.width, kWidth);
    // PNG is lossless, so the pixels must be equal with no tolerance.
    EXPECT_EQ(back.pixels, withLine.pixels);
}

}  // namespace
}  // namespace platform::desktop::testing
