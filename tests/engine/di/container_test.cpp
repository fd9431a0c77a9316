/*
 * A dependency container is taken through its whole life: bind, build, resolve or inject, dispose.
 * Numbered services write a line to a shared journal when they are constructed, called in a role
 * or destroyed, so a test can assert the order of events as one list of strings. Bindings come
 * first, Build runs once and closes the container to further ones, and Dispose ends resolving.
 * Later groups cover child containers, the forms of injection, installers, error messages and a
 * container that is disposed during its own build.
 */
#include <engine/di/container.h>
#include <engine/di/installer.h>
#include <engine/log.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::di::Container;
using engine::di::Ctor;
using engine::di::IDisposable;
using engine::di::IInitializable;
using engine::di::ITickable;
using engine::di::ResolveError;
using testing::ElementsAre;
using testing::HasSubstr;

// Records construction, role calls and destruction in one order, so tests can read the whole life cycle.
struct Journal {
    std::vector<std::string> events;
    void Add(std::string e) { events.push_back(std::move(e)); }
};

// The number makes each instance a separate type that can be bound on its own, and it marks the
// journal entries. The destructor writes too, so the journal has to outlive every service.
template <int N>
struct Service : IInitializable, IDisposable, ITickable {
    using Inject = Ctor<Journal&>;
    explicit Service(Journal& j) : journal(j) { journal.Add("new " + std::to_string(N)); }
    ~Service() override { journal.Add("delete " + std::to_string(N)); }
    void Initialize() override { journal.Add("init " + std::to_string(N)); }
    void Dispose() override { journal.Add("dispose " + std::to_string(N)); }
    void Tick() override { journal.Add("tick " + std::to_string(N)); }
    Journal& journal;
};

// Has no Inject list, so the container builds it without arguments.
struct Counter {
    int value = 0;
};

class ContainerTest : public testing::Test {
  protected:
    // Bound by reference, which lets services ask for Journal& while the fixture keeps ownership.
    ContainerTest() { c.BindInstance(journal); }
    // Declared before the container and therefore destroyed after it, so services that go down
    // with the container can still write here.
    Journal journal;
    Container c;
};

TEST_F(ContainerTest, SingleSharesOneInstanceTransientMakesANewOneEachTime) {
    c.Bind<Service<1>>().AsSingle();
    c.Bind<Service<2>>().AsTransient();
    c.Build();
    EXPECT_EQ(&c.Resolve<Service<1>>(), &c.Resolve<Service<1>>());
    EXPECT_NE(&c.Resolve<Service<2>>(), &c.Resolve<Service<2>>());
    // The shared form hands out the same object as the reference form, not a copy.
    EXPECT_EQ(c.ResolveShared<Service<1>>().get(), &c.Resolve<Service<1>>());
}

// Contracts reached through multiple inheritance sit at different addresses; each must be the right
// subobject.
struct IA {
    virtual ~IA() = default;
    virtual int A() const = 0;
};
struct IB {
    virtual ~IB() = default;
    virtual int B() const = 0;
};
struct AB : IA, IB {
    int A() const override { return 1; }
    int B() const override { return 2; }
};

TEST_F(ContainerTest, OneBindingServesEveryListedContractWithTheSameObject) {
    // AndSelf adds AB as a contract of its own; without it the request for AB below would find
    // nothing, as the next test shows.
    c.Bind<IA, IB>().To<AB>().AndSelf().AsSingle();
    c.Build();
    AB& self = c.Resolve<AB>();
    EXPECT_EQ(&c.Resolve<IA>(), static_cast<IA*>(&self));
    // The cast shifts the pointer to the IB part of the object. If the container handed out the AB
    // address unchanged, this would differ and the call to B() would go through the wrong table.
    EXPECT_EQ(&c.Resolve<IB>(), static_cast<IB*>(&self));
    EXPECT_EQ(c.Resolve<IB>().B(), 2);
    EXPECT_EQ(c.Resolve<IA>().A(), 1);
}

TEST_F(ContainerTest, RolesOnlyBindingDoesNotServeTheConcreteType) {
    c.Bind<IA>().To<AB>().AsSingle();
    c.Build();
    // TryResolve answers null for a contract that is not bound, where Resolve throws.
    EXPECT_EQ(c.TryResolve<AB>(), nullptr);
    EXPECT_EQ(c.TryResolve<IB>(), nullptr);
    EXPECT_EQ(c.Resolve<IA>().A(), 1);
}

