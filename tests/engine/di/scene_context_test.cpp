/*
 * Runs project and scene containers inside a headless engine world and checks when they are built,
 * ticked and disposed. A ProjectContext fills the project container from installers; loading a
 * registered scene creates its objects, injects their components and builds a child container that
 * falls back on the project one. Views and controllers append to a shared Journal as these stages
 * run, so tests can compare the recorded order, often after clearing earlier entries. LoadScene
 * carries out the switch, while Step advances frames and so brings Start, ticks and the freeing of
 * retired containers.
 */
#include <engine/di/scene_context.h>
#include <platform/headless/test_world.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::di::Container;
using engine::di::Ctor;
using engine::di::InstallerList;
using testing::ElementsAre;
using testing::HasSubstr;

using Journal = std::vector<std::string>;

// Serves as a marker: its address shows which container supplied it, and saves counts how often
// AppController was disposed.
struct DataContainer {
    int saves = 0;
};

// A scene component with method injection that reports when its injection and life cycle run.
class HudView : public engine::Component, public engine::di::Injectable<HudView> {
  public:
    // The journal is passed through AddComponent, while DataContainer arrives later through
    // Construct, so data_ is null in between.
    explicit HudView(Journal& journal) : journal_(journal) {}
    void Construct(DataContainer& data) {
        data_ = &data;
        journal_.push_back(gameObject().Name() + ".Construct");
    }
    engine::Sink<> Clicked() const { return clicked_; }
    DataContainer* data_ = nullptr;
    using InjectMethods = engine::di::Methods<&HudView::Construct>;

  protected:
    // Adds "(injected)" only if Construct has already run. A wake-up that came too early would
    // read "Hud.Awake" and fail the expected list.
    void Awake() override {
        journal_.push_back(gameObject().Name() + ".Awake" + (data_ ? "(injected)" : ""));
    }
    void Start() override { journal_.push_back(gameObject().Name() + ".Start"); }

  private:
    Journal& journal_;
    engine::Signal<> clicked_;
};

// A scene service that subscribes to a scene component and must unsubscribe before the component dies.
class HudController : public engine::di::IInitializable,
                      public engine::di::ITickable,
                      public engine::di::IDisposable {
  public:
    using Inject = Ctor<HudView&, Journal&>;
    HudController(HudView& view, Journal& journal) : view_(view), journal_(journal) {}
    void Initialize() override {
        journal_.push_back("HudController.Initialize");
        // The handler captures this, so the connection has to end before the controller goes away.
        // Dispose cuts it, and connection_ also ends it on destruction.
        connection_ = view_.Clicked().Connect([this] { ++clicks; });
    }
    void Tick() override { ++ticks; }
    void Dispose() override {
        // Puts the state of the view into the journal, which lets the unload and shutdown tests
        // check that disposal comes ahead of the destruction of the scene's objects.
        journal_.push_back(std::string("HudController.Dispose, view alive: ") +
                           (view_.IsAlive() ? "yes" : "no"));
        connection_.Disconnect();
    }
    int ticks = 0;
    int clicks = 0;

  private:
    HudView& view_;
    Journal& journal_;
    engine::ScopedConnection connection_;
};

class AppController : public engine::di::IInitializable, public engine::di::IDisposable {
  public:
    using Inject = Ctor<DataContainer&, Journal&>;
    AppController(DataContainer& data, Journal& journal) : data_(data), journal_(journal) {}
    void Initialize() override { journal_.push_back("AppController.Initialize"); }
    void Dispose() override {
        // This is the one place that raises saves, so a count of 0 means that the project
        // container has not been disposed.
        ++data_.saves;
        journal_.push_back("AppController.Dispose");
    }

  private:
    DataContainer& data_;
    Journal& journal_;
};

// Adapts a lambda to the Installer interface. The lambda is stored and not used up by a call,
// since a scene loaded again installs its bindings again into a new container.
template <class F>
struct LambdaInstaller : engine::di::Installer {
    explicit LambdaInstaller(F f) : install(std::move(f)) {}
    void InstallBindings(Container& c) override { install(c); }
    F install;
};
template <class F>
std::shared_ptr<engine::di::Installer> MakeInstaller(F f) {
    return std::make_shared<LambdaInstaller<F>>(std::move(f));
}

