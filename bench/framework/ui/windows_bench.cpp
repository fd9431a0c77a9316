// Steady frames of the window systems and the state machine: a frame of a game-like scene with three
// open managed windows over a 300-element UI while a touch is held on the UI (so the outside-tap check
// hit-tests every frame), and a frame of a state machine with eight states of which three run. Each
// reports the heap allocations per frame, which should be zero.
#include <fw/states/scene_states_manager.h>
#include <fw/ui/windows_manager.h>

#include <engine/core/scene.h>
#include <engine/ui/canvas.h>
#include <engine/ui/event_system.h>
#include <engine/ui/graphic.h>
#include <engine/ui/rect_transform.h>
#include <engine/ui/ui_system.h>
#include <platform/headless/test_world.h>

#include <benchmark/benchmark.h>

#include <test_support/alloc_counter.h>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using engine::GameObject;
using engine::Scene;

// The manager is asked for a window by its type, so each window needs a class of its own even
// though the bodies are empty.
class PanelWindow : public fw::ui::WindowController {};
class DialogWindow : public fw::ui::WindowController {};
class ToastWindow : public fw::ui::WindowController {};

// The timed loop of the frame benchmarks: one world step per iteration, reported with its heap
// allocations per frame.
void StepFramesCountingAllocations(benchmark::State& state, platform::headless::TestWorld& world) {
    // Read after the caller has built its scene and stepped it a few times, so only the loop's own
    // allocations count. Three allocations in 1,000 frames report 0.003; the guard below avoids a
    // division by zero when no frame ran.
    const std::uint64_t before = test_support::AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        world.Step();
        ++frames;
    }
    state.counters["allocs/frame"] = static_cast<double>(test_support::AllocationCount() - before) /
                                     static_cast<double>(frames > 0 ? frames : 1);
}

// Adds a closed window of type W with a grid of image cells. The object is made inactive before
// its components are added and stays so here: opening it is left to the manager's Show, once the
// scene is loaded.
template <class W>
void AddWindow(Scene& scene, engine::Transform& parent, const std::string& name, int cells) {
    GameObject& object = engine::ui::CreateUiObject(scene, name, &parent);
    object.SetActive(false);
    object.AddComponent<engine::ui::Canvas>();
    object.AddComponent<engine::ui::CanvasGroup>();
    object.AddComponent<W>();
    for (int i = 0; i < cells; ++i) {
        auto& cell =
            *engine::ui::AsRect(engine::ui::CreateUiObject(scene, "Cell", &object.transform()).transform());
        // Ten cells to a row, 60 apart, so the 50-wide cells leave gaps of 10. The integer
        // division picks the row: cell 57 is in column 7, row 5, at (120, 0), and a hundred cells
        // run from (-300, -300) to (240, 240).
        cell.SetAnchoredPosition(
            {static_cast<float>((i % 10) * 60 - 300), static_cast<float>((i / 10) * 60 - 300)});
        cell.SetSizeDelta({50, 50});
        cell.gameObject().AddComponent<engine::ui::Image>();
    }
}

void BM_ManagedWindowsFrameWithHeldTouch(benchmark::State& state) {
    platform::headless::TestWorld world;
    engine::ui::EventSystem events(world.Player());
    fw::ui::WindowsManager* manager = nullptr;
    // The builder runs inside LoadScene and sets manager, so the Show calls must come after the
    // load.
    world.RegisterScene("Game", [&](Scene& scene) {
        GameObject& root = engine::ui::CreateUiObject(scene, "Windows");
        root.AddComponent<engine::ui::Canvas>();
        manager = &root.AddComponent<fw::ui::WindowsManager>();
        manager->SetOutsideTap(true);
        AddWindow<PanelWindow>(scene, root.transform(), "Panel", 100);
        AddWindow<DialogWindow>(scene, root.transform(), "Dialog", 100);
        AddWindow<ToastWindow>(scene, root.transform(), "Toast", 100);
    });
    world.LoadScene("Game");
    manager->Show<PanelWindow>();
    manager->Show<DialogWindow>();
    manager->Show<ToastWindow>();
    // No end of this touch is sent, so it stays down through the warm-up and every measured frame.
    world.Touch(0, {540.0f, 960.0f}, engine::TouchPhase::Began);  // on a cell: never an outside tap
    world.Step(5);
    StepFramesCountingAllocations(state, world);
    // Taken after the frames: anything other than 3 shows that the measured scene was not the
    // intended one.
    state.counters["open"] = static_cast<double>(manager->Count());
}
BENCHMARK(BM_ManagedWindowsFrameWithHeldTouch);

