/*
 * Checks how a mesh guards its arrays and whether the generated primitives are usable geometry.
 * The vertex array sets the count that other arrays and triangle indices are held against, so the
 * tests set it first and then try data that fits and data that doesn't. A refusal shows as a false
 * return and as a logged error, which a LogCapture collects. The primitive tests run the same
 * geometric checks over a table of shapes.
 */
#include <engine/log.h>
#include <engine/render/mesh.h>
#include <engine/render/mesh_primitives.h>

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace {

using engine::Mesh;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

std::shared_ptr<Mesh> Triangle() {
    auto m = Mesh::Create("tri");
    m->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 2}});
    m->SetTriangles({0, 1, 2});
    return m;
}

TEST(Mesh, RefusesArraysThatDoNotMatchTheVertices) {
    auto m = Triangle();
    engine::LogCapture capture;
    // Each call breaks one rule: one normal for three vertices, two UVs for three vertices, UV
    // channel 8, an index count that isn't a multiple of three, index 3 past the last vertex, and
    // a negative index. Together they give the six errors counted below.
    EXPECT_FALSE(m->SetNormals({{0, 0, -1}}));
    EXPECT_FALSE(m->SetUVs(0, std::vector<Vector2>(2)));
    EXPECT_FALSE(m->SetUVs(8, std::vector<Vector2>(3)));
    EXPECT_FALSE(m->SetTriangles({0, 1}));
    EXPECT_FALSE(m->SetTriangles({0, 1, 3}));
    EXPECT_FALSE(m->SetTriangles({0, 1, -1}));
    EXPECT_EQ(capture.Texts(engine::LogLevel::Error).size(), 6u);
    EXPECT_TRUE(capture.Contains("Mesh 'tri'", engine::LogLevel::Error));
    EXPECT_EQ(m->GetTriangles(0), (std::vector<int>{0, 1, 2}));  // old data kept

    EXPECT_TRUE(m->SetColors(std::vector<engine::Color>(3, engine::Color::Red())));
    EXPECT_TRUE(m->SetUVs(3, std::vector<Vector3>{{0, 0, 7}, {0, 0, 7}, {1, 1, 7}}));
    EXPECT_EQ(m->UvDimension(3), 3);
    EXPECT_EQ(m->GetUVs3(3)[2], Vector3(1, 1, 7));

    // A new vertex count drops arrays of the old count and triangles that no longer fit.
    m->SetVertices({{0, 0, 0}, {1, 1, 1}});
    // Three colours and three UVs don't match two vertices, and the triangle refers to index 2,
    // which no longer exists.
    EXPECT_TRUE(m->Colors().empty());
    EXPECT_TRUE(m->UvChannel(3).empty());
    EXPECT_TRUE(m->GetTriangles(0).empty());
    EXPECT_TRUE(capture.Contains("submesh 0", engine::LogLevel::Error));
}

TEST(Mesh, SubmeshesBoundsAndNormals) {
    auto m = Mesh::Create("two parts");
    m->SetVertices({{-1, 0, 0}, {-1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {2, 0, 3}});
    EXPECT_TRUE(m->SetTriangles({0, 1, 2}, 0));
    EXPECT_TRUE(m->SetTriangles({0, 2, 3, 2, 4, 3}, 2));
    // Filling submesh 2 directly makes the count three and leaves submesh 1 empty. Joined, they
    // give 3 + 0 + 6 = 9 indices.
    EXPECT_EQ(m->SubMeshCount(), 3);
    EXPECT_TRUE(m->GetTriangles(1).empty());
    EXPECT_EQ(m->Triangles().size(), 9u);
    EXPECT_EQ(m->GetBounds().Min(), Vector3(-1, 0, 0));
    EXPECT_EQ(m->GetBounds().Max(), Vector3(2, 1, 3));

    // For vertices 0, 1 and 2 the edges from vertex 0 are (0, 1, 0) and (1, 1, 0); their cross
    // product (0, 0, -1) is the normal expected at vertex 1.
    m->RecalculateNormals();
    // Vertex 1 is only in the first, clockwise-from-the-front triangle facing -Z.
    EXPECT_TRUE(Vector3::Near(m->Normals()[1], {0, 0, -1}));
    for (const Vector3& n : m->Normals()) {
        EXPECT_NEAR(n.Magnitude(), 1.0f, 1e-5f);
    }
    Mesh copy(*m);
    EXPECT_NE(copy.Id(), m->Id());  // a copy is a separate upload
    EXPECT_EQ(copy.Triangles(), m->Triangles());
    std::uint64_t id = copy.Id();
    std::uint32_t version = copy.Version();
    copy = *Triangle();
    EXPECT_EQ(copy.Id(), id);  // assignment keeps the identity and moves the version on
    EXPECT_NE(copy.Version(), version);
    EXPECT_EQ(copy.VertexCount(), 3);

    m->SetSubMeshCount(1);
    EXPECT_EQ(m->Triangles().size(), 3u);
    m->Clear();
    EXPECT_EQ(m->VertexCount(), 0);
    EXPECT_EQ(m->SubMeshCount(), 0);
}

struct PrimitiveCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    int triangles;
    Vector3 size;
    // True where the shape surrounds the origin, so that the direction from the origin to a
    // triangle's centre points outward. The flat shapes rely on their vertex normals instead.
    bool convexAboutOrigin;
};

