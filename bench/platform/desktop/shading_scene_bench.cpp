// The window frame of the gallery's shading scene (960x640: pillars, ground, captions) with each shader
// setting alone, none and all, on whatever GL the machine has (llvmpipe, the software rasteriser, in CI).
// The ratios after the table say what each setting costs over the plain frame.

#include <bench_support/ratios.h>
#include <benchmark/benchmark.h>

#include "techart_scenes.h"

#include <engine/core/player.h>
#include <engine/log.h>
#include <platform/desktop/desktop_backend.h>

#include <chrono>
#include <memory>

namespace {

enum Setting : int { kNone, kFog, kLut, kGrayscale, kVignette, kAll };

void BM_ShadingSceneFrame(benchmark::State& state) {
    const auto setting = static_cast<Setting>(state.range(0));
    platform::desktop::DesktopOptions options;
    options.window.mode = platform::desktop::DisplayMode::Offscreen;
    options.window.width = 960;
    options.window.height = 640;
    options.window.vsync = false;
    std::string error;
    auto backend = platform::desktop::DesktopBackend::Create(options, error);
    if (!backend) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    engine::ApplicationSettings settings;
    settings.targetFrameRate = 0;
    auto player = std::make_unique<engine::Player>(*backend, settings);
    gallery::RegisterTechartScene("shading", *player);
    player->Scenes().LoadScene("shading");
    player->RunFrame();  // Start publishes the defaults
    auto* controller = player->Scenes().FindFirstObjectOfType<gallery::ShadingController>();
    if (controller == nullptr) {
        state.SkipWithError("the shading scene has no controller");
        return;
    }
    controller->Set(setting == kFog || setting == kAll, setting == kLut || setting == kAll,
                    setting == kGrayscale || setting == kAll, setting == kVignette || setting == kAll);
    for (int i = 0; i < 5; ++i) {
        player->RunFrame();  // uploads (the lookup texture among them) happen here
        backend->Renderer().Finish();
    }
    // Timed by the wall clock: most of a software frame is spent in the rasteriser's threads.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        player->RunFrame();
        backend->Renderer().Finish();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["draw_calls"] = backend->LastFrameStats().drawCalls;
    player.reset();
}
BENCHMARK(BM_ShadingSceneFrame)
    ->ArgName("setting")
    ->DenseRange(kNone, kAll)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(0.5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // Settings: 0 none, 1 fog, 2 LUT, 3 grayscale, 4 vignette, 5 all.
    engine::log::SetLevel(engine::LogLevel::Error);
    const char* base = "BM_ShadingSceneFrame/setting:0/min_time:0.500/repeats:3/manual_time";
    std::vector<bench_support::Ratio> ratios;
    for (int s = 1; s <= 5; ++s) {
        ratios.push_back(
            {"BM_ShadingSceneFrame/setting:" + std::to_string(s) + "/min_time:0.500/repeats:3/manual_time",
             base});
    }
    return bench_support::RunWithRatios(argc, argv, ratios);
}