// A state that does next to nothing, so the measured time is the machine's and not the states'.
// The public trigger lets a benchmark change what UpdateTrigger returns for one state from
// outside.
class BenchState : public fw::states::SceneState<fw::states::DefaultSceneStateParams> {
  public:
    float UpdateTrigger() const override { return trigger; }
    float trigger = 0.0f;
    std::int64_t runs = 0;

  protected:
    void Execute() override { ++runs; }
};
// States are activated by type, so each N makes a distinct type with the same behaviour.
template <int N>
class NumberedState : public BenchState {};

void BM_StateMachineFrame(benchmark::State& state) {
    platform::headless::TestWorld world;
    fw::states::SceneStatesManager* machine = nullptr;
    world.RegisterScene("States", [&](Scene& scene) {
        GameObject& root = scene.CreateGameObject("Machine");
        machine = &root.AddComponent<fw::states::SceneStatesManager>();
        // The pointer argument only lets the compiler deduce S; it is null and never read. Every
        // state object starts inactive, and the calls after the load pick the ones that run.
        auto add = [&]<class S>(S*, const char* name) {
            GameObject& object = scene.CreateGameObject(name, &root.transform());
            object.SetActive(false);
            object.AddComponent<S>();
        };
        add(static_cast<NumberedState<0>*>(nullptr), "S0");
        add(static_cast<NumberedState<1>*>(nullptr), "S1");
        add(static_cast<NumberedState<2>*>(nullptr), "S2");
        add(static_cast<NumberedState<3>*>(nullptr), "S3");
        add(static_cast<NumberedState<4>*>(nullptr), "S4");
        add(static_cast<NumberedState<5>*>(nullptr), "S5");
        add(static_cast<NumberedState<6>*>(nullptr), "S6");
        add(static_cast<NumberedState<7>*>(nullptr), "S7");
    });
    world.LoadScene("States");
    machine->Initialize();
    machine->ActivateState<NumberedState<1>>();
    // Only this state gets a trigger other than 0, so the three running states do not all share
    // one setting.
    machine->ActivateState<NumberedState<4>>()->trigger = 0.05f;
    machine->ActivateState<NumberedState<6>>();
    world.Step(5);
    StepFramesCountingAllocations(state, world);
}
BENCHMARK(BM_StateMachineFrame);

// The machine's own step, without the rest of the frame.
void BM_StateMachineStepOnly(benchmark::State& state) {
    platform::headless::TestWorld world;
    fw::states::SceneStatesManager* machine = nullptr;
    world.RegisterScene("States", [&](Scene& scene) {
        GameObject& root = scene.CreateGameObject("Machine");
        machine = &root.AddComponent<fw::states::SceneStatesManager>();
        // All eight states have the same type here, so they are reached by index instead of by
        // type. Objects 0, 3 and 6 start active, the rest inactive.
        for (int i = 0; i < 8; ++i) {
            GameObject& object = scene.CreateGameObject("S" + std::to_string(i), &root.transform());
            object.SetActive(i % 3 == 0);
            object.AddComponent<NumberedState<0>>();
        }
    });
    world.LoadScene("States");
    machine->Initialize();
    // The same stride of 3 as in the builder: with eight states it activates indices 0, 3 and 6.
    for (std::size_t i = 0; i < machine->StateCount(); i += 3) {
        machine->StateAt(i)->SetActivate(true);
    }
    for (auto _ : state) {
        // Calls the machine directly, so the world does not advance between iterations.
        machine->Step();
    }
}
BENCHMARK(BM_StateMachineStepOnly);

}  // namespace

BENCHMARK_MAIN();
