// A frame of a game-sized scene at 540×960 on whatever GL the machine has (llvmpipe in CI): the earth
// cylinder with a generated texture scrolling, a shaft of segments, a rig with three spinning drill heads,
// cars, a sky, and a HUD of bars, a filled gauge, a button and labels. Reports the median frame time and
// the draw calls and triangles per frame.

#include <benchmark/benchmark.h>

#include <engine/core/player.h>
#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/mesh_primitives.h>
#include <engine/render/renderer.h>
#include <engine/render/texture.h>
#include <engine/ui/ui.h>
#include <platform/desktop/desktop_backend.h>

#include <cmath>
#include <memory>

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

std::shared_ptr<engine::Material> Lit(Color c) {
    auto m = engine::Material::Create("Standard");
    m->SetMainColor(c);
    return m;
}

// The mesh and material come in as shared pointers by value and are moved into the components, so
// a caller that keeps its own copy can give one mesh to many objects. Build does so with segment,
// cone and car, while each of those objects gets its material from its own call to Lit.
engine::GameObject& MeshObject(engine::Scene& scene, const char* name, std::shared_ptr<engine::Mesh> mesh,
                               std::shared_ptr<engine::Material> material, Vector3 pos, Vector3 scale) {
    auto& go = scene.CreateGameObject(name);
    go.transform().SetPosition(pos);
    go.transform().SetLocalScale(scale);
    go.AddComponent<engine::MeshFilter>(std::move(mesh));
    go.AddComponent<engine::MeshRenderer>(std::move(material));
    return go;
}

// One point serves for both anchors and the pivot is the middle, so pos places the rect's centre
// and size is its own extent, not a stretch between two anchors. Label hangs from the button, the
// other rects from the canvas.
engine::GameObject& UiRect(engine::GameObject& parent, const char* name, Vector2 anchor, Vector2 pos,
                           Vector2 size) {
    auto& go = engine::ui::CreateUiObject(name, parent.transform());
    auto* rt = engine::ui::AsRect(go.transform());
    rt->SetAnchors(anchor, anchor);
    rt->SetPivot({0.5f, 0.5f});
    rt->SetAnchoredPosition(pos);
    rt->SetSize(size);
    return go;
}

// What Build hands to the frame loop: the material, transforms and image that are changed before
// each RunFrame. The raw pointers do not own their targets, so they are good only while the player
// that loaded the scene lives.
struct BenchScene {
    std::shared_ptr<engine::Material> earth;
    std::vector<engine::Transform*> heads;
    engine::ui::Image* gauge = nullptr;
};
// Global because Build receives nothing but the Scene. Build appends to heads, so this must be
// empty before the scene is built again, or the next run would also turn transforms of a destroyed
// player.
BenchScene g_scene;

