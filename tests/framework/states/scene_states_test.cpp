/*
 * Drives a scene state machine through a headless world and checks which states are entered,
 * executed, finished and switched off, and on which frame. The fixture builds a scene with the
 * machine on a root object and the states below it, in an order that decides both lookup and
 * execution. Recorder states write what happens to them into a journal shared through a global
 * pointer, and tests plug extra work into their hooks. A test then calls the machine, steps the
 * world and compares the journal, flags and counters. Stepping matters because deactivation only
 * sets a request, which a later step carries out.
 */
#include <fw/states/scene_states_manager.h>

#include <engine/core/scene.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using fw::states::DefaultSceneStateParams;
using fw::states::GameStatesManager;
using fw::states::ISceneStateParams;
using fw::states::SceneState;
using fw::states::SceneStatesManager;

// States are created by AddComponent without arguments, so they reach the running fixture's
// journal through this pointer. It is null outside a fixture's lifetime, and Note then drops the
// text.
std::vector<std::string>* gJournal = nullptr;

void Note(const std::string& text) {
    if (gJournal != nullptr) {
        gJournal->push_back(text);
    }
}

// A state that records its entries, exits and executions; tests plug in their own work.
class Recorder : public SceneState<DefaultSceneStateParams> {
  public:
    // The base class decides whether anything changed; on false nothing is counted or noted, so
    // entries and exits stand for real transitions. The note is written before onEnter runs, which
    // puts "A enter" ahead of the entries of states that the hook activates.
    bool SetActivate(bool value) override {
        if (!SceneState::SetActivate(value)) {
            return false;
        }
        if (value) {
            ++entries;
            Note(gameObject().Name() + " enter");
            if (onEnter) {
                onEnter(*this);
            }
        } else {
            ++exits;
            Note(gameObject().Name() + " exit");
        }
        return true;
    }
    // Timing comes from plain fields, so a test can set it after the scene is built. Zero in both
    // means no time limit and a run on every frame.
    float LifeTime() const override { return lifeTime; }
    float UpdateTrigger() const override { return trigger; }

    int entries = 0;
    int exits = 0;
    int executes = 0;
    float lifeTime = 0.0f;
    float trigger = 0.0f;
    std::function<void(Recorder&)> onEnter;
    std::function<void(Recorder&)> onExecute;

  protected:
    // Counts and notes the run before calling the hook, so the record is already there if the hook
    // changes the machine.
    void Execute() override {
        ++executes;
        Note(gameObject().Name() + " execute");
        if (onExecute) {
            onExecute(*this);
        }
    }
};
// Lookups go by type, so the tests need distinct classes even though these add nothing. Absent is
// never put in a scene; it serves the failed lookups.
class StateA : public Recorder {};
class StateB : public Recorder {};
class StateC : public Recorder {};
class Absent : public Recorder {};

// A separate parameter class lets a test hand LevelState a record of the wrong type.
struct LevelParams : ISceneStateParams {
    int level = 0;
};
class LevelState : public SceneState<LevelParams> {};

class StatesFixture : public ::testing::Test {
  protected:
    StatesFixture() { gJournal = &journal; }
    // The journal is declared after the world, so it is destroyed first. Clearing the pointer
    // here, before any member goes, keeps a state that still reports during the world's teardown
    // from writing to a dead vector.
    ~StatesFixture() override { gJournal = nullptr; }

    // Builds a scene with the machine of type M on its root and the given states under it, then
    // initializes the machine (GameStatesManager does that itself when it wakes).
    template <class M = SceneStatesManager>
    M& Build(const std::function<void(engine::Scene&, engine::GameObject&)>& addStates) {
        // addStates is captured by copy because the world keeps the registered builder, while the
        // reference passed to Build may be to a temporary.
        world.RegisterScene("States", [this, addStates](engine::Scene& scene) {
            engine::GameObject& root = scene.CreateGameObject("Machine");
            machine = &root.AddComponent<M>();
            addStates(scene, root);
        });
        world.LoadScene("States");
        if constexpr (std::is_same_v<M, SceneStatesManager>) {
            machine->Initialize();
        }
        // The cast is valid because LoadScene has just run the builder, which set machine to a
        // component of type M.
        return static_cast<M&>(*machine);
    }

