// Hit testing cost over 500 UI elements (target: at most 20 microseconds per hit test): in the steady
// state (layout unchanged since the last test), as the first hit test of a frame in which nothing in the
// UI changed, and with the layout rebuilt first (after a UI change); beside the floor, a loop over the same
// rectangles, with the ratios printed after the table (target for the first of a frame: as cheap as a
// steady one).
#include <bench_support/ratios.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "platform/headless/test_world.h"

namespace {

using namespace engine;

// Three canvases of windows with panels and 20 x 8 grids of images: 500 graphics in all.
struct UiScene {
    platform::headless::TestWorld world;
    std::unique_ptr<ui::EventSystem> events;

    UiScene() {
        world.RegisterScene("Bench", [](Scene&) {});
        Scene& scene = *world.LoadScene("Bench");
        events = std::make_unique<ui::EventSystem>(world.Player());
        int made = 0;
        for (int c = 0; c < 3 && made < 500; ++c) {
            auto& canvas = ui::CreateUiObject(scene, "Canvas" + std::to_string(c)).AddComponent<ui::Canvas>();
            canvas.SetSortingOrder(c);
            auto& window =
                static_cast<ui::RectTransform&>(ui::CreateUiObject("Window", canvas.transform()).transform());
            window.SetAnchors({0, 0}, {1, 1});
            window.SetSizeDelta({-40, -40});
            window.gameObject().AddComponent<ui::CanvasGroup>();
            window.gameObject().AddComponent<ui::Image>();
            ++made;
            for (int i = 0; i < 170 && made < 500; ++i, ++made) {
                auto& cell = static_cast<ui::RectTransform&>(ui::CreateUiObject("Cell", window).transform());
                cell.SetAnchors({0, 0}, {0, 0});
                cell.SetPivot({0, 0});
                cell.SetSizeDelta({50, 90});
                cell.SetAnchoredPosition(
                    {static_cast<float>((i % 20) * 50), static_cast<float>((i / 20) * 100)});
                cell.gameObject().AddComponent<ui::Image>();
            }
        }
        world.Step();
    }
};

void BM_RaycastAll500Steady(benchmark::State& state) {
    UiScene ui;
    std::vector<ui::RaycastResult> hits;
    hits.reserve(16);
    ui.events->RaycastAll({300, 300}, hits);
    for (auto _ : state) {
        ui.events->RaycastAll({300, 300}, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["elements"] = static_cast<double>(ui.events->System().Elements().size());
    state.counters["hits"] = static_cast<double>(hits.size());
}
BENCHMARK(BM_RaycastAll500Steady)->Unit(benchmark::kMicrosecond);

void BM_RaycastAll500AfterChange(benchmark::State& state) {
    UiScene ui;
    std::vector<ui::RaycastResult> hits;
    hits.reserve(16);
    for (auto _ : state) {
        ui::MarkUiDirty();
        ui.events->RaycastAll({300, 300}, hits);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_RaycastAll500AfterChange)->Unit(benchmark::kMicrosecond);

// A whole frame runs (untimed) before each timed hit test, as the event system's input phase follows
// the previous frame's update, tweens and render.
void BM_RaycastAll500FirstOfAFrame(benchmark::State& state) {
    UiScene ui;
    std::vector<ui::RaycastResult> hits;
    hits.reserve(16);
    for (auto _ : state) {
        ui.world.Step();
        const auto t0 = std::chrono::steady_clock::now();
        ui.events->RaycastAll({300, 300}, hits);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(hits.data());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_RaycastAll500FirstOfAFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor: the same 500 screen rectangles, tested front to back in a plain loop.
void BM_FloorRectangleLoop(benchmark::State& state) {
    UiScene ui;
    const auto span = ui.events->System().Elements();
    const std::vector<ui::UiElement> elements(span.begin(), span.end());
    std::vector<const ui::UiElement*> hits;
    hits.reserve(16);
    const Vector2 at{300, 300};
    for (auto _ : state) {
        hits.clear();
        for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
            if (it->raycastable && it->Contains(at)) {
                hits.push_back(&*it);
            }
        }
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_FloorRectangleLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench_support::RunWithRatios(
        argc, argv,
        {{"BM_RaycastAll500Steady", "BM_FloorRectangleLoop", 0},
         {"BM_RaycastAll500FirstOfAFrame/manual_time", "BM_FloorRectangleLoop", 0},
         {"BM_RaycastAll500FirstOfAFrame/manual_time", "BM_RaycastAll500Steady", 1.5},
         {"BM_RaycastAll500AfterChange", "BM_FloorRectangleLoop", 0}});
}