// The first frame reads g_scene before it calls RunFrame, so Build has to have run by the time
// LoadScene returns.
void Build(engine::Scene& scene) {
    auto& camObj = scene.CreateGameObject("Camera");
    camObj.transform().SetPosition({0, 2.5f, -9});
    camObj.transform().SetRotation(Quaternion::Euler(12, 0, 0));
    auto& cam = camObj.AddComponent<engine::Camera>();
    cam.clearFlags = engine::CameraClearFlags::Skybox;
    cam.backgroundColor = Color(0.35f, 0.6f, 0.95f);
    auto& sun = scene.CreateGameObject("Sun");
    sun.transform().SetRotation(Quaternion::Euler(50, -30, 0));
    sun.AddComponent<engine::Light>();

    auto tex = engine::Texture2D::Create(256, 128, "earth");
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            // The waves add at most 0.4 either way, so n stays within 0.1 to 0.9 and each channel
            // lands inside 0 to 1 without clamping: red, for example, stays between 0.245 and
            // 0.605.
            float n =
                0.5f + 0.25f * std::sin(x * 0.21f) * std::cos(y * 0.17f) + 0.15f * std::sin((x + y) * 0.05f);
            tex->SetPixel(x, y, Color(0.45f * n + 0.2f, 0.3f * n + 0.12f, 0.15f * n + 0.05f));
        }
    }
    tex->Apply();
    g_scene.earth = Lit(Color::White());
    g_scene.earth->SetMainTexture(tex);
    auto& earth = MeshObject(scene, "Earth", engine::MeshPrimitives::Cylinder(6, 30, 48, false),
                             g_scene.earth, {0, -8, 8}, Vector3::One());
    // The quarter turn about Z carries the local Y axis onto -X, across the view of a camera that
    // looks mainly along +Z.
    earth.transform().SetRotation(Quaternion::Euler(0, 0, 90));
    auto segment = engine::MeshPrimitives::Cube(1);
    for (int i = 0; i < 24; ++i) {
        Color c = i % 2 == 0 ? Color(0.55f, 0.38f, 0.25f) : Color(0.48f, 0.33f, 0.22f);
        MeshObject(scene, "Segment", segment, Lit(c), {0, -1.0f - i * 1.1f, 0}, {3, 1, 3});
    }
    MeshObject(scene, "Rig", engine::MeshPrimitives::Cube(1), Lit(Color(0.95f, 0.75f, 0.1f)), {0, 1.5f, 0},
               {2, 1.2f, 2});
    auto cone = engine::MeshPrimitives::Cylinder(0.4f, 1.2f, 16, true);
    for (int i = 0; i < 3; ++i) {
        auto& head = MeshObject(scene, "Head", cone, Lit(Color(0.7f, 0.72f, 0.78f)),
                                {(i - 1) * 0.7f, 0.5f, 0}, Vector3::One());
        g_scene.heads.push_back(&head.transform());
    }
    auto car = engine::MeshPrimitives::Cube(1);
    for (int i = 0; i < 5; ++i) {
        // y = -1.6 less half the 0.8 height puts the car's underside at -2, which is 6 above the
        // earth's centre at -8. The green byte runs from 60 to 180, so it fits the eight bits
        // FromBytes takes.
        MeshObject(scene, "Car", car, Lit(Color::FromBytes(220, 60 + i * 30, 60)), {-6.0f + i * 3, -1.6f, 8},
                   {1.6f, 0.8f, 0.9f});
    }

    auto& canvasObj = engine::ui::CreateUiObject(scene, "Hud");
    auto& canvas = canvasObj.AddComponent<engine::ui::Canvas>();
    canvas.SetReferenceResolution({1080, 1920}, 0.5f);
    UiRect(canvasObj, "BarBack", {0.5f, 1}, {0, -120}, {800, 50})
        .AddComponent<engine::ui::Image>()
        .SetColor(Color(0, 0, 0, 0.35f));
    // Shares BarBack's centre but is 20 narrower and 16 less high, which leaves a border of 10 at
    // the sides and 8 above and below. Its amount stays at 0.6; the gauge is the image that
    // animates.
    auto& fill =
        UiRect(canvasObj, "BarFill", {0.5f, 1}, {0, -120}, {780, 34}).AddComponent<engine::ui::Image>();
    fill.SetColor(Color(0.3f, 0.9f, 0.4f));
    fill.SetType(engine::ui::ImageType::Filled);
    fill.SetFillAmount(0.6f);
    auto& dist = UiRect(canvasObj, "Distance", {0.5f, 1}, {0, -190}, {800, 60})
                     .AddComponent<engine::ui::Text>("124 m");
    dist.SetFontSize(48);
    dist.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
    auto& gauge =
        UiRect(canvasObj, "Lever", {1, 0}, {-160, 420}, {200, 200}).AddComponent<engine::ui::Image>();
    gauge.SetType(engine::ui::ImageType::Filled);
    gauge.SetFillMethod(engine::ui::FillMethod::Radial360);
    gauge.SetColor(Color(1, 0.6f, 0.1f));
    g_scene.gauge = &gauge;
    auto& button = UiRect(canvasObj, "Drill", {0.5f, 0}, {0, 200}, {520, 150});
    button.AddComponent<engine::ui::Image>().SetColor(Color(0.2f, 0.55f, 1));
    auto& label =
        UiRect(button, "Label", {0.5f, 0.5f}, {0, 0}, {520, 150}).AddComponent<engine::ui::Text>("DRILL");
    label.SetFontSize(64);
    label.SetAlignment(engine::ui::TextAnchor::MiddleCenter);
}