    // Siblings stand in the order of the AddState calls, and tests rely on that order. The parent
    // may be another state's object, which nests the new state under it.
    template <class T>
    static T& AddState(engine::Scene& scene, engine::GameObject& parent, const std::string& name) {
        engine::GameObject& object = scene.CreateGameObject(name, &parent.transform());
        object.SetActive(false);  // a state's object is hidden until it is activated
        return object.AddComponent<T>();
    }

    platform::headless::TestWorld world;
    SceneStatesManager* machine = nullptr;
    std::vector<std::string> journal;
};

TEST_F(StatesFixture, LookupsPickTheFirstMatchInHierarchyOrderAndLogWhenAbsent) {
    StateA* first = nullptr;
    StateA* nested = nullptr;
    StateB* b = nullptr;
    Build([&](engine::Scene& scene, engine::GameObject& root) {
        b = &AddState<StateB>(scene, root, "B");
        // Depth first: a T nested under B comes before a T that is B's later sibling.
        nested = &AddState<StateA>(scene, b->gameObject(), "A1");
        first = nested;
        AddState<StateA>(scene, root, "A2");
    });
    // The three are B, the nested A1 and A2, so states below other states are collected too.
    ASSERT_EQ(machine->StateCount(), 3u);

    EXPECT_EQ(machine->GetState<StateA>(), first);
    StateA* activated = machine->ActivateState<StateA>(std::make_shared<DefaultSceneStateParams>());
    EXPECT_EQ(activated, first);
    EXPECT_EQ(machine->CurrentState(), first);
    EXPECT_TRUE(first->IsActivated());
    EXPECT_TRUE(first->gameObject().ActiveSelf());
    EXPECT_NE(first->Params, nullptr);

    // Emptied first so that the count below covers just the two failed lookups, each of which logs
    // once.
    world.Log().Clear();
    EXPECT_EQ(machine->ActivateState<Absent>(), nullptr);
    EXPECT_EQ(machine->GetState<Absent>(), nullptr);
    EXPECT_EQ(world.Log().Count("State is absent: Absent"), 2u);
    EXPECT_EQ(machine->CurrentState(), first);  // a miss leaves the current state alone
}

TEST_F(StatesFixture, DeactivationWaitsForTheNextStepAndClearsTheFinishedFlag) {
    StateA* a = nullptr;
    StateB* b = nullptr;
    Build([&](engine::Scene& scene, engine::GameObject& root) {
        a = &AddState<StateA>(scene, root, "A");
        b = &AddState<StateB>(scene, root, "B");
    });
    // The switch is made from inside A's own execution, while the machine is going through its
    // states. A must only be marked, and B must be able to start, without upsetting that pass.
    a->onExecute = [this](Recorder&) {
        machine->DeactivateState<StateA>();
        machine->ActivateState<StateB>();
    };
    machine->ActivateState<StateA>();
    world.Step();

    // Within the frame of the transition both are active; A only carries the request.
    EXPECT_TRUE(a->IsActivated());
    EXPECT_TRUE(a->IsFinished());
    EXPECT_TRUE(b->IsActivated());
    EXPECT_EQ(machine->CurrentState(), b);
    EXPECT_EQ(b->executes, 1);  // B follows A in the list, so it ran in the same step

    // On this step A is switched off before it can execute again, so its count stays at 1 while B
    // goes on to 2.
    world.Step();
    EXPECT_FALSE(a->IsActivated());
    EXPECT_FALSE(a->IsFinished());
    EXPECT_FALSE(a->gameObject().ActiveSelf());
    EXPECT_EQ(a->executes, 1);
    EXPECT_EQ(b->executes, 2);
    EXPECT_EQ(a->exits, 1);
}

