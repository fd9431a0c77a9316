/*
 * Checks mesh building from raw index lists up to components in a scene: SimpleMesh collects
 * vertices, triangles and UV channels, the two generator functions turn a settings struct into a
 * mesh, and the two components put such a mesh on their object's MeshFilter. Expected counts
 * follow by hand from the settings. A refused plane setting gives a mesh without vertices and a
 * logged error, while a UV channel added out of order throws.
 */
#include <fw/geometry/generators.h>
#include <fw/geometry/simple_mesh.h>

#include <engine/core/game_object.h>
#include <engine/log.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

namespace fw::geometry {
namespace {

using engine::Vector2;
using engine::Vector3;

TEST(SimpleMeshTest, RelativeTrisAreOffsetByTheVerticesAlreadyThereAndChannelsGrowInOrder) {
    SimpleMesh mesh;
    mesh.AddTris({0, 1, 2}, false);  // each piece's indices go in before its vertices
    mesh.AddVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // With false, indices are shifted by the number of vertices already added: 0 for the first
    // piece and 3 for this one, so 0, 1, 2 become 3, 4, 5. With true they are taken as they stand.
    mesh.AddTris({0, 1, 2}, false);
    mesh.AddVertices({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    mesh.AddTris({0, 2, 4}, true);
    EXPECT_EQ(mesh.Tris(), (std::vector<int>{0, 1, 2, 3, 4, 5, 0, 2, 4}));
    mesh.AddUV({{1, 2, 0, 0}}, 0);
    mesh.AddUV({{3, 4, 0, 0}}, 1);
    EXPECT_EQ(mesh.uvs.size(), 2u);
    // Channels 0 and 1 exist, so the next one to add is 2, and 3 would leave a gap. Reading a
    // channel that was never added is allowed and gives an empty list.
    EXPECT_THROW(mesh.AddUV({{0, 0, 0, 0}}, 3), std::logic_error);
    EXPECT_TRUE(mesh.GetUV(7).empty());
}

TEST(PlaneGeneratorTest, GridSizeNameClampingAndFlatEdges) {
    engine::Random random(3);
    PlaneSettings two;
    // Two cells side by side need 3 x 2 vertices, and two triangles per cell make 4 x 3 indices.
    two.size = {2, 1};
    const auto plane = GeneratePlane(two, random);
    EXPECT_EQ(plane->name, "Plane 2.0x1.0");
    EXPECT_EQ(plane->VertexCount(), 6);
    EXPECT_EQ(plane->GetTriangles(0).size(), 4u * 3u);
    EXPECT_EQ(plane->Vertices().front(), (Vector3{-1, 0, 0.5f})) << "centred, rows run towards -Z";

    PlaneSettings uneven;
    // A width of 2.5 takes three cells, hence 4 columns. Unit steps from -1.25 would end at 1.75,
    // so the last column is pulled back to 1.25.
    uneven.size = {2.5f, 1};
    const auto clamped = GeneratePlane(uneven, random);
    EXPECT_EQ(clamped->VertexCount(), 4 * 2);
    EXPECT_FLOAT_EQ(clamped->Vertices()[3].x, 1.25f) << "the last column sits on the edge";

    PlaneSettings jittered;
    jittered.size = {4, 4};
    jittered.randomizeVertices = true;
    jittered.flatEdge = true;
    jittered.value = 0.5f;
    const auto rough = GeneratePlane(jittered, random);
    int innerMoved = 0;
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            // Vertices are stored row by row: r = 1, c = 2 is vertex 7, which without jitter would
            // sit at x = 0, z = 1.
            const Vector3 v = rough->Vertices()[static_cast<std::size_t>(r * 5 + c)];
            // Border vertices may still slide along their own edge, so columns are checked in x
            // and rows in z. Corners take this first branch.
            if (c == 0 || c == 4) {
                EXPECT_FLOAT_EQ(v.x, static_cast<float>(c) - 2.0f) << "border columns stay on the rectangle";
            } else if (r == 0 || r == 4) {
                EXPECT_FLOAT_EQ(v.z, 2.0f - static_cast<float>(r)) << "border rows stay on the rectangle";
            } else {
                innerMoved += v.x != static_cast<float>(c) - 2.0f ? 1 : 0;
            }
        }
    }
    EXPECT_GT(innerMoved, 0);
}

TEST(PlaneGeneratorTest, ASegmentSizeThatWouldDivideByZeroIsRefused) {
    engine::Random random(1);
    PlaneSettings bad;
    bad.segmentSize = {0, 1};
    engine::LogCapture log;
    EXPECT_EQ(GeneratePlane(bad, random)->VertexCount(), 0);
    EXPECT_TRUE(log.Contains("must both be greater than 0", engine::LogLevel::Error));
    PlaneSettings zero;
    zero.segmentSize = {0, 0};
    EXPECT_EQ(GeneratePlane(zero, random)->VertexCount(), 4) << "both zero means one metre";
}

TEST(GasFireGeneratorTest, QuadsAtTheOriginWithTheirCentresAndUsableNormals) {
    FlameRingSettings settings;
    settings.segments = 4;
    settings.radius = 2;
    settings.size = {1, 3};
    const auto ring = GenerateFlameRing(settings);
    ASSERT_EQ(ring->VertexCount(), 16);
    EXPECT_EQ(ring->GetTriangles(0).size(), 24u);
    for (const Vector3& n : ring->Normals()) {
        EXPECT_FLOAT_EQ(n.Magnitude(), 1.0f) << "no zero normals";
    }
    EXPECT_EQ(ring->Vertices()[0], (Vector3{-0.5f, 3, 0}));
    // Channel 1 holds the centre of each vertex's quad, while the positions stay around the
    // origin. Vertices 4 to 7 form the second quad, so entry 4 shows radius 2 at 90 degrees: x =
    // 2, z = 0.
    const std::vector<engine::Vector4>& centres = ring->UvChannel(1);
    EXPECT_NEAR(centres[4].x, 2.0f, 1e-5f) << "the second quad's centre is at 90 degrees";
    EXPECT_NEAR(centres[4].z, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(centres[4].w, 1.0f);
}

TEST(GeneratorComponentsTest, AssignTheirMeshToTheObjectsFilter) {
    platform::headless::TestWorld world;
    world.RegisterScene("Geometry", [](engine::Scene&) {});
    engine::Scene& scene = *world.LoadScene("Geometry");
    engine::GameObject& object = scene.CreateGameObject("Plane");
    auto& plane = object.AddComponent<PlaneGenerator>();
    plane.settings.size = {3, 2};
    plane.Generate();
    ASSERT_NE(object.GetComponent<engine::MeshFilter>(), nullptr);
    EXPECT_EQ(object.GetComponent<engine::MeshFilter>()->SharedMesh()->name, "Plane 3.0x2.0");
    auto& fire = object.AddComponent<GasFireGenerator>();
    fire.UpdateMesh();
    // The fire mesh replaces the plane on the same filter. Its 20 vertices are five quads; the 3 x
    // 2 plane had 12.
    EXPECT_EQ(object.GetComponent<engine::MeshFilter>()->SharedMesh()->VertexCount(), 20);
}

}  // namespace
}  // namespace fw::geometry
