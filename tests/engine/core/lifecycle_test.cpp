/*
 * Checks when components receive their life-cycle calls, by attaching Recorders that append
 * "Label.Call" strings to a shared journal and comparing the journal with an exact expected order.
 * The fixture loads an empty "Main" scene into a headless world whose frame delta equals one fixed
 * step, so a Step(1) adds one predictable group of frame calls. Several tests step once to get
 * Awake, OnEnable and Start out of the way, clear the journal, act and then compare. The last test
 * builds its own world and uses counters to check that overrides are found through base classes.
 */
#include "recorder.h"

#include <engine/core/player.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <platform/headless/test_world.h>

#include <algorithm>
#include <stdexcept>

namespace {

using platform::headless::TestWorld;
using test::Journal;
using test::Recorder;
using ::testing::ElementsAre;

// Fixed step 0.02 s and frames of 0.02 s: exactly one FixedUpdate per frame.
platform::headless::TestWorldOptions OneFixedStepPerFrame() {
    platform::headless::TestWorldOptions o;
    // With another delta some frames would run no fixed step or several, and the exact call lists
    // below would no longer match.
    o.frameDelta = 0.02;
    return o;
}

class LifecycleTest : public ::testing::Test {
  protected:
    LifecycleTest() : world(OneFixedStepPerFrame()) {
        // The builder creates nothing, so whatever reaches the journal comes from objects the test
        // itself made.
        world.RegisterScene("Main", [](engine::Scene&) {});
        // The raw pointer stays usable because no test of this fixture loads another scene over
        // "Main".
        scene = world.LoadScene("Main");
    }
    // Journal entries without the per-frame noise, for order checks around enabling and destroying.
    Journal Without(std::initializer_list<std::string> drop) const {
        Journal out;
        // Entries are compared as whole strings, so dropping "A.Update" leaves "B.Update" in; a
        // test must list the calls of each label it wants gone.
        for (const auto& e : journal) {
            if (std::find(drop.begin(), drop.end(), e) == drop.end()) {
                out.push_back(e);
            }
        }
        return out;
    }

    Journal journal;  // outlives the world: components write to it until they are destroyed
    // Members die in reverse order of declaration, so the world goes before the journal. Swapping
    // the two would let dying Recorders write OnDisable and OnDestroy into a destroyed vector.
    TestWorld world;
    engine::Scene* scene = nullptr;
};

TEST_F(LifecycleTest, RunsAwakeEnableStartBeforeFirstUpdateThenFrameCallsInOrder) {
    auto& go = scene->CreateGameObject("A");
    go.AddComponent<Recorder>(journal);
    // On an active object Awake and OnEnable run inside AddComponent, before any frame; Start
    // waits for the next step.
    EXPECT_THAT(journal, ElementsAre("A.Awake", "A.OnEnable"));

    world.Step(2);
    EXPECT_THAT(journal, ElementsAre("A.Awake", "A.OnEnable", "A.Start", "A.FixedUpdate", "A.Update",
                                     "A.LateUpdate", "A.FixedUpdate", "A.Update", "A.LateUpdate"));
}

TEST_F(LifecycleTest, ObjectCreatedInactiveWaitsUntilActivated) {
    auto& go = scene->CreateGameObject("A");
    // Must come before AddComponent, which would otherwise wake the Recorder on the spot.
    go.SetActive(false);
    auto& rec = go.AddComponent<Recorder>(journal);
    world.Step(2);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(rec.HasAwoken());

    // Activation delivers the two postponed calls immediately, without a step; Start still needs a
    // frame.
    go.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("A.Awake", "A.OnEnable"));
    world.Step(1);
    EXPECT_THAT(journal,
                ElementsAre("A.Awake", "A.OnEnable", "A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"));
}

