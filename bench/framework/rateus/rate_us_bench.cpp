// The rate-us popup: a steady frame with it open (stars chosen) beside the same UI frame with it hidden (the
// floor: the canvas, its backdrop-free layout and the frame loop), and the press on a star (the view's
// ChangeStar as the click delivers it, then the frame that draws it) beside the bare frame. Each reports heap
// allocations, which should be zero once warm: the stars swap sprites and colours in place.
#include <fw/rateus/rate_us.h>

#include <engine/core/scene.h>
#include <engine/ui/canvas.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <benchmark/benchmark.h>

#include <test_support/alloc_counter.h>
#include <chrono>
#include <cstdint>

namespace {

struct Popup {
    Popup() {
        world.RegisterScene("Ui", [this](engine::Scene& scene) {
            engine::GameObject& root = engine::ui::CreateUiObject(scene, "Canvas");
            root.AddComponent<engine::ui::Canvas>().SetReferenceResolution({1080, 1920}, 0.5f);
            view = &fw::rateus::BuildRateUsPopup(scene, &root.transform());
        });
        world.LoadScene("Ui");
        world.Step(2);
    }
    platform::headless::TestWorld world;
    fw::rateus::RateUsPopupView* view = nullptr;
};

template <class Body>
double Measure(benchmark::State& state, Body&& body) {
    const std::uint64_t before = test_support::AllocationCount();
    std::int64_t runs = 0;
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        body(runs);
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    const double n = static_cast<double>(runs > 0 ? runs : 1);
    state.counters["allocs/run"] = static_cast<double>(test_support::AllocationCount() - before) / n;
    state.counters["us/run"] = total / n;
    return total / n;
}

double gHiddenFrame = 0;

void BM_UiFramePopupHidden(benchmark::State& state) {
    Popup p;
    gHiddenFrame = Measure(state, [&](std::int64_t) { p.world.Step(); });
}
BENCHMARK(BM_UiFramePopupHidden)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_RateUsPopupFrame(benchmark::State& state) {
    Popup p;
    p.view->Show();
    p.view->ChangeStar(2);
    p.world.Step(5);
    const double frame = Measure(state, [&](std::int64_t) { p.world.Step(); });
    if (!p.view->gameObject().ActiveInHierarchy()) {
        state.SkipWithError("the popup is not shown");
    }
    state.counters["x_hidden"] = gHiddenFrame > 0 ? frame / gHiddenFrame : 0;
}
BENCHMARK(BM_RateUsPopupFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_RateUsStarPressAndFrame(benchmark::State& state) {
    Popup p;
    p.view->Show();
    p.world.Step(5);
    const double press = Measure(state, [&](std::int64_t run) {
        p.view->ChangeStar(static_cast<int>(run % 5));
        p.world.Step();
    });
    if (p.view->CurrentRate() < 1) {
        state.SkipWithError("no star chosen");
    }
    state.counters["x_hidden"] = gHiddenFrame > 0 ? press / gHiddenFrame : 0;
}
BENCHMARK(BM_RateUsStarPressAndFrame)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
