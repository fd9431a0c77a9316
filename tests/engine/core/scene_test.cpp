/*
 * Checks how scenes are loaded, activated, replaced and unloaded, both at once and over several
 * frames. The fixture registers three scenes whose builders log "build X" and create one "XRoot"
 * object with a Recorder, and it connects handlers for four scene events, so builders, events and
 * component calls land in one journal in their true order. Async tests step the world and read an
 * operation's progress, which stops at 0.9 until activation is allowed. The last tests call the
 * scene manager from its own handlers, from a builder, from Update and from OnDestroy.
 */
#include "recorder.h"

#include <engine/core/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <platform/headless/test_world.h>

namespace {

using engine::LoadSceneMode;
using engine::Scene;
using test::Journal;
using test::Recorder;
using ::testing::ElementsAre;

class SceneTest : public ::testing::Test {
  protected:
    SceneTest() {
        for (const char* name : {"Loading", "Game", "Ui"}) {
            // name points to a string literal, so the copied pointer is still valid when the
            // builder runs on a later load.
            world.RegisterScene(name, [this, name](Scene& s) {
                journal.push_back(std::string("build ") + name);
                s.CreateGameObject(std::string(name) + "Root").AddComponent<Recorder>(journal);
            });
        }
        auto& scenes = world.Scenes();
        connections.push_back(scenes.SceneActivated().Connect([this](Scene& s) {
            // The suffix records whether the scene's Recorder had woken when the event fired,
            // which tells activation before Awake from the reverse; a scene without a Recorder
            // gets none.
            auto* r = s.FindFirstObjectOfType<Recorder>(true);
            journal.push_back("activated " + s.Name() +
                              (r == nullptr     ? ""
                               : r->HasAwoken() ? " (awake)"
                                                : " (not awake)"));
        }));
        connections.push_back(
            scenes.SceneLoaded().Connect([this](Scene& s) { journal.push_back("loaded " + s.Name()); }));
        connections.push_back(scenes.SceneUnloading().Connect(
            [this](Scene& s) { journal.push_back("unloading " + s.Name()); }));
        connections.push_back(
            scenes.SceneUnloaded().Connect([this](Scene& s) { journal.push_back("unloaded " + s.Name()); }));
    }
    // Scene-level entries only (drops per-frame calls of the recorders).
    Journal SceneEvents() const {
        Journal out;
        for (const auto& e : journal) {
            // "Update" also matches FixedUpdate and LateUpdate. Awake, OnEnable, OnDisable and
            // OnDestroy pass through, as they belong to loading and unloading.
            if (e.find("Update") == std::string::npos && e.find(".Start") == std::string::npos) {
                out.push_back(e);
            }
        }
        return out;
    }
    std::vector<std::string> LoadedNames() {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < world.Scenes().SceneCount(); ++i) {
            out.push_back(world.Scenes().GetSceneAt(i).Name());
        }
        return out;
    }

    // Declared before the world, because the Recorders still write here while the world is being
    // destroyed.
    Journal journal;
    platform::headless::TestWorld world;
    // Declared last and so destroyed first: the handlers are disconnected before the world shuts
    // down.
    std::vector<engine::ScopedConnection> connections;
};

