/*
 * Checks three geometry helpers with numbers that can be worked out by hand: points spread over a
 * sphere, UVs projected from world positions onto a rectangle, and whether a model reaches far
 * enough to both sides of a cutter. The last two take transforms, so their tests share a fixture
 * with an empty loaded scene. The meshes are passed as arguments and are not attached to the
 * objects.
 */
#include <fw/geometry/tools.h>

#include <engine/core/game_object.h>
#include <engine/log.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace fw::geometry {
namespace {

using engine::Vector3;

TEST(EvenSphereDistributionTest, PolesAndRadius) {
    // A count of 1 gives the zero vector, not a point at radius 5. With a count of 2, index 0 is
    // the +Z pole and index 1 the -Z pole.
    EXPECT_EQ(EvenSphereDistribution::Calculate(1, 0, 5), Vector3::Zero());
    const Vector3 south = EvenSphereDistribution::Calculate(2, 1, 5);
    EXPECT_NEAR(south.x, 0, 1e-5f);
    EXPECT_NEAR(south.y, 0, 1e-5f);
    EXPECT_NEAR(south.z, -5, 1e-5f);
    EXPECT_NEAR(EvenSphereDistribution::Calculate(2, 0, 5).z, 5, 1e-5f);
    for (int i = 0; i < 50; ++i) {
        EXPECT_NEAR(EvenSphereDistribution::Calculate(50, i, 2).Magnitude(), 2.0f, 1e-4f);
    }
}

class PlacedMeshTest : public ::testing::Test {
  protected:
    PlacedMeshTest() {
        world.RegisterScene("Tools", [](engine::Scene&) {});
        scene = world.LoadScene("Tools");
    }
    engine::GameObject& Make(const char* name) { return scene->CreateGameObject(name); }
    platform::headless::TestWorld world;
    engine::Scene* scene = nullptr;
};

TEST_F(PlacedMeshTest, UVsAreProjectedFromWorldXZOntoTheRect) {
    engine::GameObject& object = Make("Stamp");
    object.transform().SetPosition({10, 0, 20});
    engine::Mesh mesh("quad");
    mesh.SetVertices({{0, 0, 0}, {2, 0, 0}, {0, 0, 4}});
    mesh.SetUVs(0, std::vector<engine::Vector2>{{0, 0}, {0, 0}, {0, 0}});
    // The object stands on the rect's corner (10, 20). Vertex 1 at world x = 12 gives u = (12 -
    // 10) / 2 = 1, and vertex 2 at world z = 24 gives v = (24 - 20) / 4 = 1.
    ASSERT_TRUE(UVRectMapper::Map(object.transform(), mesh, engine::Rect(10, 20, 2, 4)));
    EXPECT_EQ(mesh.UvChannel(0)[1], (engine::Vector4{1, 0, 0, 0}));
    EXPECT_EQ(mesh.UvChannel(0)[2], (engine::Vector4{0, 1, 0, 0}));

    engine::Mesh bare("bare");
    bare.SetVertices({{0, 0, 0}});
    engine::LogCapture log;
    EXPECT_FALSE(UVRectMapper::Map(object.transform(), bare, engine::Rect(0, 0, 1, 1)));
    EXPECT_TRUE(log.Contains("mesh \"bare\" has no UV channel 0", engine::LogLevel::Error));
    // The rect has width 0, by which u would have to be divided, so the call is refused before it
    // writes a UV.
    EXPECT_FALSE(UVRectMapper::Map(object.transform(), mesh, engine::Rect(0, 0, 0, 1)));
    EXPECT_EQ(mesh.UvChannel(0)[1], (engine::Vector4{1, 0, 0, 0})) << "a refused map changes nothing";
}

TEST_F(PlacedMeshTest, DepthIntersectionNeedsBothSidesWithinReach) {
    engine::GameObject& cutter = Make("Cutter");
    engine::GameObject& model = Make("Model");
    engine::Mesh rod("rod");
    rod.SetVertices({{-1, 0, 0}, {1, 0, 0}});
    // At the origin the rod's ends lie 1 to each side, which satisfies depth 0.5 but not 1.5.
    // Moved by 0.8 they lie at -0.2 and 1.8, so one side falls short of 0.5. With a reach of 0.5
    // both ends, at distance 1, are too far away to count.
    const struct {
        Vector3 modelAt;
        float depth;
        float reach;
        bool expected;
    } cases[] = {
        {{0, 0, 0}, 0.5f, 5, true},   // through both sides
        {{0.8f, 0, 0}, 0.5f, 5, false}, // only one side deep enough
        {{0, 0, 0}, 1.5f, 5, false},  // not deep enough
        {{0, 0, 0}, 0.5f, 0.5f, false}, // both ends beyond reach
    };
    for (const auto& c : cases) {
        model.transform().SetPosition(c.modelAt);
        EXPECT_EQ(DepthIntersection::Intersect(cutter.transform(), model.transform(), rod, c.depth, c.reach), c.expected)
            << c.modelAt.x << " " << c.depth << " " << c.reach;
    }
}

}  // namespace
}  // namespace fw::geometry