TEST_F(ContainerTest, NonLazyIsCreatedAtBuildInBindingOrderLazyOnlyOnRequest) {
    c.Bind<Counter>().AsSingle();  // not a role: stays lazy
    // 2 is bound before 1, so the expected list can only come from binding order and not from the
    // numbers.
    c.Bind<Service<2>>().AsSingle().NonLazy();
    c.Bind<Service<1>>().AsSingle().NonLazy();
    c.Bind<Service<3>>().AsSingle();
    c.Build();
    EXPECT_THAT(journal.events, ElementsAre("new 2", "new 1"));
    c.Resolve<Service<3>>();
    EXPECT_THAT(journal.events, ElementsAre("new 2", "new 1", "new 3"));
}

// The initialize pass first gathers every initializable (building lazy ones), then calls them.
TEST_F(ContainerTest, InitializeRunsOnceInBindingOrderAfterNonLazyCreation) {
    c.Bind<IInitializable>().To<Service<1>>().AsSingle();  // lazy, but a role: built for the initialize pass
    c.Bind<IInitializable, IDisposable>().To<Service<2>>().AndSelf().AsSingle().NonLazy();
    // AlsoAs adds a role to a binding that starts from the concrete type, where the two bindings
    // above start from the role.
    c.Bind<Service<3>>().AlsoAs<IInitializable>().AsSingle();
    c.Build();
    // 2 is built first because it is not lazy, and 1 and 3 follow when the initialize pass gathers
    // them. The calls then go by binding order, so 1 comes before 2 although it was built later.
    EXPECT_THAT(journal.events, ElementsAre("new 2", "new 1", "new 3", "init 1", "init 2", "init 3"));
    c.Resolve<Service<2>>();
    EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "init 2"), 1);
    // A container can be built only once.
    EXPECT_THROW(c.Build(), engine::di::BindingError);
}

TEST_F(ContainerTest, DisposeRunsInReverseBindingOrderThenDestroysInReverseCreationOrder) {
    c.Bind<IDisposable>().To<Service<1>>().AsSingle();
    c.Bind<IDisposable>().To<Service<2>>().AsSingle();
    // Service<3> can dispose, but it is not bound under that role, so teardown deletes it without
    // a dispose call.
    c.Bind<Service<3>>().AsSingle();
    c.Build();
    c.Resolve<Service<3>>();
    journal.events.clear();
    c.Dispose();
    // Service<3> was created last, on request, and is therefore deleted first. All dispose calls
    // come before the first deletion, so a service can still use its dependencies while it
    // disposes.
    EXPECT_THAT(journal.events, ElementsAre("dispose 2", "dispose 1", "delete 3", "delete 2", "delete 1"));
    c.Dispose();  // second teardown does nothing
    EXPECT_EQ(journal.events.size(), 5u);
    EXPECT_THROW(c.Resolve<Service<3>>(), ResolveError);
}

struct ThrowingDisposer : IDisposable {
    void Dispose() override { throw std::runtime_error("socket gone"); }
};

TEST_F(ContainerTest, FailingDisposeIsLoggedAndTheOthersStillRun) {
    engine::LogCapture log;
    c.Bind<IDisposable>().To<Service<1>>().AsSingle();
    // Bound last and so disposed first. The "dispose 1" entry checked below therefore proves that
    // the pass went on after the exception.
    c.Bind<IDisposable>().To<ThrowingDisposer>().AsSingle();
    c.Build();
    c.Dispose();
    EXPECT_TRUE(log.Contains("Dispose of (anonymous namespace)::ThrowingDisposer failed: socket gone",
                             engine::LogLevel::Error));
    EXPECT_THAT(journal.events, testing::Contains("dispose 1"));
}

TEST_F(ContainerTest, InstancesByReferenceAreNeverDestroyedSharedOnesAreReleased) {
    Service<1> kept(journal);
    auto shared = std::make_shared<Service<2>>(journal);
    std::weak_ptr<Service<2>> watch = shared;
    c.BindInstance(kept);
    // Moving the pointer in leaves the container with the last strong reference, so the weak
    // pointer shows exactly when it lets go.
    c.Bind<Service<2>>().FromInstance(std::move(shared));
    c.Build();
    EXPECT_EQ(&c.Resolve<Service<1>>(), &kept);
    EXPECT_FALSE(watch.expired());
    c.Dispose();
    EXPECT_TRUE(watch.expired());
    // The object on the stack lives until the test returns, so its entry can be missing here only
    // if the container left it alone.
    EXPECT_THAT(journal.events, testing::Not(testing::Contains("delete 1")));
}

