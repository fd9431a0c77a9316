/*
 * Checks searches through the object tree, the lifetime of objects and the order in which a new
 * hierarchy wakes up. The fixture builds one small tree with an inactive branch and a disabled
 * component, and the tests search it, extend it or destroy parts of it. Names serve as identity: a
 * Marker's label is the name of its object, so a list of labels shows both which components were
 * found and in what order. After a Destroy the tests step the world once before they look at the
 * result.
 */
#include "recorder.h"

#include <engine/core/scene.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <platform/headless/test_world.h>

namespace {

using test::Journal;
using ::testing::ElementsAre;

struct Marker : engine::Component {
    std::string Label() const { return gameObject().Name(); }
};
// Found by a search for Marker as well, since it derives from it; the tests use it as a type the
// fixture's own tree lacks.
struct SpecialMarker : Marker {};

std::vector<std::string> Labels(const std::vector<Marker*>& markers) {
    std::vector<std::string> out;
    for (auto* m : markers) {
        out.push_back(m->Label());
    }
    return out;
}

class HierarchyTest : public ::testing::Test {
  protected:
    // a is switched off last, after a1 was created under it, so a1 is inactive only through its
    // parent. On b1 the component is disabled but the object stays active, which keeps the two
    // cases apart.
    HierarchyTest() {
        world.RegisterScene("Main", [](engine::Scene&) {});
        scene = world.LoadScene("Main");
        // root
        //  +- a          (inactive)
        //  |   +- a1
        //  +- b
        //      +- b1     (component disabled)
        //      +- b2
        root = &Make("root", nullptr);
        auto& a = Make("a", root);
        Make("a1", &a);
        auto& b = Make("b", root);
        Make("b1", &b).GetComponent<Marker>()->SetEnabled(false);
        Make("b2", &b);
        a.SetActive(false);
    }
    // A null parent makes a root object. Objects made here carry a Marker, so an object without
    // one has to come from CreateGameObject directly.
    engine::GameObject& Make(const char* name, engine::GameObject* parent) {
        auto& go = scene->CreateGameObject(name, parent ? &parent->transform() : nullptr);
        go.AddComponent<Marker>();
        return go;
    }
    Journal journal;  // outlives the world's components
    platform::headless::TestWorld world;
    engine::Scene* scene = nullptr;
    engine::GameObject* root = nullptr;
};

TEST_F(HierarchyTest, ComponentsInChildrenAreDepthFirstParentFirstAndSkipInactiveUnlessAsked) {
    // b1 is listed although its Marker is disabled: the search skips inactive objects, not
    // disabled components. a1 is missing because its parent a is off.
    EXPECT_THAT(Labels(root->GetComponentsInChildren<Marker>()), ElementsAre("root", "b", "b1", "b2"));
    EXPECT_THAT(Labels(root->GetComponentsInChildren<Marker>(true)),
                ElementsAre("root", "a", "a1", "b", "b1", "b2"));
    EXPECT_EQ(root->GetComponentInChildren<SpecialMarker>(true), nullptr);
    // The object the search starts from is tested too, so an inactive a1 doesn't find its own
    // Marker unless inactive ones are asked for.
    EXPECT_EQ(root->transform().Find("a/a1")->gameObject().GetComponentInChildren<Marker>(), nullptr);
    EXPECT_NE(root->transform().Find("a/a1")->gameObject().GetComponentInChildren<Marker>(true), nullptr);
}

TEST_F(HierarchyTest, ComponentInParentSearchesSelfThenAncestors) {
    auto& b2 = root->transform().Find("b/b2")->gameObject();
    EXPECT_EQ(b2.GetComponentInParent<Marker>()->Label(), "b2");
    auto& special = scene->CreateGameObject("s", &b2.transform());
    special.AddComponent<SpecialMarker>();
    auto& leaf = scene->CreateGameObject("leaf", &special.transform());
    EXPECT_EQ(leaf.GetComponentInParent<SpecialMarker>(), special.GetComponent<SpecialMarker>());
    // leaf has no Marker, and s holds only a SpecialMarker, which counts as one, so the climb ends
    // at s and not at b2.
    EXPECT_EQ(leaf.GetComponentInParent<Marker>()->Label(), "s");

    auto& a1 = root->transform().Find("a/a1")->gameObject();
    // Inactive objects on the way up are skipped unless asked for.
    EXPECT_EQ(a1.GetComponentInParent<Marker>()->Label(), "root");
    EXPECT_EQ(a1.GetComponentInParent<Marker>(true)->Label(), "a1");
}

struct Other : engine::Component {};
struct Third : engine::Component {};
// Derives from Transform, so adding it replaces the transform the object already has rather than
// adding a second one.
struct PanelTransform : engine::Transform {};

// GetComponent remembers types it did not find; adding one (or a replacement Transform) must be seen.
TEST_F(HierarchyTest, GetComponentSeesATypeAddedAfterItWasAskedForInVain) {
    auto& b2 = root->transform().Find("b/b2")->gameObject();
    EXPECT_EQ(b2.GetComponent<SpecialMarker>(), nullptr);
    EXPECT_EQ(b2.GetComponent<Other>(), nullptr);
    EXPECT_EQ(b2.GetComponent<Third>(), nullptr);
    // Asked a second time, after a miss on another type, so that a remembered miss is used before
    // Other is added.
    EXPECT_EQ(b2.GetComponent<Other>(), nullptr);
    auto& other = b2.AddComponent<Other>();
    EXPECT_EQ(b2.GetComponent<Other>(), &other);
    EXPECT_EQ(b2.GetComponent<Third>(), nullptr);
    auto& special = b2.AddComponent<SpecialMarker>();
    EXPECT_EQ(b2.GetComponent<SpecialMarker>(), &special);
    EXPECT_EQ(b2.GetComponent<Marker>()->Label(), "b2");  // the first match, not the newest

    EXPECT_EQ(b2.GetComponent<PanelTransform>(), nullptr);
    auto& panel = b2.AddComponent<PanelTransform>();
    EXPECT_EQ(b2.GetComponent<PanelTransform>(), &panel);

    b2.Scenes().Destroy(other);
    world.Step(1);
    // Other was found before, so this checks the opposite case: a remembered hit must not survive
    // the destruction of the component.
    EXPECT_EQ(b2.GetComponent<Other>(), nullptr);
}

TEST_F(HierarchyTest, FindFirstObjectOfTypeLooksThroughLoadedScenesAndSurvivors) {
    EXPECT_EQ(world.Scenes().FindFirstObjectOfType<SpecialMarker>(), nullptr);
    auto& survivor = scene->CreateGameObject("survivor");
    survivor.AddComponent<SpecialMarker>();
    world.Scenes().DontDestroyOnLoad(survivor);
    EXPECT_EQ(world.Scenes().FindFirstObjectOfType<SpecialMarker>(), survivor.GetComponent<SpecialMarker>());
    // Objects of the loaded scene come before the survivors, so root wins here. With root switched
    // off its whole tree is inactive, which leaves the survivor as the first match.
    EXPECT_EQ(world.Scenes().FindFirstObjectOfType<Marker>()->Label(), "root");

    root->SetActive(false);
    EXPECT_EQ(world.Scenes().FindFirstObjectOfType<Marker>()->Label(), "survivor");
    EXPECT_EQ(world.Scenes().FindFirstObjectOfType<Marker>(true)->Label(), "root");
    // Six Markers from the fixture plus the survivor's SpecialMarker.
    EXPECT_EQ(world.Scenes().FindObjectsOfType<Marker>(true).size(), 7u);
}

// The hook sees the finished hierarchy before anything in it has awoken, so it can hand over
// dependencies that Awake needs. It runs once for the whole hierarchy, not once per object.
TEST_F(HierarchyTest, InstantiateRunsHooksBeforeAwakeOfTheNewHierarchy) {
    std::vector<std::string> injected;
    auto hook = world.Scenes().AddInstantiateHook([&](engine::GameObject& made) {
        for (auto* r : made.GetComponentsInChildren<test::Recorder>(true)) {
            EXPECT_FALSE(r->HasAwoken());
            injected.push_back(r->gameObject().Name());
        }
        journal.push_back("hook");
    });
    engine::Recipe recipe = [this](engine::Scene& s, engine::Transform* parent) -> engine::GameObject& {
        auto& top = s.CreateGameObject("top", parent);
        top.AddComponent<test::Recorder>(journal);
        auto& kid = s.CreateGameObject("kid", &top.transform());
        kid.AddComponent<test::Recorder>(journal);
        return top;
    };
    auto& made = world.Scenes().Instantiate(recipe, &root->transform());
    EXPECT_EQ(made.Parent(), root);
    EXPECT_THAT(injected, ElementsAre("top", "kid"));
    // Awake and OnEnable run as a pair for top before kid gets its Awake.
    EXPECT_THAT(journal, ElementsAre("hook", "top.Awake", "top.OnEnable", "kid.Awake", "kid.OnEnable"));

    hook.Disconnect();
    journal.clear();
    world.Scenes().Instantiate(recipe);
    EXPECT_THAT(journal, ElementsAre("top.Awake", "top.OnEnable", "kid.Awake", "kid.OnEnable"));
    // The first top hangs under root and the second was made without a parent, so the roots are
    // root and that second top.
    EXPECT_EQ(scene->RootCount(), 2u);
}

// An id tells apart two objects that use the same slot one after the other. Without the
// generation, a WeakRef to first could come back to life pointing at an unrelated new object.
TEST_F(HierarchyTest, WeakRefsNeverResolveToAReusedSlot) {
    auto& first = scene->CreateGameObject("first");
    engine::WeakRef<engine::GameObject> ref(first);
    const engine::ObjectId id = first.Id();
    world.Scenes().Destroy(first);
    world.Step(1);
    EXPECT_FALSE(ref);
    // New objects may take the freed slot, but with a new generation.
    for (int i = 0; i < 4; ++i) {
        auto& other = scene->CreateGameObject("other");
        EXPECT_FALSE(other.Id() == id);
    }
    EXPECT_EQ(ref.Get(), nullptr);
    // A default-made id must not match a live object.
    EXPECT_FALSE(engine::detail::IsObjectAlive(engine::ObjectId{}));
}

TEST_F(HierarchyTest, DestroyingAParentDestroysItsSubtree) {
    auto& b = root->transform().Find("b")->gameObject();
    // Refers to a component two levels down, to show that the destruction reaches the components
    // of children and not just the object passed to Destroy.
    engine::WeakRef<Marker> b1(*root->transform().Find("b/b1")->gameObject().GetComponent<Marker>());
    world.Scenes().Destroy(b);
    world.Step(1);
    EXPECT_FALSE(b1);
    EXPECT_EQ(root->ChildCount(), 1u);
    EXPECT_THAT(Labels(root->GetComponentsInChildren<Marker>(true)), ElementsAre("root", "a", "a1"));
}

}  // namespace