class SceneContextTest : public testing::Test {
  protected:
    SceneContextTest() {
        // The lambda captures this to reach journal, so the fixture must outlive the context.
        // Binding journal as an instance gives the controllers of both containers the same vector
        // that the tests read.
        context = std::make_unique<engine::di::ProjectContext>(
            world.Player(), InstallerList{MakeInstaller([this](Container& c) {
                c.BindInstance(journal);
                c.Bind<DataContainer>().AsSingle();
                c.Bind<engine::di::IInitializable, engine::di::IDisposable>()
                    .To<AppController>()
                    .AndSelf()
                    .AsSingle()
                    .NonLazy();
            })});
        world.Scenes().RegisterScene(
            "Game",
            [this](engine::Scene& scene) {
                scene.CreateGameObject("Hud").AddComponent<HudView>(journal);
                engine::GameObject& hidden = scene.CreateGameObject("HiddenHud");
                // An inactive object is injected but not woken, so the journal shows
                // HiddenHud.Construct without an Awake or Start for it.
                hidden.SetActive(false);
                hidden.AddComponent<HudView>(journal);
            },
            InstallerList{MakeInstaller([](Container& c) {
                c.Bind<HudView>().From(engine::di::ComponentInHierarchy()).AsSingle();
                // HudController asks for HudView, which is bound here, and for Journal, which is
                // found in the parent. AndSelf lets tests resolve the controller by its own type
                // to read ticks.
                c.Bind<engine::di::IInitializable, engine::di::ITickable, engine::di::IDisposable>()
                    .To<HudController>()
                    .AndSelf()
                    .AsSingle();
            })});
        world.Scenes().RegisterScene("Empty", [](engine::Scene&) {});
    }

    // Members are destroyed in reverse order: the context first, then the world, then journal, so
    // disposers and components can still write to it while they go.
    Journal journal;
    platform::headless::TestWorld world;
    std::unique_ptr<engine::di::ProjectContext> context;
};

TEST_F(SceneContextTest, SceneActivationInjectsComponentsBeforeAwakeThenBuildsTheSceneContainer) {
    world.LoadScene("Game");
    world.Step(1);
    // Injection comes first, then the container build with its Initialize calls, and the
    // components wake after that. A service's Initialize can therefore use injected views but
    // cannot count on their Awake having run.
    EXPECT_THAT(journal, ElementsAre("AppController.Initialize", "Hud.Construct", "HiddenHud.Construct",
                                     "HudController.Initialize", "Hud.Awake(injected)", "Hud.Start"));
    engine::Scene* game = world.Scenes().GetSceneByName("Game");
    ASSERT_NE(game, nullptr);
    Container* container = context->ForScene(*game);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->Resolve<HudView>().gameObject().Name(), "Hud");
    // The scene binds no DataContainer, so the request goes up to the project container and yields
    // its single instance.
    EXPECT_EQ(&container->Resolve<DataContainer>(), &context->Project().Resolve<DataContainer>());
}

TEST_F(SceneContextTest, TickRolesRunEveryFrameAndTheSceneContainerIsDisposedOnUnloadWhileItsObjectsLive) {
    world.LoadScene("Game");
    world.Step(3);
    // The reference points into the scene container, so ticks is read before the next load retires
    // that container.
    auto& controller = context->ForScene(*world.Scenes().GetSceneByName("Game"))->Resolve<HudController>();
    EXPECT_EQ(controller.ticks, 3);
    journal.clear();
    world.LoadScene("Empty");  // single mode: the game scene unloads
    // Disposal has already run when LoadScene returns, without a Step. AppController.Dispose is
    // absent because the project container stays.
    EXPECT_THAT(journal, ElementsAre("HudController.Dispose, view alive: yes"));
    world.Step(2);  // the retired container is freed at the end of the frame; nothing ticks it any more
    EXPECT_EQ(context->Project().Resolve<DataContainer>().saves, 0) << "project services outlive scenes";
}