TEST_F(ContainerTest, FromMethodOwnsReturnedOwningPointersOnly) {
    Counter outside;
    // The id keeps this binding apart from the "null" one for the same type. The method returns a
    // reference, so the object stays with the test.
    c.Bind<Counter>()
        .WithId("outside")
        .FromMethod([&](Container&) -> Counter& { return outside; })
        .AsSingle();
    // A unique_ptr hands the new object over to the container.
    c.Bind<IA>().FromMethod([](Container&) { return std::make_unique<AB>(); }).AsTransient();
    c.Bind<Counter>().WithId("null").FromMethod([](Container&) -> Counter* { return nullptr; });
    c.Build();
    EXPECT_EQ(&c.Resolve<Counter>("outside"), &outside);
    EXPECT_EQ(c.Resolve<IA>().A(), 1);
    try {
        c.Resolve<Counter>("null");
        FAIL() << "a null method result must not resolve";
    } catch (const ResolveError& e) {
        // A null result is turned into an error at the request, and the message names both the
        // contract and the kind of source.
        EXPECT_THAT(e.what(), HasSubstr("Counter: source \"method\" gave nothing"));
    }
}

// --- Parent and child -------------------------------------------------------------------------------------

TEST_F(ContainerTest, ChildFallsBackToParentAndShadowsWithItsOwnBinding) {
    c.Bind<Service<1>>().AsSingle();
    c.Bind<Counter>().AsSingle();
    c.Build();
    auto child = c.CreateChild("Game");
    child->Bind<Counter>().AsSingle();
    child->Bind<Service<2>>().AsSingle();
    child->Build();
    EXPECT_EQ(&child->Resolve<Service<1>>(), &c.Resolve<Service<1>>());
    // The child's own binding hides the parent's, so the two containers hold separate counters.
    EXPECT_NE(&child->Resolve<Counter>(), &c.Resolve<Counter>());
    // Lookup goes from child to parent and never down, so the parent cannot see what the child
    // binds.
    EXPECT_EQ(c.TryResolve<Service<2>>(), nullptr);
}

TEST_F(ContainerTest, ResolveAllListsParentBindingsFirstEachInBindingOrder) {
    c.Bind<ITickable>().To<Service<2>>().AsSingle();
    c.Bind<ITickable>().To<Service<1>>().AsSingle();
    c.Build();
    auto child = c.CreateChild("Game");
    child->Bind<ITickable>().To<Service<3>>().AsSingle();
    child->Build();
    for (ITickable* t : child->ResolveAll<ITickable>()) {
        t->Tick();
    }
    // Cleared so that the next check sees only what a repeated ResolveAll adds.
    journal.events.clear();
    child->ResolveAll<ITickable>();
    EXPECT_TRUE(journal.events.empty()) << "singles are not rebuilt";
    c.Tick();
    child->Tick();
    // Each container ticks only its own objects. If the child also ticked those of its parent, 2
    // and 1 would appear twice.
    EXPECT_THAT(journal.events, ElementsAre("tick 2", "tick 1", "tick 3"));
}

TEST_F(ContainerTest, DisposingTheParentDisposesItsChildFirst) {
    c.Bind<IDisposable>().To<Service<1>>().AsSingle();
    c.Build();
    auto child = c.CreateChild("Game");
    child->Bind<IDisposable>().To<Service<2>>().AsSingle();
    child->Build();
    // The test still holds the child, yet disposing the parent tears it down first, because its
    // objects may depend on the parent's.
    c.Dispose();
    EXPECT_TRUE(child->IsDisposed());
    EXPECT_THAT(journal.events,
                ElementsAre("new 1", "new 2", "dispose 2", "delete 2", "dispose 1", "delete 1"));
    child.reset();  // destroying a detached child after its parent is safe
}

// --- Injection forms --------------------------------------------------------------------------------------

struct Holder {
    std::string name;
};

