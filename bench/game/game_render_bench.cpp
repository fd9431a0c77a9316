// The real game scene drawn by the desktop renderer at the window's 540 x 960, uncapped (no frame
// pacing, no vsync): each iteration steps the game one frame on virtual time and draws it.
//   BM_GameRenderFrame/view:0   mid-run in the bore (full speed, half the run covered)
//   BM_GameRenderFrame/view:1   the win window over the stopped rig, confetti falling
// window:0 renders off-screen, window:1 into a real window and swaps (run under xvfb-run without a
// desktop). aa is the anti-aliasing as `drillrun --antialias` takes it: 0 none, 1 the edge filter,
// 2 and 4 multisampling with that many samples. Reports the time per frame, draw calls, triangles and
// the shader programs its frames built after the game's warm-up (programs_built, 0 when it covers them)
// and the CPU time of all the process' threads per frame (process_cpu_ms: the software rasteriser's too);
// run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true for medians.
#include <drill/art/art_kit.h>
#include <drill/game_config.h>
#include <drill/mesh_variants.h>
#include <drill/run_windows.h>

#include <benchmark/benchmark.h>
#include <engine/ui/selectable.h>
#include <platform/desktop/gl_renderer.h>
#include <platform/desktop/gl_window.h>
#include <platform/desktop/scene_renderer.h>
#include "game_world.h"

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_GameRenderFrame(benchmark::State& state) {
    const bool win = state.range(0) == 1;
    const bool window = state.range(1) == 1;
    if (window && !platform::desktop::HasDisplay()) {
        state.SkipWithError("no display for the window variant (run under xvfb-run)");
        return;
    }
    platform::desktop::WindowOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.vsync = false;
    options.mode =
        window ? platform::desktop::DisplayMode::Window : platform::desktop::DisplayMode::Offscreen;
    std::string error;
    std::unique_ptr<platform::desktop::GlWindow> gl = platform::desktop::GlWindow::Create(options, error);
    std::unique_ptr<platform::desktop::GlRenderer> renderer =
        gl ? platform::desktop::GlRenderer::Create(gl->IsGles(), error) : nullptr;
    if (!renderer) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    const int aa = static_cast<int>(state.range(2));
    renderer->SetMultisample(aa);
    renderer->SetEdgeFilter(aa == 1);
    // As the game does behind its splash; programs_built counts what the frames still had to build.
    renderer->WarmUp(drill::GameMeshVariants());
    const int warmed = renderer->ProgramsBuilt();
    {
        platform::headless::TestWorldOptions portrait;
        portrait.screen = {kWidth, kHeight, 160.0f, {0, 0, kWidth, kHeight}};
        drill::testing::GameWorld game(drill::LoadGameConfig(drill::DefaultAssetsDir()), 7, portrait);
        platform::desktop::SceneRenderer scenes(*renderer);
        scenes.SetSpriteResolver([](const std::string& name) {
            return platform::desktop::Sprite{drill::art::ArtKit::Shared().FindTexture(name)};
        });
        game.world.Step(2);
        game.Find<drill::LevelInfoWindow>()->SpeedSlider()->SetValue(1.0f);
        const engine::ui::Slider& covered = *game.Find<drill::LevelInfoWindow>()->DistanceSlider();
        drill::WinWindow& winWindow = *game.Find<drill::WinWindow>();
        game.world.StepUntil(
            [&] { return win ? winWindow.WinButton()->IsInteractable() : covered.NormalizedValue() >= 0.5f; },
            60 * 60);
        auto frame = [&] {
            game.world.Step(1);
            scenes.Render(game.world.Scenes(), kWidth, kHeight);
            renderer->EndFrame(window);
            if (window) {
                gl->Swap();
            }
            renderer->Finish();
        };
        for (int i = 0; i < 5; ++i) {
            frame();  // uploads and texture generation happen here, not in the measured frames
        }
        // CPU time of every thread of the process (the rasteriser's included) per frame: the work a frame
        // costs, which moves far less with other load on a shared machine than the wall time does.
        const double cpu0 = ProcessCpuMs();
        for (auto _ : state) {
            frame();
        }
        state.counters["process_cpu_ms"] =
            (ProcessCpuMs() - cpu0) /
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["draw_calls"] = renderer->LastFrameStats().drawCalls;
        state.counters["triangles"] = renderer->LastFrameStats().triangles;
        state.counters["programs_built"] = renderer->ProgramsBuilt() - warmed;
    }
    renderer.reset();
}
BENCHMARK(BM_GameRenderFrame)
    ->ArgNames({"view", "window", "aa"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1, 2, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
