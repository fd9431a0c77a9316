// Drawing a steady frame must not touch the heap: caches are filled, buffers keep their capacity. This
// binary counts every global operator new while frames run, so it lives apart from the other tests.
#include <gtest/gtest.h>

#include <engine/core/player.h>
#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/mesh_primitives.h>
#include <engine/render/particle_system.h>
#include <engine/render/renderer.h>
#include <engine/render/texture.h>
#include <engine/ui/ui.h>
#include <fw/shading/shader_settings.h>
#include <platform/desktop/desktop_backend.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <test_support/alloc_counter.h>
#include "gl_fixture.h"

namespace {

using engine::Color;

// Fills one scene with several kinds of drawable: a textured cube, a transparent pane, particles,
// and a canvas holding a radial fill, a gradient and a text. The test registers this function as a
// scene builder, loads the scene on an offscreen backend and runs a few whole frames. It then
// presents the same player repeatedly without advancing it and adds up the allocations seen around
// each call. The light settings applied here reach global shader state, which the test resets near
// its end.
void Build(engine::Scene& scene) {
    auto& camObj = scene.CreateGameObject("Camera");
    camObj.transform().SetPosition({0, 0, -5});
    camObj.AddComponent<engine::Camera>().clearFlags = engine::CameraClearFlags::Skybox;
    scene.CreateGameObject("Sun").AddComponent<engine::Light>();
    // Every shader setting on, so reading the globals is measured too; a vignette over the camera.
    auto& light = scene.CreateGameObject("LightSettings").AddComponent<fw::shading::LightSettings>();
    auto lut = engine::Texture2D::Create(16, 4, "lut");
    light.screenSpaceFog = true;
    light.lut = lut;
    light.lutColors = 4;
    light.useGrayscale = true;
    light.grayscaleProgress = 0.5f;
    light.Apply();
    camObj.AddComponent<fw::shading::VignetteRenderer>();

    auto texture = engine::Texture2D::Create(8, 8, "checker");
    auto material = engine::Material::Create("Standard");
    material->SetMainTexture(texture);
    material->SetMainTextureOffset({0.25f, 0});
    auto& cube = scene.CreateGameObject("Cube");
    cube.AddComponent<engine::MeshFilter>(engine::MeshPrimitives::Cube());
    cube.AddComponent<engine::MeshRenderer>(material);
    auto glass = engine::Material::Create("Unlit/Color");
    glass->SetMainColor(Color(1, 1, 1, 0.4f));
    glass->SetRenderQueue(engine::render_queue::kTransparent);
    auto& pane = scene.CreateGameObject("Pane");
    pane.AddComponent<engine::MeshFilter>(engine::MeshPrimitives::Quad(2, 2));
    pane.AddComponent<engine::MeshRenderer>(glass);
    auto& sparks = scene.CreateGameObject("Sparks").AddComponent<engine::ParticleSystem>();
    // Emitted at once, so there are particles to draw without waiting for emission over time.
    sparks.Emit(20);

    auto& canvasObj = engine::ui::CreateUiObject(scene, "Hud");
    canvasObj.AddComponent<engine::ui::Canvas>();
    auto& bar = engine::ui::CreateUiObject("Bar", canvasObj.transform());
    auto& fill = bar.AddComponent<engine::ui::Image>();
    fill.SetType(engine::ui::ImageType::Filled);
    fill.SetFillMethod(engine::ui::FillMethod::Radial360);
    // A fill of 0.4 covers 144 of the 360 degrees, so the image is a partial shape and not a plain
    // rectangle.
    fill.SetFillAmount(0.4f);
    auto& gradient = engine::ui::CreateUiObject("Gradient", canvasObj.transform());
    gradient.AddComponent<fw::shading::UIGradient>().gradient =
        engine::Gradient::Between(Color::Red(), Color::Blue());
    auto& label = engine::ui::CreateUiObject("Label", canvasObj.transform());
    label.AddComponent<engine::ui::Text>("Distance 42 m");
}

TEST(DesktopSteadyFrame, DrawsWithoutHeapAllocation) {
    platform::desktop::DesktopOptions options;
    options.window.mode = platform::desktop::DisplayMode::Offscreen;
    options.window.width = 90;
    options.window.height = 160;
    options.debugLine = true;
    std::string error;
    auto backend = platform::desktop::DesktopBackend::Create(options, error);
    // Without a GL context the test is skipped, not failed, so a green run on such a machine says
    // nothing about allocations.
    if (!backend) {
        GTEST_SKIP() << "no GL context can be created here: " << error;
    }
    platform::desktop::testing::PinLoadedLibraries();
    engine::ApplicationSettings settings;
    settings.targetFrameRate = 0;
    engine::Player player(*backend, settings);
    player.Scenes().RegisterScene("Steady", Build);
    ASSERT_NE(player.Scenes().LoadScene("Steady"), nullptr);
    // These frames run outside the counted window, so whatever is allocated on first use is not
    // held against the drawing.
    for (int i = 0; i < 5; ++i) {
        player.RunFrame();
    }
    // Only the drawing is measured: the engine's own frame has its own test.
    std::uint64_t counted = 0;
    for (int i = 0; i < 10; ++i) {
        // The counter is a running total, so only the difference across Present matters: 1200
        // before and 1200 after adds 0, whatever setup allocated earlier.
        const std::uint64_t countedFrom = test_support::AllocationCount();
        backend->Present(player);
        counted += test_support::AllocationCount() - countedFrom;
    }
    EXPECT_EQ(counted, 0u);
    engine::Shader::ResetGlobals();
    // A frame that draws nothing would also count zero allocations; this shows that the measured
    // frames really drew the scene.
    EXPECT_GT(backend->LastFrameStats().drawCalls, 3);
}

}  // namespace