TEST_F(SceneContextTest, ProjectContainerIsBuiltOnceAndTornDownLastAtShutdown) {
    world.LoadScene("Game");
    world.LoadScene("Empty");
    world.LoadScene("Game");
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "AppController.Initialize"), 1);
    journal.clear();
    world.Player().Shutdown();
    // The scene container goes first, which keeps project services usable while scene services
    // dispose.
    EXPECT_THAT(journal, ElementsAre("HudController.Dispose, view alive: yes", "AppController.Dispose"));
    EXPECT_TRUE(context->Project().IsDisposed());
}

// A recipe whose top object carries an injectable component.
engine::Recipe CellRecipe(Journal& journal) {
    // Captures journal by reference, so journal has to outlive the recipe and whatever keeps a
    // copy of it, such as a pool binding.
    return [&journal](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& object = scene.CreateGameObject("Cell", parent);
        object.AddComponent<HudView>(journal);
        return object;
    };
}

TEST_F(SceneContextTest, InstantiatedRecipesAreInjectedBeforeAwakeByTheirScenesContainer) {
    world.LoadScene("Game");
    journal.clear();
    // No Step follows: both injection and Awake happen inside Instantiate.
    engine::GameObject& cell = world.Scenes().Instantiate(CellRecipe(journal));
    EXPECT_THAT(journal, ElementsAre("Cell.Construct", "Cell.Awake(injected)"));
    EXPECT_EQ(cell.GetComponent<HudView>()->data_, &context->Project().Resolve<DataContainer>());
}

struct GameController : engine::Component, engine::di::Injectable<GameController> {
    void Construct(DataContainer& data) { dataContainer = &data; }
    // Latches the answer, since by the time a test looks at dataContainer it would be set whether
    // injection came before or after Awake.
    void Awake() override { injectedBeforeAwake = dataContainer != nullptr; }
    DataContainer* dataContainer = nullptr;
    bool injectedBeforeAwake = false;
    using InjectMethods = engine::di::Methods<&GameController::Construct>;
};

TEST_F(SceneContextTest, NewComponentOnNewObjectIsInjectedBeforeAwakeAndDestroyedWithItsContainer) {
    world.Scenes().RegisterScene(
        "Common", [](engine::Scene&) {}, InstallerList{MakeInstaller([](Container& c) {
            c.Bind<GameController>()
                .From(engine::di::NewComponentOnNewGameObject("GameController"))
                .AsSingle();
        })});
    world.LoadScene("Common");
    engine::Scene& scene = *world.Scenes().GetSceneByName("Common");
    EXPECT_EQ(scene.FindFirstObjectOfType<GameController>(true), nullptr) << "lazy: made on first request";
    GameController& controller = context->ForScene(scene)->Resolve<GameController>();
    EXPECT_TRUE(controller.injectedBeforeAwake);
    EXPECT_EQ(controller.gameObject().Name(), "GameController");
    // A plain reference would dangle after the next load; the weak one can be asked whether its
    // target is gone.
    engine::WeakRef<GameController> ref(controller);
    world.LoadScene("Empty");
    world.Step(1);
    EXPECT_TRUE(ref.Expired());
}

TEST_F(SceneContextTest, PrefabPoolParksItemsInactiveUnderItsGroupAndShowsThemOnSpawn) {
    using CellPool = engine::di::MemoryPool<HudView>;
    world.Scenes().RegisterScene(
        "Shop", [](engine::Scene&) {}, InstallerList{MakeInstaller([this](Container& c) {
            c.BindMemoryPool<CellPool>().WithInitialSize(2).From(
                engine::di::ComponentInNewPrefab(CellRecipe(journal)).UnderTransformGroup("ObjectPool"));
        })});
    world.LoadScene("Shop");
    engine::Scene& scene = *world.Scenes().GetSceneByName("Shop");
    CellPool& pool = context->ForScene(scene)->Resolve<CellPool>();
    ASSERT_EQ(pool.NumInactive(), 2u);
    // The scene's setup creates nothing, so the group made for the pool is the first root object.
    engine::GameObject* group = scene.GetRootGameObjects().front();
    EXPECT_EQ(group->Name(), "ObjectPool");
    EXPECT_EQ(group->ChildCount(), 2u);
    EXPECT_FALSE(group->Child(0).ActiveSelf());

    engine::GameObject& list = scene.CreateGameObject("List");
    HudView& cell = pool.Spawn();
    EXPECT_TRUE(cell.gameObject().ActiveSelf());
    EXPECT_EQ(cell.data_, &context->Project().Resolve<DataContainer>());
    // Moves the cell out of the group, as a list showing it would. Despawn has to undo this as
    // well as switch the object off.
    cell.transform().SetParent(&list.transform(), false);
    pool.Despawn(cell);
    EXPECT_FALSE(cell.gameObject().ActiveSelf());
    EXPECT_EQ(cell.transform().Parent(), &group->transform());
}

