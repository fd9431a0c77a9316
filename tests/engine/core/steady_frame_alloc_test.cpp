// A steady frame must not touch the heap. This binary counts every global operator new while frames
// run, so it lives apart from the other tests.
#include <engine/core/player.h>
#include <gtest/gtest.h>
#include <platform/headless/test_world.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

// GCC flags free() on memory from this operator new as mismatched once both are inlined; they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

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
        const engine::Input& in = engine::Player::Current()->GetInput();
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
    for (std::size_t p = 0; p < engine::kFramePhaseCount; ++p) {
        world.Player().AddFrameHook(static_cast<engine::FramePhase>(p), [&hookCalls] { ++hookCalls; });
    }
    world.Step(5);  // warm-up: starts, first capacity growth

    std::uint64_t frames = 0;
    for (int i = 0; i < 100; ++i) {
        // Scripted input and focus changes are queued outside the counted region, consumed inside it.
        world.Backend().QueueTouch(1, {static_cast<float>(i), 10.0f},
                                   i % 2 == 0 ? engine::TouchPhase::Began : engine::TouchPhase::Ended);
        if (i % 25 == 0) {
            world.Backend().QueueFocus(i % 50 != 0);
        }
        g_counting = true;
        world.Player().RunFrame();
        g_counting = false;
        ++frames;
    }
    EXPECT_EQ(g_allocations.load(), 0u) << "over " << frames << " frames";
    EXPECT_GT(hookCalls, 0);
}

}  // namespace