TEST_F(LifecycleTest, DisabledComponentAwakesButStartsOnlyWhenEnabled) {
    auto& go = scene->CreateGameObject("A");
    auto& rec = go.AddComponent<Recorder>(journal);
    // The Recorder has already been enabled by AddComponent, so this adds OnDisable and holds back
    // Start and the frame calls.
    rec.SetEnabled(false);
    world.Step(1);
    EXPECT_THAT(journal, ElementsAre("A.Awake", "A.OnEnable", "A.OnDisable"));

    journal.clear();
    rec.SetEnabled(true);
    world.Step(1);
    EXPECT_THAT(journal, ElementsAre("A.OnEnable", "A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"));
    // The counter is not reset by journal.clear(), so 1 also proves that no Update ran in the
    // disabled frame.
    EXPECT_EQ(rec.updates, 1);
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenAndReactivatingEnablesWithoutNewAwake) {
    auto& parent = scene->CreateGameObject("P");
    auto& child = scene->CreateGameObject("C", &parent.transform());
    parent.AddComponent<Recorder>(journal);
    child.AddComponent<Recorder>(journal);
    world.Step(1);
    journal.clear();

    parent.SetActive(false);
    // The child's own flag stays set; it is inactive only through its parent, which is why
    // reactivating the parent is enough to bring it back.
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    // A whole frame passes while both are inactive, and the list below shows that it adds no
    // entry.
    world.Step(1);
    parent.SetActive(true);
    EXPECT_THAT(journal, ElementsAre("P.OnDisable", "C.OnDisable", "P.OnEnable", "C.OnEnable"));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    // A is created before Killer, so its Update has already run when Killer asks for the destroy
    // in the same frame.
    auto& a = scene->CreateGameObject("A");
    a.AddComponent<Recorder>(journal);
    auto& killer = scene->CreateGameObject("Killer");
    struct Killer : engine::Component {
        engine::GameObject* target = nullptr;
        bool seenAliveAfterDestroy = false;
        void Update() override {
            if (target != nullptr) {
                Scenes().Destroy(*target);
                // Destroy only marks the object: within the same Update it is still alive and
                // already pending.
                seenAliveAfterDestroy = target->IsAlive() && target->IsDestroyPending();
                // Dropped after one use, since the object is gone once this frame ends and the
                // next Update would follow a dangling pointer.
                target = nullptr;
            }
        }
    };
    auto& k = killer.AddComponent<Killer>();
    world.Step(1);
    journal.clear();

    // A weak reference lets the test ask whether A still exists after the step, when the reference
    // a must no longer be used.
    engine::WeakRef<engine::GameObject> ref(a);
    k.target = &a;
    world.Step(1);
    EXPECT_TRUE(k.seenAliveAfterDestroy);
    // A's own Update of that frame ran before Killer's; LateUpdate still ran; then the destroy.
    EXPECT_THAT(journal,
                ElementsAre("A.FixedUpdate", "A.Update", "A.LateUpdate", "A.OnDisable", "A.OnDestroy"));
    EXPECT_FALSE(ref);
    // Killer is the one root left.
    EXPECT_EQ(scene->RootCount(), 1u);

    journal.clear();
    world.Step(1);
    EXPECT_TRUE(journal.empty());
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesTheObject) {
    auto& a = scene->CreateGameObject("A");
    auto& rec = a.AddComponent<Recorder>(journal);
    engine::WeakRef<Recorder> ref(rec);
    world.Step(1);
    journal.clear();
    // Requested between frames, so the component still takes part in the whole next step and goes
    // at its end.
    a.Scenes().Destroy(rec);
    a.Scenes().Destroy(rec);  // twice is harmless
    EXPECT_TRUE(ref);
    world.Step(1);
    EXPECT_THAT(journal,
                ElementsAre("A.FixedUpdate", "A.Update", "A.LateUpdate", "A.OnDisable", "A.OnDestroy"));
    EXPECT_FALSE(ref);
    EXPECT_EQ(a.GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(a.IsAlive());
}

TEST_F(LifecycleTest, NeverActivatedObjectGetsNoOnDestroy) {
    auto& a = scene->CreateGameObject("A");
    a.SetActive(false);
    a.AddComponent<Recorder>(journal);
    // The object was never active, so its Recorder never woke; without an Awake there is neither
    // OnDisable nor OnDestroy.
    a.Scenes().Destroy(a);
    world.Step(1);
    EXPECT_TRUE(journal.empty());
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : engine::Component {
        Journal* journal = nullptr;
        bool done = false;
        void Update() override {
            if (!done) {
                done = true;
                // The label is given explicitly because the Recorder would otherwise take the name
                // of its object, "S".
                gameObject().AddComponent<Recorder>(*journal, "New");
            }
        }
    };
    auto& go = scene->CreateGameObject("S");
    go.AddComponent<Spawner>().journal = &journal;
    world.Step(1);
    // No frame call of any kind before Start.
    EXPECT_THAT(journal, ElementsAre("New.Awake", "New.OnEnable"));
    // Start comes at the head of the next frame, ahead of FixedUpdate, so the new component then
    // gets a complete set of frame calls.
    world.Step(1);
    EXPECT_THAT(journal, ElementsAre("New.Awake", "New.OnEnable", "New.Start", "New.FixedUpdate",
                                     "New.Update", "New.LateUpdate"));
}

TEST_F(LifecycleTest, AComponentDestroyedBeforeItsStartNeverStartsAndTheOthersQueuedStillDo) {
    // Three components wait for their Start; the middle one's object is destroyed first.
    struct Spawner : engine::Component {
        Journal* journal = nullptr;
        bool done = false;
        void Update() override {
            if (!done) {
                done = true;
                GetScene().CreateGameObject("First").AddComponent<Recorder>(*journal, "First");
                auto& doomed = GetScene().CreateGameObject("Doomed");
                doomed.AddComponent<Recorder>(*journal, "Doomed");
                GetScene().CreateGameObject("Last").AddComponent<Recorder>(*journal, "Last");
                // Doomed is marked while all three Recorders wait for Start, and it goes at the
                // end of this frame, before the next one hands out Starts.
                Scenes().Destroy(doomed);
            }
        }
    };
    scene->CreateGameObject("S").AddComponent<Spawner>().journal = &journal;
    world.Step(2);
    // Only the frame calls of First and Last are dropped, so a Start or frame call that reached
    // Doomed would stay in the list and fail the test.
    const Journal started = Without({"First.FixedUpdate", "First.Update", "First.LateUpdate",
                                     "Last.FixedUpdate", "Last.Update", "Last.LateUpdate"});
    EXPECT_THAT(started, ElementsAre("First.Awake", "First.OnEnable", "Doomed.Awake", "Doomed.OnEnable",
                                     "Last.Awake", "Last.OnEnable", "Doomed.OnDisable", "Doomed.OnDestroy",
                                     "First.Start", "Last.Start"));
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedWithNamesAndOthersStillRun) {
    struct Thrower : engine::Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // Bad is created first, so its exception is thrown before Good's turn in the same frame.
    scene->CreateGameObject("Bad").AddComponent<Thrower>();
    auto& good = scene->CreateGameObject("Good").AddComponent<Recorder>(journal);
    world.Step(2);
    EXPECT_EQ(good.updates, 2);
    // The message is put together from the component type, the call, the object name and the
    // exception text.
    EXPECT_TRUE(world.Log().Contains("Thrower.Update on 'Bad': boom", engine::LogLevel::Error));
}

TEST_F(LifecycleTest, FocusAndPauseReachEnabledComponentsAndEngineEvents) {
    auto& go = scene->CreateGameObject("A");
    go.AddComponent<Recorder>(journal);
    auto& off = scene->CreateGameObject("Off");
    off.AddComponent<Recorder>(journal);
    // Off was active when its Recorder was added, so it has woken and been disabled by now; after
    // the clear below, any entry from it would break the expected list.
    off.SetActive(false);
    std::vector<bool> focusEvents;
    std::vector<bool> pauseEvents;
    // The connections are declared after the vectors they fill and so are destroyed first, leaving
    // no handler that points at a dead vector.
    engine::ScopedConnection f =
        world.App().FocusChanged().Connect([&](bool v) { focusEvents.push_back(v); });
    engine::ScopedConnection p =
        world.App().PauseChanged().Connect([&](bool v) { pauseEvents.push_back(v); });
    world.Step(1);
    journal.clear();

    world.SetFocus(false);
    world.SetFocus(false);  // no change, nothing delivered
    world.SetPause(true);
    world.SetPause(false);
    world.SetFocus(true);
    EXPECT_THAT(Without({"A.FixedUpdate", "A.Update", "A.LateUpdate"}),
                ElementsAre("A.Focus:false", "A.Pause:true", "A.Pause:false", "A.Focus:true"));
    EXPECT_THAT(focusEvents, ElementsAre(false, true));
    EXPECT_THAT(pauseEvents, ElementsAre(true, false));
    EXPECT_TRUE(world.App().IsFocused());
}

}  // namespace