TEST_F(SceneTest, LoadSceneActivatesBeforeAwakeAndReplacesLoadedScenes) {
    Scene* loading = world.Scenes().LoadScene("Loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(world.Scenes().GetActiveScene(), loading);
    // Taken while the scene is loaded: the next load destroys it and leaves the pointer unusable,
    // but the token can still be asked.
    engine::CancellationToken token = loading->LifetimeToken();

    world.Scenes().LoadScene("Game");
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_THAT(LoadedNames(), ElementsAre("Game"));
    // The old scene is completely gone before the builder of the new one runs.
    EXPECT_THAT(journal, ElementsAre("build Loading", "activated Loading (not awake)", "LoadingRoot.Awake",
                                     "LoadingRoot.OnEnable", "loaded Loading",  //
                                     "unloading Loading", "LoadingRoot.OnDisable", "LoadingRoot.OnDestroy",
                                     "unloaded Loading",  //
                                     "build Game", "activated Game (not awake)", "GameRoot.Awake",
                                     "GameRoot.OnEnable", "loaded Game"));
    world.Step(1);
    // The 14 entries above fill indices 0 to 13, so index 14 is the first one added by the step.
    EXPECT_EQ(journal[14], "GameRoot.Start");
}

TEST_F(SceneTest, SurvivorsOutliveSingleLoads) {
    Scene* loading = world.Scenes().LoadScene("Loading");
    auto& keeper = loading->CreateGameObject("Keeper");
    keeper.AddComponent<Recorder>(journal);
    auto& child = loading->CreateGameObject("KeeperChild", &keeper.transform());
    world.Scenes().DontDestroyOnLoad(child);  // moves the whole root
    world.Step(1);
    journal.clear();

    world.Scenes().LoadScene("Game");
    world.Step(1);
    EXPECT_TRUE(keeper.IsAlive());
    // Only the child was passed in, yet its root now belongs to the survivors' scene as well.
    EXPECT_TRUE(keeper.GetScene().IsSurvivorScene());
    EXPECT_EQ(child.Parent(), &keeper);
    // No OnDisable shows that the load passed Keeper by, and one Update shows that it still runs
    // in the step afterwards.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Keeper.OnDisable"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "Keeper.Update"), 1);
}

TEST_F(SceneTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    world.Scenes().LoadScene("Loading");
    journal.clear();
    auto op = world.Scenes().LoadSceneAsync("Game");
    // Set before the first step, so that the load cannot activate on reaching 0.9.
    op->SetAllowSceneActivation(false);
    int completed = 0;
    const engine::ScopedConnection onCompleted =
        op->Completed().Connect([&](engine::AsyncOperation&) { ++completed; });

    std::vector<float> progress;
    for (int i = 0; i < 6; ++i) {
        world.Step(1);
        progress.push_back(op->Progress());
    }
    // Progress grows by 0.3 per step, reaches 0.9 on the third and then holds there for as long as
    // activation is denied.
    EXPECT_THAT(progress, ElementsAre(::testing::FloatNear(0.3f, 1e-6f), ::testing::FloatNear(0.6f, 1e-6f),
                                      0.9f, 0.9f, 0.9f, 0.9f));
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(completed, 0);
    // While the new scene is held, the one it will replace stays loaded.
    EXPECT_THAT(LoadedNames(), ElementsAre("Loading"));

    op->SetAllowSceneActivation(true);
    // Permission alone finishes nothing; the next step activates the scene and fires the
    // completion.
    EXPECT_FALSE(op->IsDone());
    world.Step(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->Progress(), 1.0f);
    EXPECT_EQ(completed, 1);
    ASSERT_NE(op->LoadedScene(), nullptr);
    EXPECT_EQ(op->LoadedScene()->Name(), "Game");
    EXPECT_THAT(LoadedNames(), ElementsAre("Game"));
    EXPECT_FALSE(op->Failed());

    bool lateHandler = false;
    op->OnCompleted([&](engine::AsyncOperation&) { lateHandler = true; });  // already done: runs at once
    EXPECT_TRUE(lateHandler);
}

TEST_F(SceneTest, AdditiveLoadAndAsyncUnloadKeepTheOtherScenes) {
    world.Scenes().LoadScene("Loading");
    // One load frame, so the single step below is enough to complete the load.
    world.Scenes().SetLoadFrames(1);
    auto load = world.Scenes().LoadSceneAsync("Ui", LoadSceneMode::Additive);
    world.Step(1);
    ASSERT_TRUE(load->IsDone());
    EXPECT_THAT(LoadedNames(), ElementsAre("Loading", "Ui"));
    // An additive load leaves the active scene as it was.
    EXPECT_EQ(world.Scenes().GetActiveScene()->Name(), "Loading");

    journal.clear();
    auto unload = world.Scenes().UnloadSceneAsync("Loading");
    // The unload is only queued here; the scene stays in the list until the next step.
    EXPECT_FALSE(unload->IsDone());
    EXPECT_THAT(LoadedNames(), ElementsAre("Loading", "Ui"));
    world.Step(1);
    EXPECT_TRUE(unload->IsDone());
    EXPECT_FALSE(unload->Failed());
    EXPECT_THAT(LoadedNames(), ElementsAre("Ui"));
    // The active scene was the one removed, so the remaining scene takes over.
    EXPECT_EQ(world.Scenes().GetActiveScene()->Name(), "Ui");
    EXPECT_THAT(SceneEvents(), ElementsAre("unloading Loading", "LoadingRoot.OnDisable",
                                           "LoadingRoot.OnDestroy", "unloaded Loading"));
}

TEST_F(SceneTest, UnknownScenesFailWithTheirNameInTheError) {
    EXPECT_EQ(world.Scenes().LoadScene("Nowhere"), nullptr);
    EXPECT_TRUE(world.Log().Contains("Scene 'Nowhere' cannot be loaded", engine::LogLevel::Error));

    auto op = world.Scenes().LoadSceneAsync("Atlantis");
    // A load that cannot start comes back already finished and failed, so a caller waiting for
    // IsDone does not wait forever.
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->Failed());
    EXPECT_THAT(op->Error(), ::testing::HasSubstr("'Atlantis'"));
    EXPECT_EQ(op->LoadedScene(), nullptr);

    // "Game" is registered but not loaded, so there is nothing to unload.
    auto unload = world.Scenes().UnloadSceneAsync("Game");
    EXPECT_TRUE(unload->Failed());
    EXPECT_THAT(unload->Error(), ::testing::HasSubstr("'Game' cannot be unloaded"));
    world.Step(2);
    EXPECT_EQ(world.Scenes().SceneCount(), 0u);
}

