/*
 * Hand-computed vectors and fresh recomputation are the two yardsticks for transforms here. A
 * fixture loads an empty scene in a headless world and creates objects in it, and the first tests
 * compare placement, reparenting, look-at and sibling order with literal expected values. The
 * parameterized suite then reads world values to fill the caches, applies one hierarchy edit, and
 * compares what the transforms report with helpers that use just local values and parent links.
 * The order matters there: without the reads before the edit, a stale cache could not show up.
 */
#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <gtest/gtest.h>
#include <platform/headless/test_world.h>

#include <cmath>
#include <ostream>
#include <string>

namespace {

using engine::Quaternion;
using engine::Space;
using engine::Transform;
using engine::Vector3;

// Each argument is evaluated once, because both the check and the message read the copies. An
// argument must not itself mention va or vb, since it would then name the new local instead of the
// caller's variable.
#define EXPECT_VEC_NEAR(a, b)                                                                                \
    do {                                                                                                     \
        Vector3 va = (a), vb = (b);                                                                          \
        EXPECT_TRUE(Vector3::Near(va, vb, 1e-3f))                                                            \
            << "got (" << va.x << ", " << va.y << ", " << va.z << ") want (" << vb.x << ", " << vb.y << ", " \
            << vb.z << ")";                                                                                  \
    } while (0)

class TransformTest : public ::testing::Test {
  protected:
    // The name has to be registered before it can be loaded. The scene's setup callback is empty,
    // so a root count in a test covers only the objects that the test made.
    TransformTest() {
        world.RegisterScene("Main", [](engine::Scene&) {});
        scene = world.LoadScene("Main");
    }
    // With a null parent the new object becomes a root of the scene.
    Transform& Make(const char* name, Transform* parent = nullptr) {
        return scene->CreateGameObject(name, parent).transform();
    }
    platform::headless::TestWorld world;
    engine::Scene* scene = nullptr;
};

TEST_F(TransformTest, ChildWorldPlacementComposesParentTranslationRotationAndScale) {
    Transform& parent = Make("P");
    parent.SetPosition({10, 0, 0});
    parent.SetRotation(Quaternion::Euler(0, 90, 0));
    parent.SetLocalScale({2, 2, 2});
    Transform& child = Make("C", &parent);
    child.SetLocalPosition({0, 0, 1});

    // Yaw 90 turns local +Z into world +X; scale 2 doubles the offset.
    EXPECT_VEC_NEAR(child.Position(), Vector3(12, 0, 0));
    EXPECT_VEC_NEAR(child.Forward(), Vector3(1, 0, 0));
    EXPECT_VEC_NEAR(child.LossyScale(), Vector3(2, 2, 2));
    // Undoes the parent step by step: (12, 0, 0) minus (10, 0, 0) is (2, 0, 0), undoing the yaw
    // gives (0, 0, 2), and dividing by the scale gives (0, 0, 1).
    EXPECT_VEC_NEAR(parent.InverseTransformPoint(child.Position()), Vector3(0, 0, 1));
    EXPECT_VEC_NEAR(parent.TransformPoint({0, 0, 1}), Vector3(12, 0, 0));
    // A direction takes the rotation but neither the scale nor the translation, so the result
    // keeps length 1.
    EXPECT_VEC_NEAR(parent.TransformDirection({0, 0, 1}), Vector3(1, 0, 0));

    // The world offset from the parent is (0, 5, 0). Yaw leaves Y alone and the scale of 2 halves
    // it, so the local position is (0, 2.5, 0).
    child.SetPosition({10, 5, 0});
    EXPECT_VEC_NEAR(child.LocalPosition(), Vector3(0, 2.5f, 0));
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOrLocalValuesOnRequest) {
    Transform& parent = Make("P");
    parent.SetPosition({5, 0, 0});
    parent.SetEulerAngles({0, 0, 90});
    parent.SetLocalScale({2, 1, 1});

    Transform& kept = Make("Kept");
    kept.SetPosition({1, 2, 3});
    kept.SetEulerAngles({0, 45, 0});
    const Quaternion before = kept.Rotation();
    // Keeping world placement means the local values must be recomputed to cancel the parent's
    // translation, roll and scale.
    kept.SetParent(&parent, true);
    EXPECT_EQ(kept.Parent(), &parent);
    EXPECT_VEC_NEAR(kept.Position(), Vector3(1, 2, 3));
    EXPECT_LT(Quaternion::Angle(kept.Rotation(), before), 0.05f);

    Transform& local = Make("Local");
    local.SetLocalPosition({1, 0, 0});
    local.SetParent(&parent, false);
    EXPECT_VEC_NEAR(local.LocalPosition(), Vector3(1, 0, 0));
    // Roll 90 maps local +X to world +Y, scaled by 2 along the parent's X.
    EXPECT_VEC_NEAR(local.Position(), Vector3(5, 2, 0));

    // Back to the root keeps the world position too.
    local.SetParent(nullptr);
    EXPECT_EQ(local.Parent(), nullptr);
    EXPECT_VEC_NEAR(local.Position(), Vector3(5, 2, 0));
    EXPECT_EQ(scene->RootCount(), 2u);  // P and Local; Kept sits under P
}

// Accepting either call would close a loop in the parent links, and a walk up the parents, such as
// the recursion in FreshMatrix, would never end. A refused call leaves the old parent in place.
TEST_F(TransformTest, RefusesToParentUnderItselfOrADescendant) {
    Transform& a = Make("A");
    Transform& b = Make("B", &a);
    b.SetParent(&b);
    a.SetParent(&b);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(b.Parent(), &a);
    EXPECT_TRUE(world.Log().Contains("Cannot parent 'A' under 'B'", engine::LogLevel::Error));
}

TEST_F(TransformTest, EulerAnglesRoundTripLocalAndWorld) {
    Transform& parent = Make("P");
    parent.SetEulerAngles({0, 30, 0});
    Transform& child = Make("C", &parent);
    child.SetLocalEulerAngles({10, 20, 30});
    EXPECT_VEC_NEAR(child.LocalEulerAngles(), Vector3(10, 20, 30));
    // Yaw is the outermost rotation, so the parent's 30 simply adds to the child's 20, while pitch
    // and roll pass through unchanged.
    EXPECT_VEC_NEAR(child.EulerAngles(), Vector3(10, 50, 30));
    child.SetEulerAngles({0, 270, 0});
    // 270 minus the parent's 30 is 240. The angle is expected as 240, not as the equal turn of
    // -120, which a plain vector comparison would reject.
    EXPECT_VEC_NEAR(child.LocalEulerAngles(), Vector3(0, 240, 0));
}

TEST_F(TransformTest, RotateAboutOwnAxesDiffersFromWorldAxes) {
    Transform& self = Make("Self");
    Transform& world_ = Make("World");
    for (Transform* t : {&self, &world_}) {
        t->SetEulerAngles({0, 90, 0});  // forward now +X, right now -Z
    }
    self.Rotate(Vector3(90, 0, 0), Space::Self);     // pitch about its own right axis
    world_.Rotate(Vector3(90, 0, 0), Space::World);  // pitch about the world X axis
    // The object's own right axis is world -Z after the yaw, so pitching by 90 swings forward from
    // +X down to -Y.
    EXPECT_VEC_NEAR(self.Forward(), Vector3(0, -1, 0));
    // Forward already lies on the world X axis and so does not move; the turn shows in up, which
    // goes from +Y to +Z.
    EXPECT_VEC_NEAR(world_.Forward(), Vector3(1, 0, 0));
    EXPECT_VEC_NEAR(world_.Up(), Vector3(0, 0, 1));

    Transform& axis = Make("Axis");
    axis.Rotate(Vector3::Up(), 90, Space::World);
    EXPECT_VEC_NEAR(axis.Forward(), Vector3(1, 0, 0));
}

TEST_F(TransformTest, LookAtPointsForwardAtTheTargetKeepingUpRight) {
    Transform& t = Make("T");
    t.SetPosition({1, 1, 1});
    t.LookAt(Vector3(1, 1, 11));
    EXPECT_VEC_NEAR(t.Forward(), Vector3(0, 0, 1));
    t.LookAt(Vector3(-9, 1, 1));
    EXPECT_VEC_NEAR(t.Forward(), Vector3(-1, 0, 0));
    EXPECT_VEC_NEAR(t.Up(), Vector3(0, 1, 0));
    // In this left-handed frame right is up cross forward: (0, 1, 0) x (-1, 0, 0) = (0, 0, 1).
    EXPECT_VEC_NEAR(t.Right(), Vector3(0, 0, 1));
    // Looking at its own position keeps the rotation.
    t.LookAt(t.Position());
    EXPECT_VEC_NEAR(t.Forward(), Vector3(-1, 0, 0));

    Transform& target = Make("Target");
    target.SetPosition({1, 6, 1});
    // The target is straight above, so an up vector of +Y would be parallel to the view direction
    // and could not fix the roll. World forward is passed instead.
    t.LookAt(target, Vector3::Forward());
    EXPECT_VEC_NEAR(t.Forward(), Vector3(0, 1, 0));
}

TEST_F(TransformTest, TranslateAndRotateAroundUseTheRightFrames) {
    Transform& t = Make("T");
    t.SetEulerAngles({0, 90, 0});
    t.Translate({0, 0, 2});  // own forward is world +X
    EXPECT_VEC_NEAR(t.Position(), Vector3(2, 0, 0));
    // In world space the yaw is ignored, so this step adds to Z where the one before added to X.
    t.Translate({0, 0, 2}, Space::World);
    EXPECT_VEC_NEAR(t.Position(), Vector3(2, 0, 2));

    Transform& orbit = Make("Orbit");
    orbit.SetPosition({1, 0, 0});
    // Yaw 90 carries +X to -Z, which moves the object from (1, 0, 0) to (0, 0, -1). The object
    // turns along with its orbit, so its forward goes from +Z to +X.
    orbit.RotateAround(Vector3::Zero(), Vector3::Up(), 90);
    EXPECT_VEC_NEAR(orbit.Position(), Vector3(0, 0, -1));
    EXPECT_VEC_NEAR(orbit.Forward(), Vector3(1, 0, 0));
}

TEST_F(TransformTest, SiblingOrderCanBeChanged) {
    Transform& root = Make("Root");
    Transform& a = Make("A", &root);
    Transform& b = Make("B", &root);
    Transform& c = Make("C", &root);
    ASSERT_EQ(root.ChildCount(), 3u);
    // The order goes from A, B, C to B, C, A here, then to C, B, A after the next move, and to C,
    // A, B after the last one.
    a.SetAsLastSibling();
    EXPECT_EQ(root.GetChild(0), &b);
    EXPECT_EQ(root.GetChild(2), &a);
    EXPECT_EQ(a.GetSiblingIndex(), 2u);
    c.SetAsFirstSibling();
    EXPECT_EQ(root.GetChild(0), &c);
    EXPECT_EQ(root.GetChild(1), &b);
    b.SetSiblingIndex(99);  // clamped to the end
    EXPECT_EQ(root.GetChild(2), &b);
    // An index past the end gives null and logs an error, whereas a failed Find below gives null
    // and the test expects no message for it.
    EXPECT_EQ(root.GetChild(3), nullptr);
    EXPECT_TRUE(world.Log().Contains("Transform 'Root' has no child 3", engine::LogLevel::Error));
    EXPECT_EQ(root.Find("B"), &b);
    EXPECT_EQ(root.Find("Nope"), nullptr);
    EXPECT_TRUE(b.IsChildOf(root));
    EXPECT_FALSE(root.IsChildOf(b));
    EXPECT_EQ(&b.Root(), &root);
}

// A transform subclass (as a UI rect transform would be) replaces the default one and keeps placement.
struct RectLike : Transform {
    float width = 100;
};

TEST_F(TransformTest, SubclassReplacesTransformKeepingPlacementAndChildren) {
    auto& go = scene->CreateGameObject("Panel");
    // The child is attached before the swap, so that the test sees its parent link move over to
    // the new component.
    Transform& child = Make("Child", &go.transform());
    go.transform().SetLocalPosition({3, 4, 5});
    auto& rect = go.AddComponent<RectLike>();
    EXPECT_EQ(&go.transform(), &rect);
    EXPECT_EQ(go.GetComponent<Transform>(), &rect);
    EXPECT_VEC_NEAR(rect.LocalPosition(), Vector3(3, 4, 5));
    EXPECT_EQ(child.Parent(), &rect);
    // The subclass takes the place of the default transform; the count would be 2 if it were added
    // next to it.
    EXPECT_EQ(go.ComponentCount(), 1u);

    auto& made = scene->CreateGameObject<RectLike>("Made");
    EXPECT_NE(made.GetComponent<RectLike>(), nullptr);
}

// World values recomputed from the locals up the parent chain, the way an uncached read would.
engine::Matrix4x4 FreshMatrix(const Transform& t) {
    const engine::Matrix4x4 local =
        engine::Matrix4x4::TRS(t.LocalPosition(), t.LocalRotation(), t.LocalScale());
    // The parent's matrix goes on the left, so a point passes through the object's own scale,
    // rotation and translation first and the root's last.
    return t.Parent() != nullptr ? FreshMatrix(*t.Parent()) * local : local;
}
// Normalizing at each level keeps rounding errors from building up along the chain.
Quaternion FreshRotation(const Transform& t) {
    return t.Parent() != nullptr ? (FreshRotation(*t.Parent()) * t.LocalRotation()).Normalized()
                                 : t.LocalRotation();
}
// Scales are multiplied per axis and rotations between the levels are ignored. In the hierarchy
// below, D gets (2, 1, 1) from B even though C is rotated in between.
Vector3 FreshScale(const Transform& t) {
    return t.Parent() != nullptr ? Vector3::Scale(FreshScale(*t.Parent()), t.LocalScale()) : t.LocalScale();
}
// An object's own rotation and scale do not move its origin, so only the parent's matrix is
// applied.
Vector3 FreshPosition(const Transform& t) {
    return t.Parent() != nullptr ? FreshMatrix(*t.Parent()).MultiplyPoint(t.LocalPosition())
                                 : t.LocalPosition();
}

// A -> B -> C -> D and A -> E, plus a separate root F; every world value is read (so cached) before the
// edit, and after it each object's cached values must match a fresh recomputation.
struct HierarchyEdit {
    // Becomes part of the test name, so it must be unique in the table and use only characters
    // that GoogleTest accepts there.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; whatever they edit has
    // to come in through the six parameters.
    void (*edit)(Transform& a, Transform& b, Transform& c, Transform& d, Transform& e, Transform& f);
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the raw bytes of the struct.
void PrintTo(const HierarchyEdit& edit, std::ostream* os) {
    *os << edit.name;
}

class CachedWorldTest : public TransformTest, public ::testing::WithParamInterface<HierarchyEdit> {};

TEST_P(CachedWorldTest, CachedWorldValuesMatchARecomputationAfterTheEdit) {
    Transform& a = Make("A");
    Transform& b = Make("B", &a);
    Transform& c = Make("C", &b);
    Transform& d = Make("D", &c);
    Transform& e = Make("E", &a);
    Transform& f = Make("F");
    a.SetLocalPosition({1, 2, 3});
    a.SetLocalEulerAngles({0, 30, 0});
    b.SetLocalPosition({0, 0, 4});
    // An uneven scale above C's rotation skews the matrices of C and D. Position, rotation and
    // scale cannot describe a skew, which is why the matrix is also compared element by element.
    b.SetLocalScale({2, 1, 1});
    c.SetLocalEulerAngles({10, 0, 20});
    c.SetLocalPosition({1, 1, 0});
    d.SetLocalPosition({0, 3, 0});
    e.SetLocalPosition({-2, 0, 0});
    f.SetLocalPosition({5, 5, 5});
    f.SetLocalEulerAngles({0, 0, 45});
    const Transform* all[] = {&a, &b, &c, &d, &e, &f};
    for (const Transform* t : all) {
        (void)t->LocalToWorldMatrix();
        (void)t->Position();
        (void)t->Rotation();
        (void)t->LossyScale();
    }

    GetParam().edit(a, b, c, d, e, f);

    for (const Transform* t : all) {
        SCOPED_TRACE(t->gameObject().Name());
        const engine::Matrix4x4 cached = t->LocalToWorldMatrix();
        const engine::Matrix4x4 fresh = FreshMatrix(*t);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(cached.m[i], fresh.m[i], 1e-4f) << "matrix element " << i;
        }
        EXPECT_VEC_NEAR(t->Position(), FreshPosition(*t));
        EXPECT_VEC_NEAR(t->LossyScale(), FreshScale(*t));
        const Quaternion q = t->Rotation(), r = FreshRotation(*t);
        // A quaternion and its negation describe the same rotation, so a dot product of -1 counts
        // as equal too.
        EXPECT_NEAR(std::abs(Quaternion::Dot(q, r)), 1.0f, 1e-5f);
    }
}

using T = Transform;
const HierarchyEdit kHierarchyEdits[] = {
    {"MoveRoot",
     [](T& a, T&, T&, T&, T&, T&) {
         a.SetLocalPosition({-4, 0, 9});
     }},
    {"MoveMiddleInWorldSpace",
     [](T&, T& b, T&, T&, T&, T&) {
         b.SetPosition({7, 7, 7});
     }},
    {"RotateAncestor",
     [](T& a, T&, T&, T&, T&, T&) {
         a.Rotate({0, 0, 1}, 60);
     }},
    {"ScaleAncestor",
     [](T&, T& b, T&, T&, T&, T&) {
         // Scaling B must reach C and D, while A, E and F keep their values.
         b.SetLocalScale({3, 0.5f, 2});
     }},
    {"TwoMovesWithALeafReadBetween",
     [](T& a, T&, T&, T& d, T&, T&) {
         a.SetLocalPosition({0, 10, 0});
         (void)d.Position();
         // The read of D cached the result of the first move, so this move must drop it again.
         // Otherwise D would still sit where y = 10 put it.
         a.SetLocalPosition({0, 20, 0});
     }},
    {"ReparentKeepingWorldPlacement", [](T&, T&, T& c, T&, T&, T& f) { c.SetParent(&f, true); }},
    {"ReparentKeepingLocalValues", [](T&, T&, T& c, T&, T&, T& f) { c.SetParent(&f, false); }},
    {"ReparentToTheRoot", [](T&, T&, T& c, T&, T&, T&) { c.SetParent(nullptr, false); }},
    {"ReparentThenMoveTheNewParent",
     [](T&, T&, T& c, T&, T& e, T&) {
         c.SetParent(&e, false);
         // C and D now have to follow E; a change that still travelled along the old link from B
         // would miss them.
         e.SetLocalEulerAngles({90, 0, 0});
     }},
    {"SiblingReorder",
     [](T&, T& b, T&, T&, T& e, T&) {
         // The children of A go from B, E to E, B, and the next call asks for the index B already
         // has. No world value may change.
         e.SetAsFirstSibling();
         b.SetSiblingIndex(1);
     }},
    {"ReplaceTheTransformThenMoveIt",
     [](T&, T& b, T&, T&, T&, T&) {
         auto& rect = b.gameObject().AddComponent<RectLike>();
         rect.SetLocalPosition({0, -6, 0});
     }},
};

INSTANTIATE_TEST_SUITE_P(Edits, CachedWorldTest, ::testing::ValuesIn(kHierarchyEdits),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