// Each constructor parameter asks in a different form: a required reference, a raw pointer that
// may be null, a shared pointer, a list of every binding, a request by id, and the container
// itself. The types in Inject must follow the order of the parameters.
struct Consumer {
    using Inject = Ctor<Counter&, Holder*, std::shared_ptr<Counter>, std::vector<IA*>,
                        engine::di::Id<"object_pool_go", Holder&>, Container&>;
    Consumer(Counter& counter, Holder* missing, std::shared_ptr<Counter> shared, std::vector<IA*> all,
             Holder& pool, Container& container)
        : counter(counter),
          missing(missing),
          shared(std::move(shared)),
          all(std::move(all)),
          pool(pool),
          container(container) {}
    Counter& counter;
    Holder* missing;
    std::shared_ptr<Counter> shared;
    std::vector<IA*> all;
    Holder& pool;
    Container& container;
};

TEST_F(ContainerTest, ConstructorReceivesEveryDependencyForm) {
    Holder pool{"pool"};
    c.Bind<Counter>().AsSingle();
    c.Bind<IA>().To<AB>().AsSingle();
    // The same binding is made twice on purpose. AsSingle holds per binding, so the list receives
    // two different objects.
    c.Bind<IA>().To<AB>().AsSingle();
    c.Bind<Holder>().WithId("object_pool_go").FromInstance(pool);
    c.Bind<Consumer>().AsSingle();
    c.Build();
    Consumer& consumer = c.Resolve<Consumer>();
    EXPECT_EQ(&consumer.counter, &c.Resolve<Counter>());
    EXPECT_EQ(consumer.missing, nullptr) << "an identified binding must not serve an unnamed request";
    EXPECT_EQ(consumer.shared.get(), &consumer.counter);
    EXPECT_EQ(consumer.all.size(), 2u);
    EXPECT_NE(consumer.all[0], consumer.all[1]);
    EXPECT_EQ(&consumer.pool, &pool);
    EXPECT_EQ(&consumer.container, &c);
}

// A scene component style class: fields first, then the injection methods in the listed order.
struct Component {
    void Construct(Journal& j, const std::shared_ptr<Counter>& counter) {
        // Compares the field with the argument to record whether the fields were already set when
        // this method ran.
        j.Add(std::string("construct, field set: ") + (counter_ == counter.get() ? "yes" : "no"));
        journal = &j;
    }
    // Relies on the pointer that Construct stores, so it must come after it in the list of
    // methods; run first, it would dereference null.
    void Later() { journal->Add("later"); }

    Counter* counter_ = nullptr;
    Service<9>* absent_ = reinterpret_cast<Service<9>*>(this);  // must be overwritten with null
    Holder* pool_ = nullptr;
    std::shared_ptr<Counter> shared_;
    std::vector<Counter*> all_;
    Journal* journal = nullptr;

    // Declared after the members they name.
    using InjectFields = engine::di::Fields<&Component::counter_, engine::di::Optional(&Component::absent_),
                                            engine::di::Named<"object_pool_go">(&Component::pool_),
                                            &Component::shared_, &Component::all_>;
    using InjectMethods = engine::di::Methods<&Component::Construct, &Component::Later>;
};

TEST_F(ContainerTest, InjectSetsFieldsThenCallsMethodsInOrder) {
    Holder pool{"pool"};
    c.Bind<Counter>().AsSingle();
    c.Bind<Holder>().WithId("object_pool_go").FromInstance(pool);
    c.Build();
    Component component;
    // Inject fills in an object that already exists and that the caller owns, so the component can
    // live on the stack and needs no binding.
    c.Inject(component);
    EXPECT_EQ(component.counter_, &c.Resolve<Counter>());
    // Optional turns a missing binding into null instead of an error, and it overwrites the
    // non-null start value.
    EXPECT_EQ(component.absent_, nullptr);
    EXPECT_EQ(component.pool_, &pool);
    EXPECT_EQ(component.shared_.get(), component.counter_);
    EXPECT_THAT(component.all_, ElementsAre(component.counter_));
    EXPECT_THAT(journal.events, ElementsAre("construct, field set: yes", "later"));
}

// Inject lists only the last constructor parameter. The two before it come from the Instantiate
// call, so runtime arguments must stand first.
struct Command {
    using Inject = Ctor<Counter&>;
    Command(std::string what, int times, Counter& counter)
        : what(std::move(what)), times(times), counter(counter) {}
    std::string what;
    int times;
    Counter& counter;
};

