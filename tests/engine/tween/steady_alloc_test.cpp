// Steady frames with running tweens and pointer handling over a UI must not touch the heap. This
// binary counts every global operator new while frames run, so it lives apart from the other tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <test_support/alloc_counter.h>
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "platform/headless/test_world.h"

namespace {

using namespace engine;

TEST(SteadyFrame, TweensAndPointerEventsRunWithoutHeapAllocation) {
    platform::headless::TestWorld world;
    world.RegisterScene("Steady", [](Scene&) {});
    Scene& scene = *world.LoadScene("Steady");
    ui::EventSystem events(world.Player());
    TweenManager tweens;
    tweens.Attach(world.Player());

    auto& canvas = ui::CreateUiObject(scene, "Canvas").AddComponent<ui::Canvas>();
    int clicks = 0;
    std::vector<ScopedConnection> connections;
    std::vector<ui::Image*> images;
    for (int i = 0; i < 40; ++i) {
        auto& rt =
            static_cast<ui::RectTransform&>(ui::CreateUiObject("Button", canvas.transform()).transform());
        rt.SetAnchors({0, 0}, {0, 0});
        rt.SetPivot({0, 0});
        rt.SetSizeDelta({50, 50});
        rt.SetAnchoredPosition({static_cast<float>(i % 10) * 60.0f, static_cast<float>(i / 10) * 60.0f});
        images.push_back(&rt.gameObject().AddComponent<ui::Image>());
        connections.emplace_back(
            rt.gameObject().AddComponent<ui::Button>().OnClick().Connect([&clicks] { ++clicks; }));
    }
    auto& sliderRect =
        static_cast<ui::RectTransform&>(ui::CreateUiObject("Slider", canvas.transform()).transform());
    sliderRect.SetAnchors({0, 0}, {0, 0});
    sliderRect.SetPivot({0, 0});
    sliderRect.SetSizeDelta({400, 40});
    sliderRect.SetAnchoredPosition({0, 600});
    sliderRect.gameObject().AddComponent<ui::Image>();
    auto& slider = sliderRect.gameObject().AddComponent<ui::Slider>();
    float sliderValue = 0.0f;
    connections.emplace_back(slider.OnValueChanged().Connect([&sliderValue](float v) { sliderValue = v; }));

    // Long tweens, so none ends while counting: the steady state of a screen that animates.
    std::vector<float> values(200);
    for (std::size_t i = 0; i < values.size(); ++i) {
        float* slot = &values[i];
        tweens.Value(0.0f, 1.0f, 1e6f, [slot](float v) { *slot = v; }).SetDelay(i % 2 == 0 ? 0.0f : 0.05f);
    }
    for (ui::Image* image : images) {
        tweens.Fill(*image, 0.0f, 1e6f);
        tweens.Scale(image->transform(), 2.0f, 1e6f);
    }
    std::vector<ui::RaycastResult> hits;
    hits.reserve(8);
    world.Step(5);  // warm-up: starts and first capacity growth, including the UI's element list
    events.RaycastAll({30, 30}, hits);

    std::uint64_t counted = 0;
    for (int i = 0; i < 120; ++i) {
        // Scripted input is queued outside the counted region and consumed inside it: taps on the
        // buttons, and a drag along the slider.
        const int phase = i % 6;
        const float tapX = 25.0f + static_cast<float>((i / 6) % 10) * 60.0f;
        if (phase == 0) {
            world.Backend().QueueTouch(1, {tapX, 25.0f}, TouchPhase::Began);
        } else if (phase == 1) {
            world.Backend().QueueTouch(1, {tapX, 25.0f}, TouchPhase::Ended);
        } else if (phase == 2) {
            world.Backend().QueueTouch(2, {10.0f, 620.0f}, TouchPhase::Began);
        } else if (phase < 5) {
            world.Backend().QueueTouch(2, {100.0f * static_cast<float>(phase), 620.0f}, TouchPhase::Moved);
        } else {
            world.Backend().QueueTouch(2, {390.0f, 620.0f}, TouchPhase::Ended);
        }
        const std::uint64_t countedFrom = test_support::AllocationCount();
        world.Player().RunFrame();
        events.RaycastAll({30, 30}, hits);  // an extra query, as window code makes in its Update
        counted += test_support::AllocationCount() - countedFrom;
    }
    EXPECT_EQ(counted, 0u);
    EXPECT_EQ(clicks, 20);
    EXPECT_GT(sliderValue, 0.9f);
    EXPECT_GT(values[0], 0.0f);
}

}  // namespace