// Argument 0: off-screen. Argument 1: a real window (under Xvfb or a desktop), with the copy to the
// window and the swap (vsync off, so the swap does not wait for a display refresh).
void BM_GameSceneFrame(benchmark::State& state) {
    const bool window = state.range(0) == 1;
    // Only the window variant needs a display. Returning here, before anything is built, reports
    // this variant as skipped and lets the off-screen ones still run.
    if (window && !platform::desktop::HasDisplay()) {
        state.SkipWithError("no display for the window variant (run under xvfb-run)");
        return;
    }
    platform::desktop::DesktopOptions options;
    options.window.mode =
        window ? platform::desktop::DisplayMode::Window : platform::desktop::DisplayMode::Offscreen;
    options.window.vsync = false;
    options.debugLine = true;
    options.antialiasSamples = static_cast<int>(state.range(1));
    std::string error;
    auto backend = platform::desktop::DesktopBackend::Create(options, error);
    if (!backend) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    engine::ApplicationSettings settings;
    settings.targetFrameRate = 0;
    auto player = std::make_unique<engine::Player>(*backend, settings);
    player->Scenes().RegisterScene("Bench", Build);
    player->Scenes().LoadScene("Bench");
    float t = 0;
    auto frame = [&] {
        // A fixed step, not measured time, so slow and fast machines go through the same sequence
        // of poses. The five warm-up calls advance it too, so the first measured frame has t =
        // 0.1.
        t += 1.0f / 60.0f;
        g_scene.earth->SetMainTextureOffset({t * 0.2f, 0});
        for (std::size_t i = 0; i < g_scene.heads.size(); ++i) {
            // Head i makes i + 1 turns per simulated second: 6, 12 and 18 degrees a frame.
            g_scene.heads[i]->SetRotation(Quaternion::Euler(0, t * 360.0f * static_cast<float>(i + 1), 0));
        }
        g_scene.gauge->SetFillAmount(0.5f + 0.5f * std::sin(t));
        player->RunFrame();
        backend->Renderer().Finish();
    };
    for (int i = 0; i < 5; ++i) {
        frame();  // uploads and atlas baking happen here, not in the measured frames
    }
    for (auto _ : state) {
        frame();
    }
    // Figures of the last frame alone, not sums over the run. They are read before the player is
    // destroyed.
    state.counters["draw_calls"] = backend->LastFrameStats().drawCalls;
    state.counters["triangles"] = backend->LastFrameStats().triangles;
    state.counters["width"] = backend->Screen().width;
    state.counters["height"] = backend->Screen().height;
    // Asked of the renderer, not copied from the argument, so the report shows the sample count in
    // effect.
    state.counters["samples"] = backend->Renderer().Multisample();
    std::string shotError;
    if (const char* shot = std::getenv("DRILL_BENCH_SHOT")) {
        backend->SaveScreenshot(shot, shotError);
    }
    // The order matters: the player was built on *backend, so it goes while backend still exists.
    // Clearing g_scene then drops its pointers into the dead scene and its share of the earth
    // material, also before backend is destroyed at the end of the function.
    player.reset();
    g_scene = BenchScene{};
}
// Each view without and with 4x multisampling, the game window's anti-aliasing.
BENCHMARK(BM_GameSceneFrame)
    ->ArgNames({"window", "samples"})
    ->Args({0, 0})
    ->Args({0, 4})
    ->Args({1, 0})
    ->Args({1, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