TEST_F(SceneContextTest, AMissingBindingInASceneIsLoggedNamingTheSceneAndTypeAndTheGameGoesOn) {
    world.Scenes().RegisterScene(
        "Broken", [](engine::Scene&) {}, InstallerList{MakeInstaller([](Container& c) {
            // HudView is left unbound. The IInitializable role makes the container create
            // HudController during the build, so the gap shows up at load. LoadScene and Step are
            // still expected to return normally, with the error in the log.
            c.Bind<engine::di::IInitializable>().To<HudController>().AsSingle();
        })});
    world.LoadScene("Broken");
    world.Step(1);
    EXPECT_TRUE(
        world.Log().Contains("scene \"Broken\": container failed: not bound: (anonymous namespace)::HudView",
                             engine::LogLevel::Error));
}

}  // namespace

namespace {

// The splash flow: the scene's initializer replaces its own scene while its container is being built.
struct SplashSceneIniter : engine::di::IInitializable {
    using Inject = Ctor<Container&>;
    explicit SplashSceneIniter(Container& c) : container(c) {}
    // Runs while the container that created this object is still being built, so the load replaces
    // the scene under it.
    void Initialize() override { container.GetSceneManager()->LoadScene("Game"); }
    Container& container;
};

TEST_F(SceneContextTest, AnInitializerMayLoadTheNextSceneAtOnce) {
    world.Scenes().RegisterScene(
        "Splash", [](engine::Scene&) {}, InstallerList{MakeInstaller([](Container& c) {
            c.Bind<engine::di::IInitializable>().To<SplashSceneIniter>().AsSingle().NonLazy();
        })});
    world.LoadScene("Splash");
    world.Step(2);
    ASSERT_EQ(world.Scenes().SceneCount(), 1u);
    engine::Scene& game = world.Scenes().GetSceneAt(0);
    EXPECT_EQ(game.Name(), "Game");
    ASSERT_NE(context->ForScene(game), nullptr);
    // Two steps give two ticks, so Game was in place before the first frame.
    EXPECT_EQ(context->ForScene(game)->Resolve<HudController>().ticks, 2);
    EXPECT_FALSE(world.Log().Contains("container failed"));
}

// A component factory served from a pool, as shop cells are.
class CellFactory : public engine::di::Factory<HudView> {};

TEST_F(SceneContextTest, ComponentFactoryFromPoolSpawnsPooledItems) {
    using CellPool = engine::di::MemoryPool<HudView>;
    world.Scenes().RegisterScene(
        "Shop", [](engine::Scene&) {}, InstallerList{MakeInstaller([this](Container& c) {
            c.BindMemoryPool<CellPool>().WithInitialSize(1).From(
                engine::di::ComponentInNewPrefab(CellRecipe(journal)));
            // Create takes an item from the pool and returns a plain pointer. The caller gives it
            // back with Despawn and does not delete it.
            c.BindFactory<CellFactory>().FromPool<CellPool>();
        })});
    world.LoadScene("Shop");
    Container& shop = *context->ForScene(*world.Scenes().GetSceneByName("Shop"));
    HudView* first = shop.Resolve<CellFactory>().Create();
    // The pool was filled with one item, so this call makes it grow to two.
    HudView* second = shop.Resolve<CellFactory>().Create();
    CellPool& pool = shop.Resolve<CellPool>();
    EXPECT_TRUE(pool.Owns(*first));
    EXPECT_NE(first, second);
    EXPECT_EQ(pool.NumActive(), 2u);
    pool.Despawn(*first);
    EXPECT_EQ(shop.Resolve<CellFactory>().Create(), first);
}

}  // namespace

