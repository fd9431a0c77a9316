/*
 * Checks two ways of getting objects at run time: factories that hand out a new object per call,
 * and memory pools that keep used items for reuse. Except for the unbound factory, tests bind
 * types on a container, call Build, resolve the factory or pool and then drive it. Pool items
 * write to a shared Log when they are made, spawned, despawned and destroyed, so a test can read
 * the exact order from its lines.
 */
#include <engine/di/factory.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::di::Container;
using engine::di::Ctor;
using engine::di::DiError;
using testing::ElementsAre;
using testing::HasSubstr;

struct WindowsController {
    std::string name;
};

// Inject names just the argument that the container supplies. The window name comes from Create
// and stands ahead of it in the constructor. The controller is held by reference, so it has to
// outlive the command.
struct ShowWindowCommand {
    using Inject = Ctor<WindowsController&>;
    ShowWindowCommand(std::string window, WindowsController& controller)
        : window(std::move(window)), controller(controller) {}
    std::string window;
    WindowsController& controller;
};

class ShowWindowCommandFactory : public engine::di::Factory<ShowWindowCommand, std::string> {};

TEST(Factory, CreatesANewObjectPerCallFromRuntimeArgumentsAndTheBindingsOfItsContainer) {
    // Both containers bind WindowsController under different names, so the name seen through a
    // command tells which one supplied it. The factory is bound in the child, hence "scene".
    Container project;
    project.Bind<WindowsController>().FromInstance(
        std::make_shared<WindowsController>(WindowsController{"project"}));
    project.Build();
    auto scene = project.CreateChild("Game");
    scene->Bind<WindowsController>().FromInstance(
        std::make_shared<WindowsController>(WindowsController{"scene"}));
    scene->BindFactory<ShowWindowCommandFactory>();
    scene->Build();

    auto& factory = scene->Resolve<ShowWindowCommandFactory>();
    std::unique_ptr<ShowWindowCommand> a = factory.Create("MainScreen");
    std::unique_ptr<ShowWindowCommand> b = factory.Create("Settings");
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->window, "MainScreen");
    EXPECT_EQ(b->window, "Settings");
    EXPECT_EQ(a->controller.name, "scene");
    EXPECT_EQ(&scene->Resolve<ShowWindowCommandFactory>(), &factory) << "factories are single";
}

TEST(Factory, FromMethodReplacesHowObjectsAreMade) {
    Container c;
    c.Bind<WindowsController>().AsSingle();
    // The function gets the container followed by the Create arguments, and has to resolve the
    // controller itself. The added mark shows that this path ran: "Shop" becomes "Shop!".
    c.BindFactory<ShowWindowCommandFactory>().FromMethod([](Container& c, std::string window) {
        return std::make_unique<ShowWindowCommand>(window + "!", c.Resolve<WindowsController>());
    });
    c.Build();
    EXPECT_EQ(c.Resolve<ShowWindowCommandFactory>().Create("Shop")->window, "Shop!");
}

TEST(Factory, UnboundFactoryCreateSaysHowToFixIt) {
    // Made directly and not resolved from a container, so nothing has told it how to build
    // commands.
    ShowWindowCommandFactory loose;
    try {
        loose.Create("x");
        FAIL();
    } catch (const DiError& e) {
        EXPECT_THAT(e.what(), HasSubstr("factory of (anonymous namespace)::ShowWindowCommand has no source"));
    }
}

// --- Memory pools -------------------------------------------------------------------------------------

struct Log {
    std::vector<std::string> lines;
};

struct Cell {
    using Inject = Ctor<Log&>;
    explicit Cell(Log& log) : log(log) { log.lines.push_back("new"); }
    ~Cell() { log.lines.push_back("delete " + item); }
    // Receives the arguments of Spawn, so its parameters match those of CellPool. item is kept
    // after a despawn, which lets later log lines name it.
    void OnSpawned(std::string newItem, int price) {
        item = std::move(newItem);
        cost = price;
        log.lines.push_back("spawn " + item);
    }
    void OnDespawned() { log.lines.push_back("despawn " + item); }
    Log& log;
    std::string item;
    int cost = 0;
};

using CellPool = engine::di::MemoryPool<Cell, std::string, int>;

class PoolTest : public testing::Test {
  protected:
    PoolTest() { c.BindInstance(log); }
    // Declared before c and so destroyed after it: cells that die with the container still write
    // here from their destructors.
    Log log;
    Container c;
};