// Each activation happens inside the entry hook of the one before, so the call for C returns first
// and the call for A last. If the machine recorded the current state after the entry work, A would
// end up current instead of C.
TEST_F(StatesFixture, NestedActivationLeavesTheInnermostStateCurrent) {
    Build([&](engine::Scene& scene, engine::GameObject& root) {
        auto& a = AddState<StateA>(scene, root, "A");
        auto& b = AddState<StateB>(scene, root, "B");
        AddState<StateC>(scene, root, "C");
        a.onEnter = [this](Recorder&) { machine->ActivateState<StateB>(); };
        b.onEnter = [this](Recorder&) { machine->ActivateState<StateC>(); };
    });
    machine->ActivateState<StateA>();
    EXPECT_EQ(machine->CurrentState(), machine->GetState<StateC>());
    EXPECT_EQ(journal, (std::vector<std::string>{"A enter", "B enter", "C enter"}));
}

TEST_F(StatesFixture, FirstExecutingStateAlwaysRunsLaterOnesHonourSuspendInBackAndPause) {
    StateA* a = nullptr;
    StateB* b = nullptr;
    StateC* c = nullptr;
    Build([&](engine::Scene& scene, engine::GameObject& root) {
        a = &AddState<StateA>(scene, root, "A");
        b = &AddState<StateB>(scene, root, "B");
        c = &AddState<StateC>(scene, root, "C");
    });
    // Set on B and C but not on A, so the three steps below show the flag ignored for whichever
    // state runs first and obeyed behind it.
    b->SetSuspendInBack(true);
    c->SetSuspendInBack(true);
    machine->ActivateState<StateB>();
    machine->ActivateState<StateC>();
    world.Step();
    // B is the first executing state, so its SuspendInBack does not matter; C is behind it.
    EXPECT_EQ(journal, (std::vector<std::string>{"B enter", "C enter", "B execute"}));

    journal.clear();
    machine->ActivateState<StateA>();
    // SetPaused returns true only when the value changes. In the next step A runs first, B is
    // skipped as paused, and C is held back because it is behind A.
    EXPECT_TRUE(b->SetPaused(true));
    EXPECT_FALSE(b->SetPaused(true));
    world.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"A enter", "A execute"}));

    journal.clear();
    EXPECT_TRUE(a->SetPaused(true));
    world.Step();
    // With A and B paused, C is the first executing state again.
    EXPECT_EQ(journal, (std::vector<std::string>{"C execute"}));
}

TEST_F(StatesFixture, SetActivateReportsOnlyChanges) {
    StateA* a = nullptr;
    Build([&](engine::Scene& scene, engine::GameObject& root) { a = &AddState<StateA>(scene, root, "A"); });
    // A new state starts inactive, so switching it off is no change and no exit is counted.
    EXPECT_FALSE(a->SetActivate(false));
    machine->ActivateState<StateA>();
    machine->ActivateState<StateA>();  // Setup runs again, entry work does not
    EXPECT_FALSE(a->SetActivate(true));
    EXPECT_EQ(a->entries, 1);
    EXPECT_EQ(a->exits, 0);
}

// Activating again does not withdraw the pending request. The state is active and finished at
// once, and the next step switches it off before it would execute, so executes stays at 0.
TEST_F(StatesFixture, FinishedStateReactivatedInTheSameFrameIsStillSwitchedOff) {
    StateA* a = nullptr;
    Build([&](engine::Scene& scene, engine::GameObject& root) { a = &AddState<StateA>(scene, root, "A"); });
    machine->ActivateState<StateA>();
    machine->DeactivateState<StateA>();
    machine->ActivateState<StateA>();
    EXPECT_TRUE(a->IsActivated());
    EXPECT_TRUE(a->IsFinished());
    world.Step();
    EXPECT_FALSE(a->IsActivated());
    EXPECT_EQ(a->executes, 0);
}