namespace {

// The project-wide broadcaster: made from a template when the project container is built, kept across loads.
struct MonoEventsBroadcaster : engine::Component, engine::di::Injectable<MonoEventsBroadcaster> {
    void Construct(DataContainer& data) { dataContainer = &data; }
    // Detaches the object from the scene that was active when it was made, so unloading that scene
    // leaves it alone.
    void Awake() override { Scenes().DontDestroyOnLoad(gameObject()); }
    DataContainer* dataContainer = nullptr;
    using InjectMethods = engine::di::Methods<&MonoEventsBroadcaster::Construct>;
};

TEST(ProjectContext, ProjectPrefabServiceIsInjectedSurvivesSceneLoadsAndGoesAtExit) {
    // The project bindings differ from those of the fixture, so the test sets up its own world and
    // context. world comes first because the context is given its Player and must be destroyed
    // before it.
    platform::headless::TestWorld world;
    engine::Recipe recipe = [](engine::Scene& scene, engine::Transform* parent) -> engine::GameObject& {
        engine::GameObject& object = scene.CreateGameObject("MonoEventsBroadcaster", parent);
        object.AddComponent<MonoEventsBroadcaster>();
        return object;
    };
    engine::di::ProjectContext context(world.Player(), InstallerList{MakeInstaller([recipe](Container& c) {
                                           c.Bind<DataContainer>().AsSingle();
                                           c.Bind<MonoEventsBroadcaster>()
                                               .From(engine::di::ComponentInNewPrefab(recipe))
                                               .AsSingle()
                                               .NonLazy();
                                       })});
    world.RegisterScene("Splash", [](engine::Scene&) {});
    world.RegisterScene("Loading", [](engine::Scene&) {});
    world.LoadScene("Splash");
    world.LoadScene("Loading");
    world.Step(1);
    auto found = world.Scenes().FindObjectsOfType<MonoEventsBroadcaster>(true);
    // Exactly one: the second load neither destroys the object nor makes another.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], &context.Project().Resolve<MonoEventsBroadcaster>());
    EXPECT_EQ(found[0]->dataContainer, &context.Project().Resolve<DataContainer>());
    engine::WeakRef<MonoEventsBroadcaster> ref(found[0]);
    context.Shutdown();
    // The check comes after a full frame, so destruction put off to the end of the frame has
    // happened by then.
    world.Step(1);
    EXPECT_TRUE(ref.Expired()) << "the container destroys the objects it made";
}

// A project service made on a new object of its own lives as long as the project container, not as long
// as the scene that happened to be active when it was made.
struct FrameCounter : engine::Component, engine::di::ITickable {
    // Unlike MonoEventsBroadcaster, this component does not call DontDestroyOnLoad. Its survival
    // has to come from the way the project container makes it.
    void Tick() override { ++ticks; }
    int ticks = 0;
};

TEST(ProjectContext, ProjectComponentOnNewObjectOutlivesTheSceneActiveWhenItWasMade) {
    platform::headless::TestWorld world;
    engine::di::ProjectContext context(world.Player(), InstallerList{MakeInstaller([](Container& c) {
                                           // The ITickable role is what gets the counter ticked;
                                           // AndSelf is needed for the Resolve by its own type
                                           // below.
                                           c.Bind<engine::di::ITickable>()
                                               .To<FrameCounter>()
                                               .AndSelf()
                                               .From(engine::di::NewComponentOnNewGameObject("Counter"))
                                               .AsSingle()
                                               .NonLazy();
                                       })});
    world.RegisterScene("Splash", [](engine::Scene&) {});
    world.RegisterScene("Loading", [](engine::Scene&) {});
    world.LoadScene("Splash");
    // Taken while Splash is loaded, so the next load would expire it if the counter belonged to
    // that scene.
    engine::WeakRef<FrameCounter> counter(&context.Project().Resolve<FrameCounter>());
    world.LoadScene("Loading");
    world.Step(3);  // ticks the project service
    // Stops the test if the counter is gone, since the next line reads through the reference.
    // Three steps give a count of 3, so the loads add no ticks.
    ASSERT_FALSE(counter.Expired());
    EXPECT_EQ(counter->ticks, 3);
    context.Shutdown();
    world.Step(1);
    EXPECT_TRUE(counter.Expired());
}

}  // namespace