TEST_F(ContainerTest, InstantiatePassesRuntimeArgumentsBeforeInjectedOnes) {
    c.Bind<Counter>().AsSingle();
    c.Build();
    // Command is not bound; the container builds it on the spot and the caller owns the result.
    std::unique_ptr<Command> command = c.Instantiate<Command>(std::string("show"), 3);
    EXPECT_EQ(command->what, "show");
    EXPECT_EQ(command->times, 3);
    EXPECT_EQ(&command->counter, &c.Resolve<Counter>());
}

struct IClaim {
    virtual ~IClaim() = default;
    virtual std::string Name() const = 0;
};
struct ClaimAchievement : IClaim {
    std::string Name() const override { return "achievement"; }
};
struct ClaimQuest : IClaim {
    std::string Name() const override { return "quest"; }
};
// Both item types ask for the same contract, so nothing but the type of the requester can decide
// which claim they get.
struct AchievementItem {
    using Inject = Ctor<IClaim&>;
    explicit AchievementItem(IClaim& claim) : claim(claim) {}
    IClaim& claim;
};
struct QuestItem {
    using Inject = Ctor<IClaim&>;
    explicit QuestItem(IClaim& claim) : claim(claim) {}
    IClaim& claim;
};

TEST_F(ContainerTest, WhenInjectedIntoServesOnlyThatRequester) {
    c.Bind<IClaim>().To<ClaimAchievement>().AsSingle().WhenInjectedInto<AchievementItem>();
    c.Bind<IClaim>().To<ClaimQuest>().AsSingle().WhenInjectedInto<QuestItem>();
    c.Build();
    EXPECT_EQ(c.Instantiate<AchievementItem>()->claim.Name(), "achievement");
    EXPECT_EQ(c.Instantiate<QuestItem>()->claim.Name(), "quest");
    // A direct request has no requester, so neither of the conditional bindings applies.
    EXPECT_EQ(c.TryResolve<IClaim>(), nullptr);
}

// --- Installers -------------------------------------------------------------------------------------------

struct InnerInstaller : engine::di::Installer {
    void InstallBindings(Container& c) override { c.Bind<IInitializable>().To<Service<2>>().AsSingle(); }
};
struct OuterInstaller : engine::di::Installer {
    void InstallBindings(Container& c) override {
        c.Bind<IInitializable>().To<Service<1>>().AsSingle();
        // The inner installer runs at once, in the middle of this one, so its binding lands
        // between 1 and 3.
        c.Install<InnerInstaller>();
        // Installers may resolve what earlier installers bound, as a record registration does.
        ++c.Resolve<Counter>().value;
        c.Bind<IInitializable>().To<Service<3>>().AsSingle();
    }
};

TEST_F(ContainerTest, InstallersRunInOrderAndMayRunOthersInTheSameContainer) {
    // Has to be bound before the installer runs, because the installer resolves it before Build.
    c.Bind<Counter>().AsSingle();
    c.Install<OuterInstaller>();
    c.Build();
    // The value shows that the counter created during installation is kept by Build and not made
    // anew.
    EXPECT_EQ(c.Resolve<Counter>().value, 1);
    EXPECT_THAT(journal.events, ElementsAre("new 1", "new 2", "new 3", "init 1", "init 2", "init 3"));
    EXPECT_THROW(c.Bind<Counter>(), engine::di::BindingError);
}

// --- Errors -----------------------------------------------------------------------------------------------

struct Missing {};
// Baz needs Bar, which needs Missing, and Missing is never bound. This gives an error two steps
// below the request.
struct Bar {
    using Inject = Ctor<Missing&>;
    explicit Bar(Missing&) {}
};
struct Baz {
    using Inject = Ctor<Bar&>;
    explicit Baz(Bar&) {}
};
// Declared ahead because the three types form a loop: A needs B, B needs C, and C needs A.
struct CycleB;
struct CycleA {
    using Inject = Ctor<CycleB&>;
    explicit CycleA(CycleB&) {}
};
struct CycleC {
    using Inject = Ctor<CycleA&>;
    explicit CycleC(CycleA&) {}
};
struct CycleB {
    using Inject = Ctor<CycleC&>;
    explicit CycleB(CycleC&) {}
};

// Turns the error of a failed resolve into text for comparison. A call that succeeds gives "no
// error", and exceptions of other types pass through to the test.
std::string ResolveMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const ResolveError& e) {
        return e.what();
    }
    return "no error";
}