TEST_F(PoolTest, IsPrefilledAtBuildAndReusesDespawnedItems) {
    c.BindMemoryPool<CellPool>().WithInitialSize(3);
    c.Build();
    CellPool& pool = c.Resolve<CellPool>();
    EXPECT_EQ(pool.NumTotal(), 3u);
    EXPECT_EQ(pool.NumInactive(), 3u);
    EXPECT_THAT(log.lines, ElementsAre("new", "new", "new"));

    Cell& sword = pool.Spawn("sword", 10);
    EXPECT_EQ(sword.item, "sword");
    EXPECT_EQ(sword.cost, 10);
    EXPECT_EQ(pool.NumActive(), 1u);
    pool.Despawn(sword);
    // Two items have not been used yet, but the one just returned comes back first. Nothing is
    // constructed, so no further "new" line appears.
    Cell& shield = pool.Spawn("shield", 20);
    EXPECT_EQ(&shield, &sword) << "a despawned item is reused before new ones";
    EXPECT_EQ(shield.cost, 20);
    EXPECT_EQ(pool.NumTotal(), 3u);
    EXPECT_THAT(log.lines, ElementsAre("new", "new", "new", "spawn sword", "despawn sword", "spawn shield"));
}

TEST_F(PoolTest, ExpandsOneAtATimeOrByDoublingUpToTheMaximum) {
    struct Case {
        bool doubling;
        std::size_t spawns;
        std::size_t expectedTotal;
    };
    // Pools start with 2 items and may hold 6. One at a time, 4 spawns grow the pool 2, 3, 4.
    // Doubling, the third spawn takes it from 2 to 4, and the fifth would make it 8 but stops at
    // 6.
    for (const Case& k : {Case{false, 4, 4}, Case{true, 3, 4}, Case{true, 5, 6}}) {
        Container pools;
        pools.BindInstance(log);
        auto binder = pools.BindMemoryPool<CellPool>().WithInitialSize(2).WithMaxSize(6);
        if (k.doubling) {
            binder.ExpandByDoubling();
        }
        pools.Build();
        CellPool& pool = pools.Resolve<CellPool>();
        for (std::size_t i = 0; i < k.spawns; ++i) {
            pool.Spawn("item", 1);
        }
        EXPECT_EQ(pool.NumTotal(), k.expectedTotal) << "doubling " << k.doubling << ", spawns " << k.spawns;
        EXPECT_EQ(pool.NumActive(), k.spawns);
    }
}

TEST_F(PoolTest, MisuseIsReportedNamingTheItemType) {
    c.BindMemoryPool<CellPool>().WithFixedSize(1);
    c.Build();
    CellPool& pool = c.Resolve<CellPool>();
    Cell& cell = pool.Spawn("a", 1);
    EXPECT_THROW(pool.Spawn("b", 2), DiError);
    Cell stranger(log);
    struct Case {
        std::function<void()> act;
        std::string message;
    };
    // Order matters: the pool is full while cell is out, and the last entry returns it before its
    // second Despawn throws. That one successful return leaves a single inactive item at the end.
    const std::vector<Case> cases = {
        {[&] { pool.Spawn("b", 2); }, "pool of (anonymous namespace)::Cell is full (1 items)"},
        {[&] { pool.Despawn(stranger); }, "the item is not from this pool"},
        {[&] { pool.Despawn(cell), pool.Despawn(cell); }, "the item is already in the pool"},
    };
    for (const Case& k : cases) {
        try {
            k.act();
            ADD_FAILURE() << "no error: " << k.message;
        } catch (const DiError& e) {
            EXPECT_THAT(e.what(), HasSubstr(k.message));
        }
    }
    EXPECT_EQ(pool.NumInactive(), 1u);
}

TEST_F(PoolTest, TeardownDestroysEveryItemLatestFirst) {
    c.BindMemoryPool<CellPool>().WithInitialSize(2);
    c.Build();
    CellPool& pool = c.Resolve<CellPool>();
    pool.Spawn("first", 1);
    pool.Spawn("second", 1);
    pool.Spawn("third", 1);  // grows by one
    // Drops the lines from building and spawning. The items are still active at Dispose, and no
    // "despawn" line is expected for them.
    log.lines.clear();
    c.Dispose();
    EXPECT_THAT(log.lines, ElementsAre("delete third", "delete second", "delete first"));
}

// A pool subclass with its own hook, as a shop page pool moves pages under their container.
class NamedCellPool : public engine::di::MemoryPool<Cell, std::string> {
  protected:
    // Sets the item directly, because Cell::OnSpawned wants a price that this pool's Spawn does
    // not pass.
    void Reinitialize(std::string name, Cell& cell) override { cell.item = "pooled " + name; }
};

TEST_F(PoolTest, DerivedPoolOverridesTheReinitializeHook) {
    c.BindMemoryPool<NamedCellPool>().WithInitialSize(1);
    c.Build();
    EXPECT_EQ(c.Resolve<NamedCellPool>().Spawn("page").item, "pooled page");
}

}  // namespace