TEST_F(StatesFixture, DeactivateAndStopSelectTheirTargets) {
    std::vector<StateA*> as;
    StateB* b = nullptr;
    Build([&](engine::Scene& scene, engine::GameObject& root) {
        as.push_back(&AddState<StateA>(scene, root, "A1"));
        as.push_back(&AddState<StateA>(scene, root, "A2"));
        b = &AddState<StateB>(scene, root, "B");
    });
    // Only the second A is active: DeactivateState passes over the inactive first one.
    as[1]->SetActivate(true);
    // A1 was not activated, so the request goes to A2 although A1 comes first in the list.
    machine->DeactivateState<StateA>();
    EXPECT_FALSE(as[0]->IsFinished());
    EXPECT_TRUE(as[1]->IsFinished());
    machine->DeactivateState<StateB>();  // no active B: nothing happens
    EXPECT_FALSE(b->IsFinished());

    // Unlike DeactivateState, StopAll also marks inactive states: A1 becomes finished without ever
    // having been active.
    machine->StopAll<StateA>();
    EXPECT_TRUE(as[0]->IsFinished());
    EXPECT_FALSE(b->IsFinished());
    // Works without regard to type or activity, so the inactive B is marked as well.
    machine->StopAllStates();
    EXPECT_TRUE(b->IsFinished());
}

// One timing run. executesAfterEachFrame holds running totals, not runs per frame, and needs at
// least as many entries as frames, because the test indexes it by frame number minus one.
struct TimingCase {
    const char* name;
    float lifeTime;
    float trigger;
    double frameDelta;
    int frames;
    std::vector<int> executesAfterEachFrame;
    int finishedAtFrame;  // 0: never within the run
};
void PrintTo(const TimingCase& tc, std::ostream* os) {
    *os << tc.name;
}

