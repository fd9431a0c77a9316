// The game screen's stage bar: a steady frame of the game screen while the bar and its fills animate,
// beside the same frame with the bar still (the floor: everything a frame does but the bar's tweens); and
// Init of a 20-stage level on items made earlier, beside writing the same labels, activity and final sizes
// by hand (Init tweens the filled and current items instead, so its own call may cost less than that floor:
// the rest is paid by the frames that animate them). Each reports heap allocations, which should be zero in a
// frame once warm.
#include <fw/screens/main_screen.h>
#include <fw/screens/stage_bar.h>

#include <engine/core/scene.h>
#include <engine/tween/tween.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <benchmark/benchmark.h>

#include <test_support/alloc_counter.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {

using fw::screens::GameScreenWindowData;
using fw::screens::GameScreenWindowView;
using fw::screens::StageBar;

struct Screen {
    Screen() {
        tweens.Attach(world.Player());
        world.RegisterScene("Ui", [this](engine::Scene& scene) {
            engine::GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
            root.AddComponent<engine::ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.5f);
            view = &fw::screens::BuildGameScreenView(scene, &root.transform(), &tweens);
        });
        world.LoadScene("Ui");
        world.Step(2);
    }
    ~Screen() { tweens.Detach(); }
    StageBar& Bar() { return *view->stageBar.Get(); }

    engine::TweenManager tweens;
    platform::headless::TestWorld world;
    GameScreenWindowView* view = nullptr;
};

// One frame per iteration; allocations and the median frame in microseconds as counters.
double MeasureFrames(benchmark::State& state, Screen& s) {
    const std::uint64_t before = test_support::AllocationCount();
    std::int64_t frames = 0;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.world.Step();
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        ++frames;
    }
    const double perFrame = total / static_cast<double>(frames > 0 ? frames : 1);
    state.counters["allocs/frame"] = static_cast<double>(test_support::AllocationCount() - before) /
                                     static_cast<double>(frames > 0 ? frames : 1);
    state.counters["us/frame"] = perFrame;
    return perFrame;
}

double gStillFrame = 0;

void BM_GameScreenFrameBarStill(benchmark::State& state) {
    Screen s;
    s.view->Draw({3, 1, 5, true});
    s.world.Step(60);  // every animation ended
    gStillFrame = MeasureFrames(state, s);
}
BENCHMARK(BM_GameScreenFrameBarStill)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_GameScreenFrameBarAnimating(benchmark::State& state) {
    Screen s;
    // Long animations, so every measured frame moves the bar's scale and five fills.
    s.Bar().showDuration = 1e6f;
    s.view->Draw({3, 0, 5, true});
    for (const auto& item : s.Bar().SpawnedStages()) {
        item.Get()->animationDuration = 1e6f;
        item.Get()->SetCompleted();
    }
    s.world.Step(30);
    const double frame = MeasureFrames(state, s);
    if (!s.Bar().Animating()) {
        state.SkipWithError("the bar stopped animating");
    }
    state.counters["x_still"] = gStillFrame > 0 ? frame / gStillFrame : 0;
}
BENCHMARK(BM_GameScreenFrameBarAnimating)->Iterations(3000)->Unit(benchmark::kMicrosecond);

double gHandInit = 0;

// The floor of Init: the writes it must make (two labels, 20 items shown and sized, the next label moved).
void BM_StageBarInitByHand20(benchmark::State& state) {
    Screen s;
    s.Bar().Init({1, 0, 20, true});
    StageBar& bar = s.Bar();
    const std::uint64_t before = test_support::AllocationCount();
    std::int64_t runs = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The same levels and stages as the Init run below, each size written at once.
        const int stage = static_cast<int>(runs % 20);
        bar.currentLevelItem.Get()->UpdateLevel(static_cast<int>(runs % 7));
        bar.nextLevelItem.Get()->UpdateLevel(static_cast<int>(runs % 7) + 1);
        int i = 0;
        for (const auto& ref : bar.SpawnedStages()) {
            fw::screens::StageItem& item = *ref.Get();
            item.gameObject().SetActive(true);
            item.fillTransform.Get()->SetSizeDelta(i < stage    ? item.fullSize
                                                   : i == stage ? item.currentSize
                                                                : item.emptySize);
            ++i;
        }
        bar.nextLevelItem.Get()->transform().SetAsLastSibling();
        ++runs;
    }
    gHandInit = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                static_cast<double>(runs > 0 ? runs : 1);
    state.counters["allocs/run"] = static_cast<double>(test_support::AllocationCount() - before) /
                                   static_cast<double>(runs > 0 ? runs : 1);
}
BENCHMARK(BM_StageBarInitByHand20)->Iterations(2000)->Unit(benchmark::kMicrosecond);

void BM_StageBarInit20(benchmark::State& state) {
    Screen s;
    s.Bar().Init({1, 0, 20, true});  // the 20 items made once
    const std::uint64_t before = test_support::AllocationCount();
    std::int64_t runs = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.Bar().Init({static_cast<int>(runs % 7), static_cast<int>(runs % 20), 20, true});
        ++runs;
    }
    const double init =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
        static_cast<double>(runs > 0 ? runs : 1);
    state.counters["allocs/run"] = static_cast<double>(test_support::AllocationCount() - before) /
                                   static_cast<double>(runs > 0 ? runs : 1);
    state.counters["x_by_hand"] = gHandInit > 0 ? init / gHandInit : 0;
    std::printf("StageBar::Init of 20 stages: %.2f us, by hand %.2f us, ratio %.2f\n", init, gHandInit,
                gHandInit > 0 ? init / gHandInit : 0.0);
}
BENCHMARK(BM_StageBarInit20)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
