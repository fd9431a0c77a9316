// The touch tick with ten fingers down (all moving, one followed, a listener on every gesture) beside
// its floor (reading the same ten touches and computing one offset); the eight-direction model's update
// alone and with its physics move on a body; allocations per tick.
#include <fw/input/movement.h>
#include <fw/input/player_input.h>

#include <engine/core/player.h>
#include <engine/core/transform.h>
#include <engine/log.h>
#include <engine/physics/collider.h>
#include <engine/physics/physics_world.h>
#include <platform/headless/headless_backend.h>

#include <bench_support/ratios.h>
#include <benchmark/benchmark.h>
#include <test_support/alloc_counter.h>

#include <cmath>
#include <vector>

namespace {

using engine::Vector2;
using engine::Vector3;

// The handlers only increment a number, so the measured tick is the input's own work plus the
// calls to its listener.
struct Counter final : fw::input::IInputListener {
    int holds = 0, drags = 0, ends = 0;
    void OnInputHold(Vector2) override { ++holds; }
    void OnInputDrag(Vector2, Vector2) override { ++drags; }
    void OnInputFinished() override { ++ends; }
};

// Ten fingers down; each frame every finger moves. The frames are made beforehand and copied in, so both
// runs pay the same small copy and nothing else besides the tick.
struct TenFingers {
    // Members are initialised in the order they are declared, so the backend must stay above the
    // player that is built from it.
    platform::headless::HeadlessBackend backend{1.0 / 60.0};
    engine::Player player{backend};
    engine::Input touches;
    std::vector<engine::Input> frames;
    std::size_t next = 0;
    engine::ScreenInfo screen{1080, 1920, 400.0f, {0, 0, 1080, 1920}};

    // The live input starts with all ten fingers just pressed. The prepared frames continue from
    // that state, so each Moved touch belongs to a finger that is already down.
    TenFingers() {
        touches.BeginFrame();
        for (int f = 0; f < 10; ++f) {
            touches.SetTouch(f, {100.0f * static_cast<float>(f), 500.0f}, engine::TouchPhase::Began);
        }
        touches.EndFrame();
        engine::Input frame = touches;
        // The same object is carried from frame to frame, so each stored copy follows on from the
        // one before. Every finger sways 30 pixels either side of its column and climbs 5 pixels a
        // frame, from 500 to 815 over the 64 frames.
        for (int i = 0; i < 64; ++i) {
            const float t = static_cast<float>(i);
            frame.BeginFrame();
            for (int f = 0; f < 10; ++f) {
                frame.SetTouch(
                    f,
                    {100.0f * static_cast<float>(f) + 30.0f * std::sin(t * 0.1f + static_cast<float>(f)),
                     500.0f + 5.0f * t},
                    engine::TouchPhase::Moved);
            }
            frame.EndFrame();
            frames.push_back(frame);
        }
    }
    // Assigning into touches keeps the object the benchmark handed to the input and changes only
    // its contents. After frame 63 the index wraps to 0, so once every 64 calls the fingers jump
    // back to their starting height.
    void Move() {
        touches = frames[next];
        next = (next + 1) % frames.size();
    }
};

void BM_TouchTickTenFingers(benchmark::State& state) {
    TenFingers fingers;
    fw::input::TouchPushPlayerInput input(fingers.touches, fingers.player.GetTime(), fingers.screen);
    Counter counter;
    input.Subscribe(counter);
    // This tick consumes the frame in which the fingers go down, so the timed ticks see only
    // movement. The allocation count is read after it, which leaves out whatever setup and the
    // first press allocate.
    input.Tick();
    const std::uint64_t before = test_support::AllocationCount();
    std::uint64_t ticks = 0;
    for (auto _ : state) {
        fingers.Move();
        input.Tick();
        ++ticks;
    }
    benchmark::DoNotOptimize(counter.drags);
    // The difference also includes anything allocated by the frame copy in Move(). The fallback to
    // 1 avoids dividing by zero if the loop never ran.
    state.counters["allocs/tick"] = static_cast<double>(test_support::AllocationCount() - before) /
                                    static_cast<double>(ticks ? ticks : 1);
}
BENCHMARK(BM_TouchTickTenFingers);

// What any tick must do at least: look at the ten touches and work out the followed finger's offset.
void BM_FloorReadTenTouches(benchmark::State& state) {
    TenFingers fingers;
    Vector2 previous{};
    for (auto _ : state) {
        fingers.Move();
        Vector2 offset{};
        for (std::size_t i = 0; i < fingers.touches.TouchCount(); ++i) {
            const engine::Touch& touch = fingers.touches.GetTouch(i);
            // Finger 0 stands for the followed one. Its movement is expressed as a fraction of the
            // screen, so 54 pixels to the right gives 54 / 1080 = 0.05. On the first pass previous
            // is still zero and the offset is the whole position, a single odd value that does not
            // affect the cost.
            if (touch.fingerId == 0) {
                offset = Vector2{(touch.position.x - previous.x) / 1080.0f,
                                 (touch.position.y - previous.y) / 1920.0f};
                previous = touch.position;
            }
        }
        benchmark::DoNotOptimize(offset);
    }
}
BENCHMARK(BM_FloorReadTenTouches);

// The model needs an input to be injected, but the benchmarks call OnInputDrag() on it directly.
// Subscriptions can therefore be ignored, and no delivery cost enters the timing.
struct QuietInput final : fw::input::IPlayerInput {
    void Subscribe(fw::input::IInputListener&) override {}
    void Subscribe(fw::input::IHoldListener&) override {}
    void Subscribe(fw::input::IDragListener&) override {}
    void Subscribe(fw::input::IInputFinishedListener&) override {}
    void Unsubscribe(fw::input::IInputListener&) override {}
    void Unsubscribe(fw::input::IHoldListener&) override {}
    void Unsubscribe(fw::input::IDragListener&) override {}
    void Unsubscribe(fw::input::IInputFinishedListener&) override {}
};

fw::input::MovementSettings Settings() {
    // Both movement benchmarks use these same values, so the difference between their times comes
    // from the body. The curve's keys hold 1 from 0 to 1 and reach 0 at 1.5.
    return fw::input::MovementSettings(
        Vector3{}, 40.0f, 6.0f, 0.9f, engine::AnimationCurve{{0.0f, 1.0f}, {1.0f, 1.0f}, {1.5f, 0.0f}}, 8.0f);
}

void BM_EightMovementUpdate(benchmark::State& state) {
    // The input and the settings are declared before the model so that they are destroyed after
    // it.
    QuietInput input;
    const auto settings = Settings();
    fw::input::EightMovementModel model;
    model.Inject(input, settings);
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.001f;
        // The drag keeps a length of 0.02 and turns by 0.001 radians per iteration, a full circle
        // in about 6,283 iterations, so the model passes through all its directions instead of
        // repeating one.
        model.OnInputDrag({}, {std::sin(x) * 0.02f, std::cos(x) * 0.02f});
        model.Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(model.Speed());
    }
}
BENCHMARK(BM_EightMovementUpdate);