namespace {

// Only the calls a class overrides are made, however it declares them; the rest still get focus.
struct FocusOnly : engine::Component {
    std::vector<bool> focus;
    void OnApplicationFocus(bool f) override { focus.push_back(f); }
};
// The override is protected and LateDerived adds nothing of its own, so the engine has to find it
// through the base class.
struct LateBase : engine::Component {
    int late = 0;

  protected:
    void LateUpdate() override { ++late; }
};
struct LateDerived : LateBase {};

TEST(FrameCalls, OverridesAreFoundThroughBasesAndHiddenDeclarations) {
    platform::headless::TestWorld world;
    world.RegisterScene("Main", [](engine::Scene&) {});
    engine::Scene* scene = world.LoadScene("Main");
    auto& focusOnly = scene->CreateGameObject("F").AddComponent<FocusOnly>();
    auto& derived = scene->CreateGameObject("D").AddComponent<LateDerived>();
    world.Step(3);
    EXPECT_EQ(derived.late, 3);
    world.SetFocus(false);
    // A single entry: the three steps before the change deliver no focus call.
    EXPECT_EQ(focusOnly.focus, std::vector<bool>{false});
    // Both components count as enabled although each overrides just one call.
    EXPECT_EQ(world.Scenes().EnabledComponentCount(), 2u);
}

}  // namespace
