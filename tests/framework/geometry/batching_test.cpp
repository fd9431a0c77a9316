/*
 * Tests AreaBatcher, which merges the meshes of child objects into patch meshes grouped by
 * material and switches the merged sources off. The fixture builds a headless scene with one
 * batcher, and each test adds sources under it, adjusts settings and calls Batch, then inspects
 * the patches and the sources' active state. Strips of quads make the expected numbers easy to
 * derive: four vertices and six indices for each quad. Settings must be in place before Batch,
 * since the patches are built during that call.
 */
#include <fw/geometry/batching.h>

#include <engine/core/game_object.h>
#include <engine/log.h>
#include <engine/render/material.h>
#include <platform/headless/test_world.h>

#include <gtest/gtest.h>

#include <cmath>

namespace fw::geometry {
namespace {

using engine::Vector3;

// A strip of `quads` quads: 4 vertices and 2 triangles each, all in submesh 0, or split over two
// submeshes (even quads in 0, odd in 1).
std::shared_ptr<engine::Mesh> Strip(int quads, bool twoSubmeshes = false) {
    auto mesh = engine::Mesh::Create("strip");
    std::vector<Vector3> vertices;
    std::vector<int> first;
    std::vector<int> second;
    for (int q = 0; q < quads; ++q) {
        const auto x = static_cast<float>(q);
        // Index of this quad's first vertex. For q = 1 it is 4, which gives the triangles 4, 5, 6
        // and 4, 6, 7. Quads share no vertices, so a submesh's vertex count is four times its
        // quads.
        const int b = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {{x, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}, {x + 1, 0, 0}});
        auto& target = twoSubmeshes && q % 2 == 1 ? second : first;
        target.insert(target.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    mesh->SetVertices(vertices);
    // Set before the triangles, so that submesh 1 exists when it is filled.
    mesh->SetSubMeshCount(twoSubmeshes ? 2 : 1);
    mesh->SetTriangles(first, 0);
    if (twoSubmeshes) {
        mesh->SetTriangles(second, 1);
    }
    // Every normal faces -Z, a known direction that the rotation test relies on.
    mesh->SetNormals(std::vector<Vector3>(vertices.size(), Vector3{0, 0, -1}));
    return mesh;
}

// World, batcher and materials shared by the tests; gtest builds a new fixture for each one, so no
// patches carry over. The scene and batcher pointers are filled in by the constructor and are not
// deleted here.
class BatchingTest : public ::testing::Test {
  protected:
    BatchingTest() {
        world.RegisterScene("Batch", [](engine::Scene&) {});
        scene = world.LoadScene("Batch");
        engine::GameObject& root = scene->CreateGameObject("Scenery");
        batcher = &root.AddComponent<AreaBatcher>();
        batcher->boundingBox = {20, 20, 20};
    }

    // Adds a child of the batcher that draws the mesh. Material slot i belongs to submesh i, so
    // the order of the list matters and a null entry leaves that submesh without a material.
    engine::GameObject& Source(const char* name, std::shared_ptr<engine::Mesh> mesh,
                               std::vector<std::shared_ptr<engine::Material>> materials, Vector3 at = {}) {
        engine::GameObject& object = scene->CreateGameObject(name, &batcher->transform());
        object.transform().SetPosition(at);
        object.AddComponent<engine::MeshFilter>(std::move(mesh));
        object.AddComponent<engine::MeshRenderer>().SetSharedMaterials(std::move(materials));
        return object;
    }
    std::vector<std::string> PatchNames() const {
        std::vector<std::string> names;
        for (engine::MeshFilter* filter : batcher->Patches()) {
            names.push_back(filter->gameObject().Name());
        }
        return names;
    }
    // Sums over all patches, so the result does not depend on how the vertices were divided into
    // chunks.
    int PatchVertices() const {
        int total = 0;
        for (engine::MeshFilter* filter : batcher->Patches()) {
            total += filter->SharedMesh()->VertexCount();
        }
        return total;
    }

    platform::headless::TestWorld world;
    engine::Scene* scene = nullptr;
    AreaBatcher* batcher = nullptr;
    std::shared_ptr<engine::Material> rock = engine::Material::Create("Standard", "rock");
    std::shared_ptr<engine::Material> moss = engine::Material::Create("Standard", "moss");
};

TEST_F(BatchingTest, MeshesOverTheLimitSplitIntoNumberedChunksAndTheSourcesGoOff) {
    // Together the two strips have 80,000 vertices, over the limit of 65,000 for one patch, so
    // each gets its own chunk. The last number in a patch name counts the chunks.
    engine::GameObject& a = Source("a", Strip(10000), {rock});  // 40,000 vertices each
    engine::GameObject& b = Source("b", Strip(10000), {rock});
    ASSERT_TRUE(batcher->Batch());
    EXPECT_EQ(PatchNames(), (std::vector<std::string>{"patch-0-rock-0", "patch-0-rock-1"}));
    EXPECT_TRUE(batcher->Batched());
    EXPECT_FALSE(a.ActiveSelf());
    EXPECT_FALSE(b.ActiveSelf());
    EXPECT_EQ(PatchVertices(), 80000);
}

TEST_F(BatchingTest, EachMaterialGetsOnlyItsSubmeshAndTheVerticesThatSubmeshUses) {
    engine::LogCapture log;
    // Quads 0 and 2 of the first strip use rock, while 1 and 3 use moss. The second strip loses
    // quad 0 to its empty slot but still gives quad 1 to moss. That makes two rock quads with 8
    // vertices and three moss quads with 12.
    Source("two", Strip(4, true), {rock, moss});
    Source("holey", Strip(2, true), {nullptr, moss});
    ASSERT_TRUE(batcher->Batch());
    // An empty slot is logged as an error, yet Batch still succeeds with the remaining submeshes.
    EXPECT_TRUE(log.Contains("holey has no material!", engine::LogLevel::Error));
    ASSERT_EQ(PatchNames(), (std::vector<std::string>{"patch-0-rock-0", "patch-0-moss-0"}));
    const engine::Mesh& rockMesh = *batcher->Patches()[0]->SharedMesh();
    const engine::Mesh& mossMesh = *batcher->Patches()[1]->SharedMesh();
    EXPECT_EQ(rockMesh.GetTriangles(0).size(), 2u * 6u);
    EXPECT_EQ(rockMesh.VertexCount(), 8) << "two quads' vertices, not the whole mesh";
    EXPECT_EQ(mossMesh.GetTriangles(0).size(), 3u * 6u) << "two from `two`, one from the slot `holey` kept";
    EXPECT_EQ(mossMesh.VertexCount(), 12);
}

TEST_F(BatchingTest, CombinedVerticesStayWhereTheSourcesDrewThem) {
    // Position, rotation and scale all differ from the defaults, so leaving any of them out of the
    // combined vertices would show.
    engine::GameObject& turned = Source("turned", Strip(1), {rock}, {3, 1, -2});
    turned.transform().SetRotation(engine::Quaternion::Euler(0, 90, 0));
    turned.transform().SetLocalScale({2, 2, 2});
    // The world position of the strip's vertex 2, which is (1, 1, 0) locally. The checks below
    // also convert to world space, so they hold wherever the patch object itself is placed.
    const Vector3 expected = turned.transform().TransformPoint({1, 1, 0});
    batcher->settings.Pivots.Write = true;
    ASSERT_TRUE(batcher->Batch());
    engine::MeshFilter& patch = *batcher->Patches()[0];
    const engine::Mesh& mesh = *patch.SharedMesh();
    const Vector3 drawn = patch.transform().TransformPoint(mesh.Vertices()[2]);
    EXPECT_NEAR((drawn - expected).Magnitude(), 0.0f, 1e-4f);
    // With only Write switched on, the pivot goes to UV channel 2. It holds the source's position
    // in the patch's space, so transforming it must give back (3, 1, -2).
    const engine::Vector4 pivot = mesh.UvChannel(2)[0];
    const Vector3 pivotWorld = patch.transform().TransformPoint({pivot.x, pivot.y, pivot.z});
    EXPECT_NEAR((pivotWorld - Vector3{3, 1, -2}).Magnitude(), 0.0f, 1e-4f);
    // A 90 degree turn about Y takes the normal from -Z to -X. A dot product of 1 also shows that
    // the scale of 2 did not lengthen it.
    EXPECT_NEAR(Vector3::Dot(patch.transform().TransformDirection(mesh.Normals()[0]), Vector3{-1, 0, 0}),
                1.0f, 1e-4f);
}

TEST_F(BatchingTest, AttributesKeepOneLengthWhateverTheSourcesCarry) {
    auto coloured = Strip(1);
    coloured->SetColors(std::vector<engine::Color>(4, engine::Color{1, 0, 0, 1}));
    Source("coloured", coloured, {rock});
    Source("plain", Strip(1), {rock}, {1, 0, 0});
    batcher->settings.Colors = true;
    batcher->settings.UV1 = true;
    ASSERT_TRUE(batcher->Batch());
    const engine::Mesh& mesh = *batcher->Patches()[0]->SharedMesh();
    ASSERT_EQ(mesh.VertexCount(), 8);
    ASSERT_EQ(mesh.Colors().size(), 8u) << "the plain source adds white, so the colours are not refused";
    // Vertices 0 to 3 come from the coloured strip, so index 4 is the first one from the plain
    // strip.
    EXPECT_EQ(mesh.Colors()[4], engine::Color::White());
    // Neither source has a second UV set, but the requested channel is still filled to the full
    // vertex count.
    EXPECT_EQ(mesh.UvChannel(1).size(), 8u);

    engine::LogCapture log;
    // UV1 is still switched on from above, so channel 1 would have two writers. Batch refuses and
    // leaves no batch in place, not even the earlier successful one.
    batcher->settings.Pivots = {true, 1};
    EXPECT_FALSE(batcher->Batch()) << "the pivot channel would overwrite copied UVs";
    EXPECT_TRUE(log.Contains("Pivots.UVIndex 1 is also copied from the sources", engine::LogLevel::Error));
    EXPECT_FALSE(batcher->Batched());
}

TEST_F(BatchingTest, ASourceTooBigForAnyChunkIsReportedAndLeftAlone) {
    engine::LogCapture log;
    // At four vertices a quad this strip alone exceeds 65,000. It is skipped whole and stays
    // active, so it still draws itself, while the small strip is batched as usual and Batch
    // returns true.
    engine::GameObject& huge = Source("huge", Strip(17000), {rock});  // 68,000 vertices
    engine::GameObject& small = Source("small", Strip(1), {rock});
    ASSERT_TRUE(batcher->Batch());
    EXPECT_TRUE(log.Contains("huge uses 68000 vertices, more than the 65000", engine::LogLevel::Error));
    EXPECT_TRUE(huge.ActiveSelf());
    EXPECT_FALSE(small.ActiveSelf());
    EXPECT_EQ(PatchVertices(), 4);
}

TEST_F(BatchingTest, AnObjectOnASharedCellFaceIsBatchedOnce) {
    // Two cells along x meet at x = 0, where the source stands. If both cells took it, the total
    // below would be 8 vertices instead of 4.
    batcher->segmentCounts = {2, 1, 1};
    Source("edge", Strip(1), {rock}, {0, 0, 0});  // on the face between the two cells
    ASSERT_TRUE(batcher->Batch());
    EXPECT_EQ(PatchVertices(), 4);
}

TEST_F(BatchingTest, BatchTwiceIsBatchOnceAndUndoRestoresOnlyWhatItSwitchedOff) {
    engine::GameObject& on = Source("on", Strip(1), {rock});
    engine::GameObject& off = Source("off", Strip(1), {rock}, {1, 0, 0});
    off.SetActive(false);
    ASSERT_TRUE(batcher->Batch());
    const std::vector<std::string> once = PatchNames();
    const int onceVertices = PatchVertices();
    // The first call switched the source off. A second call that took the scene as it stood would
    // find nothing active to merge, so equal results show that the earlier batch does not hide its
    // own sources.
    ASSERT_TRUE(batcher->Batch());
    EXPECT_EQ(PatchNames(), once);
    EXPECT_EQ(PatchVertices(), onceVertices);
    EXPECT_EQ(onceVertices, 4) << "the object that was off is not batched";

    batcher->Dispose();
    EXPECT_FALSE(batcher->Batched());
    EXPECT_TRUE(on.ActiveSelf());
    EXPECT_FALSE(off.ActiveSelf()) << "it was off before the batch";
    // The root object for the patches outlives Dispose; only its children go.
    EXPECT_EQ(batcher->patchesRoot->ChildCount(), 0u);
}

}  // namespace
}  // namespace fw::geometry