void BM_EightMovementUpdateWithBody(benchmark::State& state) {
    platform::headless::HeadlessBackend backend(1.0 / 60.0);
    engine::Player player(backend);
    engine::physics::PhysicsWorld world;
    engine::physics::Rigidbody* body = nullptr;
    // The callback fills in body when the scene loads, so LoadScene() must come before
    // Init(*body); until then the pointer is null.
    player.Scenes().RegisterScene("Bench", [&](engine::Scene& scene) {
        engine::GameObject& o = scene.CreateGameObject("Hero");
        o.AddComponent<engine::physics::CapsuleCollider>(world, 0.4f, 1.2f);
        // Without gravity, and with rotation and height frozen, the body can move only in the
        // horizontal plane.
        body = &o.AddComponent<engine::physics::Rigidbody>(
            world, engine::physics::RigidbodyDef{
                       .useGravity = false,
                       .constraints = engine::physics::kFreezeRotation | engine::physics::kFreezePositionY});
    });
    player.Scenes().LoadScene("Bench");
    QuietInput input;
    const auto settings = Settings();
    fw::input::EightMovementModel model;
    model.Inject(input, settings);
    model.Init(*body);
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.001f;
        model.OnInputDrag({}, {std::sin(x) * 0.02f, std::cos(x) * 0.02f});
        // The loop itself never steps the physics world, so the extra time over
        // BM_EightMovementUpdate is what Update() spends on the body. Reading the position
        // afterwards keeps that result in use.
        model.Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(body->Position());
    }
}
BENCHMARK(BM_EightMovementUpdateWithBody);

}  // namespace

int main(int argc, char** argv) {
    // The level is set before any benchmark runs, so that messages below Error neither clutter the
    // table nor add to the times.
    engine::log::SetLevel(engine::LogLevel::Error);
    return bench_support::RunWithRatios(argc, argv,
                                        {{"BM_TouchTickTenFingers", "BM_FloorReadTenTouches", 0.0}});
}