TEST_F(SceneTest, LoadingFlowReleasesTheHeldGameSceneAfterUnloadingItself) {
    // The loading scene's flow: hold the game load at 0.9, then unload itself and allow activation.
    world.Scenes().LoadScene("Loading");
    auto op = world.Scenes().LoadSceneAsync("Game");
    op->SetAllowSceneActivation(false);
    ASSERT_TRUE(world.StepUntil([&] { return op->Progress() >= 0.9f; }, 10));
    // Requested while the game load is held, so the next step has both the unload and the
    // activation to settle.
    auto unload = world.Scenes().UnloadSceneAsync("Loading");
    op->SetAllowSceneActivation(true);
    world.Step(1);
    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(unload->IsDone());
    EXPECT_FALSE(unload->Failed());
    EXPECT_THAT(LoadedNames(), ElementsAre("Game"));
    // The queued unload and the replacing load would each take "Loading" down; the count of 1
    // shows that it happens only once.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "unloaded Loading"), 1);
}

TEST_F(SceneTest, AHeldLoadKeepsLaterLoadsWaiting) {
    world.Scenes().SetLoadFrames(1);
    // Additive, so that both scenes remain at the end and the list shows their order.
    auto first = world.Scenes().LoadSceneAsync("Loading", LoadSceneMode::Additive);
    first->SetAllowSceneActivation(false);
    auto second = world.Scenes().LoadSceneAsync("Ui", LoadSceneMode::Additive);
    world.Step(3);
    EXPECT_FALSE(first->IsDone());
    EXPECT_FALSE(second->IsDone());
    // The second load has finished its own work but waits behind the held one, although nothing
    // was set to hold it.
    EXPECT_FLOAT_EQ(second->Progress(), 0.9f);
    first->SetAllowSceneActivation(true);
    // Releasing the first lets both finish in this one step, in the order they were requested.
    world.Step(1);
    EXPECT_TRUE(second->IsDone());
    EXPECT_THAT(LoadedNames(), ElementsAre("Loading", "Ui"));
}