TEST_F(ContainerTest, ErrorsNameTheTypeAndTheChainThatAskedForIt) {
    c.Bind<Bar>();
    c.Bind<Baz>().AsSingle();
    c.Bind<CycleA>().AsSingle();
    c.Bind<CycleB>().AsSingle();
    // The loop mixes singles with a transient, so detection cannot rest on shared instances alone.
    c.Bind<CycleC>().AsTransient();
    c.Bind<IA>().To<AB>();
    c.Bind<IA>().To<AB>();
    c.Build();
    const std::string ns = "(anonymous namespace)::";
    // The chain runs from the nearest requester outwards: Missing was asked for by Bar, which was
    // asked for by Baz.
    EXPECT_EQ(ResolveMessage([&] { c.Resolve<Baz>(); }),
              "not bound: " + ns + "Missing (required by " + ns + "Bar <- " + ns + "Baz)");
    EXPECT_EQ(ResolveMessage([&] { c.Resolve<Missing>("x"); }), "not bound: " + ns + "Missing with id \"x\"");
    // A cycle is printed in request order and ends with the type it began with.
    EXPECT_EQ(
        ResolveMessage([&] { c.Resolve<CycleB>(); }),
        "dependency cycle: " + ns + "CycleB -> " + ns + "CycleC -> " + ns + "CycleA -> " + ns + "CycleB");
    // Asking for one object is ambiguous with two bindings, while the list form in
    // ConstructorReceivesEveryDependencyForm accepts both.
    EXPECT_THAT(ResolveMessage([&] { c.Resolve<IA>(); }), HasSubstr("ambiguous: 2 bindings of " + ns + "IA"));
    // A failed build leaves nothing half-made behind: the chain is clear and the bindings usable again.
    EXPECT_EQ(c.RequestChain(), "");
    // Starting from A reports a cycle that begins at A, so nothing from the failed requests above
    // is left in the chain.
    EXPECT_THAT(ResolveMessage([&] { c.Resolve<CycleA>(); }),
                HasSubstr("dependency cycle: " + ns + "CycleA"));
}

TEST(ContainerBuild, RejectsBindingsWithoutAConcreteTypeOrSource) {
    struct Case {
        std::function<void(Container&)> bind;
        std::string message;
    };
    // Both cases fail at Build and not at Bind, since a binding can still be completed until then.
    const std::vector<Case> cases = {
        {[](Container& c) { c.Bind<IA, IB>(); }, "names no concrete type: add To<Concrete>()"},
        {[](Container& c) { c.Bind<IA>(); },
         "binding of (anonymous namespace)::IA in container \"project\" has no source"},
    };
    for (const Case& k : cases) {
        // A new container for each case keeps a bad binding from reaching the next one.
        Container c;
        k.bind(c);
        try {
            c.Build();
            // Unlike FAIL, this does not return from the test, so the remaining cases still run.
            ADD_FAILURE() << "built: " << k.message;
        } catch (const engine::di::BindingError& e) {
            EXPECT_THAT(e.what(), HasSubstr(k.message));
        }
    }
}

}  // namespace

namespace {

// A scene initializer that loads the next scene at once tears its own container down mid-build.
struct SceneSwitcher : IInitializable, IDisposable {
    using Inject = Ctor<Container&, Journal&>;
    SceneSwitcher(Container& c, Journal& j) : container(c), journal(j) {}
    void Initialize() override {
        container.Dispose();
        // Still alive: the container keeps its objects until Build returns.
        journal.Add(std::string("switched, disposed first: ") + (disposed ? "yes" : "no"));
    }
    // Only sets a flag, which lets Initialize report whether disposal reached this object before
    // Dispose returned.
    void Dispose() override { disposed = true; }
    Container& container;
    Journal& journal;
    bool disposed = false;
};

TEST_F(ContainerTest, AnInitializerThatDisposesItsContainerStopsTheRestAndOutlivesItsCall) {
    c.Bind<IInitializable, IDisposable>().To<SceneSwitcher>().AsSingle();
    c.Bind<IInitializable, IDisposable>().To<Service<1>>().AsSingle();
    c.Build();
    // Both objects are built before any initialize call. Disposal then runs backwards from
    // Service<1> to the switcher, inside the switcher's Initialize. There is no "init 1" because
    // the pass stops there, and "delete 1" comes last because deletion waits for that call to
    // finish.
    EXPECT_THAT(journal.events,
                ElementsAre("new 1", "dispose 1", "switched, disposed first: yes", "delete 1"));
    EXPECT_TRUE(c.IsDisposed());
}

}  // namespace
