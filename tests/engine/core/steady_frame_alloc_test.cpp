// A steady frame must not touch the heap. This binary counts every global operator new while frames
// run, so it lives apart from the other tests.
#include <engine/core/player.h>
#include <gtest/gtest.h>
#include <platform/headless/test_world.h>

#include <test_support/alloc_counter.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

struct Spinner : engine::Component {
    float angle = 0;
    void Update() override { transform().Rotate(engine::Vector3::Up(), 1.0f); }
    void FixedUpdate() override { angle += 1.0f; }
    void LateUpdate() override { angle -= 0.5f; }
};

// Turns a sibling component off and on every frame: enable-list churn without growth.
struct Blinker : engine::Component {
    engine::Component* target = nullptr;
    void Update() override { target->SetEnabled(!target->Enabled()); }
};

// Reads input the way a UI event system would.
struct Reader : engine::Component {
    float sum = 0;
    void Update() override {
        const engine::Input& in = GetPlayer().GetInput();
        for (std::size_t i = 0; i < in.TouchCount(); ++i) {
            sum += in.GetTouch(i).position.x;
        }
    }
};

TEST(SteadyFrame, RunsWithoutHeapAllocation) {
    platform::headless::TestWorld world;
    world.RegisterScene("Steady", [](engine::Scene& scene) {
        for (int i = 0; i < 200; ++i) {
            auto& go = scene.CreateGameObject("Spinner");
            auto& spinner = go.AddComponent<Spinner>();
            if (i % 10 == 0) {
                go.AddComponent<Blinker>().target = &spinner;
            }
        }
        scene.CreateGameObject("Reader").AddComponent<Reader>();
    });
    world.LoadScene("Steady");
    int hookCalls = 0;
    std::vector<engine::ScopedConnection> hooks;
    for (std::size_t p = 0; p < engine::kFramePhaseCount; ++p) {
        hooks.push_back(
            world.Player().AddFrameHook(static_cast<engine::FramePhase>(p), [&hookCalls] { ++hookCalls; }));
    }
    world.Step(5);  // warm-up: starts, first capacity growth

    std::uint64_t frames = 0;
    std::uint64_t counted = 0;
    for (int i = 0; i < 100; ++i) {
        // Scripted input and focus changes are queued outside the counted region, consumed inside it.
        world.Backend().QueueTouch(1, {static_cast<float>(i), 10.0f},
                                   i % 2 == 0 ? engine::TouchPhase::Began : engine::TouchPhase::Ended);
        if (i % 25 == 0) {
            world.Backend().QueueFocus(i % 50 != 0);
        }
        const std::uint64_t countedFrom = test_support::AllocationCount();
        world.Player().RunFrame();
        counted += test_support::AllocationCount() - countedFrom;
        ++frames;
    }
    EXPECT_EQ(counted, 0u) << "over " << frames << " frames";
    EXPECT_GT(hookCalls, 0);
}

}  // namespace