TEST_F(SceneTest, SceneLoadedFromAnActivationHandlerWakesBeforeItsLoadedEvent) {
    // The splash flow: while the splash scene's container is built, its initializer loads "Loading".
    world.RegisterScene("Splash",
                        [this](Scene& s) { s.CreateGameObject("Splash").AddComponent<Recorder>(journal); });
    // Connected after the fixture's handler, so "activated Splash" is logged before this one
    // starts the nested load.
    engine::ScopedConnection flow = world.Scenes().SceneActivated().Connect([this](Scene& s) {
        if (s.Name() == "Splash") {
            world.Scenes().LoadScene("Loading");
        }
    });
    world.Scenes().LoadScene("Splash");
    EXPECT_THAT(LoadedNames(), ElementsAre("Loading"));
    // Splash is replaced before its object wakes, so its Recorder writes nothing, not even
    // OnDestroy, and no "loaded Splash" follows.
    EXPECT_THAT(journal, ElementsAre("activated Splash (not awake)", "unloading Splash", "unloaded Splash",
                                     "build Loading", "activated Loading (not awake)", "LoadingRoot.Awake",
                                     "LoadingRoot.OnEnable", "loaded Loading"));
}

TEST_F(SceneTest, RecipesInstantiatedWhileBuildingWakeWithTheSceneAfterActivation) {
    engine::Recipe recipe = [this](Scene& s, engine::Transform* parent) -> engine::GameObject& {
        auto& go = s.CreateGameObject("Spawned", parent);
        go.AddComponent<Recorder>(journal);
        return go;
    };
    world.RegisterScene("Spawner", [&recipe](Scene& s) {
        s.CreateGameObject("First");
        // In a running scene AddComponent would wake the Recorder immediately; during a build it
        // has to wait until the scene has been activated.
        s.Manager().Instantiate(recipe);
    });
    engine::ScopedConnection seen = world.Scenes().SceneActivated().Connect([this](Scene& s) {
        if (s.Name() == "Spawner") {
            journal.push_back("spawner activated");
        }
    });
    journal.clear();
    world.Scenes().LoadScene("Spawner");
    Journal mine;
    // Keeps the spawned object's entries and this test's own marker; rfind with position 0 is a
    // starts-with test.
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(mine),
                 [](const std::string& e) { return e.rfind("Spawned", 0) == 0 || e == "spawner activated"; });
    EXPECT_THAT(mine, ElementsAre("spawner activated", "Spawned.Awake", "Spawned.OnEnable"));
}

TEST_F(SceneTest, LoadSceneFromInsideAnUpdateIsSafe) {
    struct Switcher : engine::Component {
        // The component asks for the replacement of the scene it lives in while its own Update is
        // still running.
        void Update() override { Scenes().LoadScene("Game"); }
    };
    world.Scenes().LoadScene("Loading")->CreateGameObject("Switch").AddComponent<Switcher>();
    world.Step(1);
    EXPECT_THAT(LoadedNames(), ElementsAre("Game"));
    // With the Switcher gone, the load is not requested again in later frames.
    EXPECT_EQ(world.Scenes().FindFirstObjectOfType<Switcher>(true), nullptr);
}

TEST_F(SceneTest, LoadingAgainFromAnOnDestroyDuringUnloadDoesNotRecurse) {
    struct Reloader : engine::Component {
        // Runs while "Loading" is being unloaded for "Game", so a further load is requested in the
        // middle of that unload.
        void OnDestroy() override { Scenes().LoadScene("Ui"); }
    };
    world.Scenes().LoadScene("Loading")->CreateGameObject("R").AddComponent<Reloader>();
    world.Scenes().LoadScene("Game");
    world.Step(1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "unloaded Loading"), 1);
    // A "Ui" load carried out after "Game" would have replaced it, so finding "Game" active shows
    // that the nested request did not win.
    EXPECT_EQ(world.Scenes().GetSceneByName("Game"), world.Scenes().GetActiveScene());
    // Needed because the comparison above would also pass if both sides were null.
    EXPECT_NE(world.Scenes().GetSceneByName("Game"), nullptr);
}

}  // namespace