TEST(MeshPrimitives, ValidOutwardFacingAndSized) {
    // Triangle counts follow from the arguments. The 4 by 2 plane has 8 cells of two triangles,
    // 16. The closed 8-sided cylinder has 16 on its side and 8 on each cap, 32. The sphere has 8
    // in each of its two pole rings and 16 in each of the four between, 80.
    const PrimitiveCase cases[] = {
        {"cube", [] { return engine::MeshPrimitives::Cube(2.0f); }, 12, {2, 2, 2}, true},
        {"plane", [] { return engine::MeshPrimitives::Plane(4.0f, 2.0f, 4, 2); }, 16, {4, 0, 2}, false},
        {"quad", [] { return engine::MeshPrimitives::Quad(1.0f, 3.0f); }, 2, {1, 3, 0}, false},
        {"cylinder",
         [] { return engine::MeshPrimitives::Cylinder(0.5f, 2.0f, 8, true); },
         32,
         {1, 2, 1},
         true},
        {"open cylinder",
         [] { return engine::MeshPrimitives::Cylinder(1.0f, 1.0f, 4, false); },
         8,
         {2, 1, 2},
         true},
        {"sphere", [] { return engine::MeshPrimitives::Sphere(1.0f, 8, 6); }, 80, {2, 2, 2}, true},
    };
    for (const PrimitiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = c.make();
        const auto& v = mesh->Vertices();
        const auto& n = mesh->Normals();
        auto uv = mesh->GetUVs2(0);
        ASSERT_EQ(n.size(), v.size());
        ASSERT_EQ(uv.size(), v.size());
        auto tris = mesh->Triangles();
        EXPECT_EQ(static_cast<int>(tris.size()) / 3, c.triangles);
        EXPECT_TRUE(Vector3::Near(mesh->GetBounds().Size(), c.size, 1e-4f));
        for (std::size_t i = 0; i < v.size(); ++i) {
            EXPECT_NEAR(n[i].Magnitude(), 1.0f, 1e-4f);
            EXPECT_TRUE(uv[i].x >= 0 && uv[i].x <= 1 && uv[i].y >= 0 && uv[i].y <= 1);
        }
        for (std::size_t t = 0; t < tris.size(); t += 3) {
            Vector3 a = v[static_cast<std::size_t>(tris[t])];
            Vector3 b = v[static_cast<std::size_t>(tris[t + 1])];
            Vector3 cc = v[static_cast<std::size_t>(tris[t + 2])];
            // The cross product of two edges shows which way the winding faces; a positive dot
            // product with the outward direction means the triangle isn't inside out.
            Vector3 face = Vector3::Cross(b - a, cc - a);
            ASSERT_GT(face.Magnitude(), 1e-6f) << "degenerate triangle " << t / 3;
            Vector3 outward =
                c.convexAboutOrigin ? (a + b + cc) / 3.0f : n[static_cast<std::size_t>(tris[t])];
            EXPECT_GT(Vector3::Dot(face, outward), 0.0f) << "triangle " << t / 3 << " faces inward";
        }
    }
}

TEST(MeshPrimitives, CylinderSeamLetsTheTextureWrap) {
    auto mesh = engine::MeshPrimitives::Cylinder(1.0f, 2.0f, 12, false);
    const auto& v = mesh->Vertices();
    auto uv = mesh->GetUVs2(0);
    // The column where the cylinder closes exists twice at the same position, once with U 0 and
    // once with U 1. Without the second copy the last segment would run the texture backwards to U
    // 0. A pair counts once, since i must have U 0 and j U 1.
    int seamPairs = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        for (std::size_t j = 0; j < v.size(); ++j) {
            if (uv[i].x == 0.0f && uv[j].x == 1.0f && uv[i].y == uv[j].y &&
                Vector3::Near(v[i], v[j], 1e-5f)) {
                ++seamPairs;
            }
        }
        // V runs bottom (0) to top (1).
        EXPECT_FLOAT_EQ(uv[i].y, v[i].y > 0 ? 1.0f : 0.0f);
    }
    EXPECT_EQ(seamPairs, 2);  // bottom and top corner of the seam column
}

}  // namespace
