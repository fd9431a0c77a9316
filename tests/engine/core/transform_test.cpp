#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <gtest/gtest.h>
#include <platform/headless/test_world.h>

namespace {

using engine::Quaternion;
using engine::Space;
using engine::Transform;
using engine::Vector3;

#define EXPECT_VEC_NEAR(a, b)                                                                                \
    do {                                                                                                     \
        Vector3 va = (a), vb = (b);                                                                          \
        EXPECT_TRUE(Vector3::Near(va, vb, 1e-3f))                                                            \
            << "got (" << va.x << ", " << va.y << ", " << va.z << ") want (" << vb.x << ", " << vb.y << ", " \
            << vb.z << ")";                                                                                  \
    } while (0)

class TransformTest : public ::testing::Test {
  protected:
    TransformTest() {
        world.RegisterScene("Main", [](engine::Scene&) {});
        scene = world.LoadScene("Main");
    }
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
    EXPECT_VEC_NEAR(parent.InverseTransformPoint(child.Position()), Vector3(0, 0, 1));
    EXPECT_VEC_NEAR(parent.TransformPoint({0, 0, 1}), Vector3(12, 0, 0));
    EXPECT_VEC_NEAR(parent.TransformDirection({0, 0, 1}), Vector3(1, 0, 0));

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
    EXPECT_VEC_NEAR(child.EulerAngles(), Vector3(10, 50, 30));
    child.SetEulerAngles({0, 270, 0});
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
    EXPECT_VEC_NEAR(self.Forward(), Vector3(0, -1, 0));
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
    EXPECT_VEC_NEAR(t.Right(), Vector3(0, 0, 1));
    // Looking at its own position keeps the rotation.
    t.LookAt(t.Position());
    EXPECT_VEC_NEAR(t.Forward(), Vector3(-1, 0, 0));

    Transform& target = Make("Target");
    target.SetPosition({1, 6, 1});
    t.LookAt(target, Vector3::Forward());
    EXPECT_VEC_NEAR(t.Forward(), Vector3(0, 1, 0));
}

TEST_F(TransformTest, TranslateAndRotateAroundUseTheRightFrames) {
    Transform& t = Make("T");
    t.SetEulerAngles({0, 90, 0});
    t.Translate({0, 0, 2});  // own forward is world +X
    EXPECT_VEC_NEAR(t.Position(), Vector3(2, 0, 0));
    t.Translate({0, 0, 2}, Space::World);
    EXPECT_VEC_NEAR(t.Position(), Vector3(2, 0, 2));

    Transform& orbit = Make("Orbit");
    orbit.SetPosition({1, 0, 0});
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
    a.SetAsLastSibling();
    EXPECT_EQ(root.GetChild(0), &b);
    EXPECT_EQ(root.GetChild(2), &a);
    EXPECT_EQ(a.GetSiblingIndex(), 2u);
    c.SetAsFirstSibling();
    EXPECT_EQ(root.GetChild(0), &c);
    EXPECT_EQ(root.GetChild(1), &b);
    b.SetSiblingIndex(99);  // clamped to the end
    EXPECT_EQ(root.GetChild(2), &b);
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
    Transform& child = Make("Child", &go.transform());
    go.transform().SetLocalPosition({3, 4, 5});
    auto& rect = go.AddComponent<RectLike>();
    EXPECT_EQ(&go.transform(), &rect);
    EXPECT_EQ(go.GetComponent<Transform>(), &rect);
    EXPECT_VEC_NEAR(rect.LocalPosition(), Vector3(3, 4, 5));
    EXPECT_EQ(child.Parent(), &rect);
    EXPECT_EQ(go.ComponentCount(), 1u);

    auto& made = scene->CreateGameObject<RectLike>("Made");
    EXPECT_NE(made.GetComponent<RectLike>(), nullptr);
}

}  // namespace