class StateTiming : public StatesFixture, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(StateTiming, ExecutesAndFinishesOnTheExpectedFrames) {
    const TimingCase& tc = GetParam();
    StateA* a = nullptr;
    Build([&](engine::Scene& scene, engine::GameObject& root) { a = &AddState<StateA>(scene, root, "A"); });
    // The times are set before activation, so the state has them from its first frame.
    a->lifeTime = tc.lifeTime;
    a->trigger = tc.trigger;
    machine->ActivateState<StateA>();
    int finishedAt = 0;
    for (int frame = 1; frame <= tc.frames; ++frame) {
        world.Step(1, tc.frameDelta);
        EXPECT_EQ(a->executes, tc.executesAfterEachFrame[static_cast<std::size_t>(frame - 1)])
            << "frame " << frame;
        // Records only the first frame on which the flag is seen; the flag is cleared again when
        // the state is switched off.
        if (finishedAt == 0 && a->IsFinished()) {
            finishedAt = frame;
            EXPECT_TRUE(a->IsActivated());  // switched off one step later
        }
    }
    EXPECT_EQ(finishedAt, tc.finishedAtFrame);
    // Needs a frame left after the finish. In the LifeTime case the state finishes on frame 9
    // without executing, so the total stays at 8, and frame 10 switches it off.
    if (tc.finishedAtFrame != 0 && tc.finishedAtFrame < tc.frames) {
        EXPECT_FALSE(a->IsActivated());
    }
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. In the Throttled case the gathered time starts again from zero after frame 3, so
// the next run is on frame 6. The 0.25 s frames add up exactly in binary, so the sum of 2.0 is
// free of rounding.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateTiming,
    ::testing::Values(TimingCase{"EveryFrame", 0.0f, 0.0f, 0.2, 3, {1, 2, 3}, 0},
                      // 0.2 s frames with a 0.5 s trigger: runs when 0.6 s have gathered, then restarts.
                      TimingCase{"Throttled", 0.0f, 0.5f, 0.2, 7, {0, 0, 1, 1, 1, 2, 2}, 0},
                      // 0.25 s frames: 2.0 s is reached in frame 8 but not exceeded before frame 9.
                      TimingCase{"LifeTime", 2.0f, 0.0f, 0.25, 10, {1, 2, 3, 4, 5, 6, 7, 8, 8, 8}, 9}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

TEST_F(StatesFixture, SetupKeepsTheRecordAndRejectsAnotherClass) {
    LevelState* level = nullptr;
    Build([&](engine::Scene& scene, engine::GameObject& root) {
        level = &AddState<LevelState>(scene, root, "Level");
    });
    auto params = std::make_shared<LevelParams>();
    params->level = 7;
    machine->ActivateState<LevelState>(params);
    ASSERT_NE(level->Params, nullptr);
    EXPECT_EQ(level->Params->level, 7);

    // A null record is accepted and replaces the old one; level 7 is not kept.
    level->Setup(nullptr);
    EXPECT_EQ(level->Params, nullptr);

    // Caught by hand instead of with EXPECT_THROW because the message is checked too: it has to
    // name the expected class, LevelParams.
    try {
        machine->ActivateState<LevelState>(std::make_shared<DefaultSceneStateParams>());
        ADD_FAILURE() << "a record of another class was accepted";
    } catch (const fw::states::InvalidCastError& error) {
        EXPECT_NE(std::string(error.what()).find("LevelParams"), std::string::npos) << error.what();
    }
}

// B was never activated, so the mark on it shows that the machine's end reaches inactive states as
// well.
TEST_F(StatesFixture, DestroyingTheMachineMarksEveryStateFinished) {
    StateA* a = nullptr;
    StateB* b = nullptr;
    Build([&](engine::Scene& scene, engine::GameObject& root) {
        a = &AddState<StateA>(scene, root, "A");
        b = &AddState<StateB>(scene, root, "B");
    });
    machine->ActivateState<StateA>();
    // Destroys the machine component, not its object. The states live on child objects that stay
    // in the scene, so a and b can still be read afterwards.
    world.Scenes().Destroy(*machine);
    world.Step();
    EXPECT_TRUE(a->IsFinished());
    EXPECT_TRUE(b->IsFinished());
}

TEST_F(StatesFixture, ADestroyedStateIsNeitherCurrentNorFoundNorStepped) {
    StateA* a = nullptr;
    Build([&](engine::Scene& scene, engine::GameObject& root) {
        a = &AddState<StateA>(scene, root, "A");
        AddState<StateB>(scene, root, "B");
    });
    machine->ActivateState<StateA>();
    ASSERT_EQ(machine->CurrentState(), a);
    // Destroys the state's whole object. After the step below, a must no longer be followed, so
    // the checks go through the machine.
    world.Scenes().Destroy(a->gameObject());
    world.Step();  // the object goes at the end of the frame

    EXPECT_EQ(machine->CurrentState(), nullptr) << "the current state must not dangle once destroyed";
    EXPECT_EQ(machine->GetState<StateA>(), nullptr);
    // The slot stays in the list and reads as null, so B does not move up to index 0. Code that
    // walks the states by index has to expect such gaps.
    EXPECT_EQ(machine->StateAt(0), nullptr);
    // Stepped directly to show that a pass over the empty slot does no harm.
    machine->Step();
    auto* b = machine->ActivateState<StateB>();
    EXPECT_EQ(machine->CurrentState(), b);
}

// Notes its update in the same journal as the states, which makes their relative order visible.
class CountingCore : public fw::states::ICoreManager {
  public:
    void CreateReferences() override {}
    void Initialize() override {}
    void Update() override { Note("core update"); }
};

TEST_F(StatesFixture, GameMachineStartsItsInitialStateAndStepsTheCoreAfterTheStates) {
    CountingCore core;
    StateA* a = nullptr;
    world.RegisterScene("Game", [&](engine::Scene& scene) {
        engine::GameObject& root = scene.CreateGameObject("Machine");
        auto& game = root.AddComponent<GameStatesManager>();
        // Names the initial state by type before any StateA exists in the scene; the state is
        // looked up later, when the machine starts during LoadScene. No Initialize call is needed
        // here.
        game.SetInitialState<StateA>();
        game.SetCoreManager(&core);
        machine = &game;
        a = &AddState<StateA>(scene, root, "A");
    });
    world.LoadScene("Game");
    EXPECT_TRUE(a->IsActivated());
    EXPECT_EQ(machine->CurrentState(), a);
    // Drops the "A enter" note from loading, so the comparison covers one step only.
    journal.clear();
    world.Step();
    EXPECT_EQ(journal, (std::vector<std::string>{"A execute", "core update"}));
}

}  // namespace
