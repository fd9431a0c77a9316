/*
 * Feeds MeshBuilder shapes whose volume, normals or seams can be worked out by hand, then measures
 * the mesh that Build returns. The shared checks look at arrays, winding and holes, while the
 * signed volume also catches a wrong size or frame scale. Most solids sit in one table, and
 * separate tests take the round, hollow, collapsed and wrapped shapes. The rest cover rotation
 * between directions, bad input, submeshes and shading.
 */
#include "mesh_checks.h"

#include <drill/art/mesh_builder.h>

#include <engine/log.h>

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace {

using drill::art::FromToRotation;
using drill::art::MeshBuilder;
using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

constexpr double kPi = std::numbers::pi;
const Color kWhite{1, 1, 1, 1};

// Area of a regular n-gon with circumradius r: what a lathe with n segments encloses.
double PolygonArea(double r, int n) {
    // The polygon is n triangles of area r * r * sin(2 pi / n) / 2 each. For r = 1 and n = 12 that
    // is 12 * 0.5 * 0.5 = 3, less than the circle's 3.14, so comparing with the circle would fail
    // at these low segment counts.
    return 0.5 * n * r * r * std::sin(2.0 * kPi / n);
}

// Reports the first problem only, so another may show up once that one is gone. The check is not
// fatal and the calling test goes on.
void ExpectWellFormed(const engine::Mesh& mesh) {
    const auto problems = art_test::Problems(mesh);
    EXPECT_TRUE(problems.empty()) << mesh.name << ": " << (problems.empty() ? "" : problems.front());
}

TEST(FromToRotation, TurnsOneDirectionOntoAnother) {
    // Up to Down and Up to Up are the special pairs: their cross product is zero and gives no axis
    // to turn about. The last pair is not of unit length, hence the normalising on both sides of
    // the comparison.
    const Vector3 cases[][2] = {
        {Vector3::Up(), Vector3::Forward()}, {Vector3::Up(), Vector3::Back()},
        {Vector3::Up(), Vector3::Right()},   {Vector3::Up(), Vector3::Down()},
        {Vector3::Up(), Vector3::Up()},      {{1, 2, 3}, {-3, 0.5f, 1}},
    };
    for (const auto& c : cases) {
        const Vector3 turned = FromToRotation(c[0], c[1]) * c[0].Normalized();
        EXPECT_TRUE(Vector3::Near(turned, c[1].Normalized(), 1e-4f))
            << c[1].x << "," << c[1].y << "," << c[1].z;
    }
}

// Closed solids must enclose their exact volume with outward faces; a winding or normal mistake flips
// the sign or breaks the per-triangle agreement.
struct SolidCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*build)(MeshBuilder&);
    double volume;
};

// Expected volumes come from the arguments. The box is 2 * 3 * 4 = 24; the cone is base 3 times
// height 3 over 3, so 3; the frustum has end areas 3 and 0.75, giving (3 + 0.75 + 1.5) / 3 = 1.75.
const SolidCase kSolids[] = {
    {"box",
     [](MeshBuilder& b) {
         b.Box({1, 2, 3}, {2, 3, 4}, kWhite);
     },
     24.0},
    {"cylinder", [](MeshBuilder& b) { b.Cylinder(0.5f, 0.5f, -1, 1, 16, kWhite); },
     PolygonArea(0.5, 16) * 2.0},
    {"cone", [](MeshBuilder& b) { b.Cylinder(1, 0, 0, 3, 12, kWhite); }, PolygonArea(1, 12) * 3.0 / 3.0},
    {"frustum", [](MeshBuilder& b) { b.Cylinder(1, 0.5f, 0, 1, 12, kWhite); },
     (PolygonArea(1, 12) + PolygonArea(0.5, 12) + std::sqrt(PolygonArea(1, 12) * PolygonArea(0.5, 12))) /
         3.0},
    {"ring", [](MeshBuilder& b) { b.Ring(1, 2, 0, 0.5f, 24, kWhite); },
     (PolygonArea(2, 24) - PolygonArea(1, 24)) * 0.5},
    {"scaled rotated box",
     [](MeshBuilder& b) {
         // The scales multiply to 2 * 1 * 0.5 = 1, so the unit box keeps volume 1 however it is
         // turned or moved. Uneven scaling also tests the normals, which do not transform like
         // positions.
         b.PushFrame({5, 0, 0}, Quaternion::Euler(30, 40, 50), {2, 1, 0.5f});
         b.Box({0, 0, 0}, {1, 1, 1}, kWhite);
         b.PopFrame();
     },
     1.0},
    {"nested frames",
     [](MeshBuilder& b) {
         // Only the scale of 3 changes the volume; the two rotations and offsets leave it alone.
         // Each PushFrame needs its own PopFrame.
         b.PushFrame({0, 1, 0}, FromToRotation(Vector3::Up(), Vector3::Right()), {1, 3, 1});
         b.PushFrame({0, 0, 2}, Quaternion::Euler(0, 90, 0));
         b.Cylinder(1, 1, 0, 1, 8, kWhite);
         b.PopFrame();
         b.PopFrame();
     },
     PolygonArea(1, 8) * 3.0},
    {"wedge block",
     [](MeshBuilder& b) {
         // Top face squeezed to an edge: a triangular prism of half the box's volume.
         b.Block(
             {Vector3{0, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}, {0, 1, 0}, {2, 1, 0}, {2, 1, 0}, {0, 1, 0}},
             kWhite);
     },
     1.0},
};

TEST(MeshBuilderSolids, EncloseTheirVolumeFacingOutward) {
    for (const SolidCase& c : kSolids) {
        MeshBuilder b;
        c.build(b);
        auto mesh = b.Build(c.name);
        ExpectWellFormed(*mesh);
        EXPECT_TRUE(art_test::IsClosed(*mesh, 0)) << c.name;
        // The tolerance is relative: 0.024 for the box of 24, 0.001 for a volume of 1.
        EXPECT_NEAR(art_test::SignedVolume(*mesh, 0), c.volume, 1e-3 * c.volume) << c.name;
    }
}

TEST(MeshBuilderSolids, SmoothSphereIsClosedAndNearlyRound) {
    MeshBuilder b;
    b.Sphere({1, -2, 0.5f}, 2.0f, 32, kWhite);
    auto mesh = b.Build("sphere");
    ExpectWellFormed(*mesh);
    EXPECT_TRUE(art_test::IsClosed(*mesh, 0));
    // Flat facets between points of a sphere enclose less than the sphere, so 3 percent is
    // allowed: about 1 out of 33.5.
    EXPECT_NEAR(art_test::SignedVolume(*mesh, 0), 4.0 / 3.0 * kPi * 8.0, 0.03 * 4.0 / 3.0 * kPi * 8.0);
    // Smooth: every normal points away from the centre.
    for (std::size_t i = 0; i < mesh->Vertices().size(); ++i) {
        // A dot product above 0.95 keeps each normal within about 18 degrees of the direction from
        // the centre.
        const Vector3 radial = (mesh->Vertices()[i] - Vector3{1, -2, 0.5f}).Normalized();
        EXPECT_GT(Vector3::Dot(radial, mesh->Normals()[i]), 0.95f) << i;
    }
}

TEST(MeshBuilderSolids, RingInnerWallFacesTheAxisAndSharesVWithTheOuterWall) {
    MeshBuilder b;
    b.Ring(1, 1.5f, 0, 4, 12, kWhite);
    auto mesh = b.Build("ring");
    int inner = 0;
    for (std::size_t i = 0; i < mesh->Vertices().size(); ++i) {
        const Vector3 p = mesh->Vertices()[i];
        const Vector3 n = mesh->Normals()[i];
        const float r = std::hypot(p.x, p.z);
        const float v = mesh->UvChannel(0)[i].y;
        // A small n.y picks the walls and leaves out the flat top and bottom. The ring spans
        // heights 0 to 4, so a wall vertex at height 1 must have V = 0.25.
        if (std::fabs(n.y) < 0.5f) {
            // Wall vertices: V follows the height on both walls.
            EXPECT_NEAR(v, p.y / 4.0f, 1e-4f) << i;
        }
        // Radius 1 is the inner wall. There the normal has to point against the vertex's own
        // offset from the axis, which makes the dot product negative. The counter proves that such
        // vertices were found at all.
        if (std::fabs(r - 1.0f) < 1e-4f && std::fabs(n.y) < 0.5f) {
            ++inner;
            EXPECT_LT(n.x * p.x + n.z * p.z, 0.0f) << "inner wall normal points away from the axis at " << i;
        }
    }
    EXPECT_GT(inner, 0);
}

TEST(MeshBuilderSolids, DegenerateShapesLeaveNoZeroAreaTriangles) {
    // A triangle without area has no face normal, and Problems reports it. The flat box's two
    // remaining faces also keep the mesh from being empty, which would count as a problem too.
    MeshBuilder b;
    b.Cylinder(0, 0, 0, 1, 8, kWhite);    // a line
    b.Box({0, 0, 0}, {1, 0, 1}, kWhite);  // flat: keeps the two faces that still have area
    b.Ring(1, 1, 0, 1, 8, kWhite);        // zero thickness
    b.Block({Vector3{}, {}, {}, {}, {}, {}, {}, {}}, kWhite);  // a point
    auto mesh = b.Build("degenerate");
    ExpectWellFormed(*mesh);
}

TEST(MeshBuilder, BadFramesAndIndicesAreReportedAndLeaveAUsableMesh) {
    engine::LogCapture capture;
    MeshBuilder b;
    // The negative X scale is replaced by its absolute value, so the box ends up 0.5 * 2 * 1 = 1
    // in volume, the figure checked at the end. Kept negative, it would mirror the box and turn
    // its winding inside out.
    b.PushFrame({0, 0, 0}, {}, {-0.5f, 2, 1});
    b.Box({0, 0, 0}, {1, 1, 1}, kWhite);
    b.PopFrame();
    b.PopFrame();  // one too many: stays at the mesh's own frame
    // One lone vertex, so that v + 1 lies past the end and -1 below the start.
    const int v = b.AddVertex({0, 0, 0}, {0, 1, 0}, {0.5f, 2.0f}, kWhite);
    b.AddTriangle(v, v + 1, -1);
    auto mesh = b.Build("bad input");
    EXPECT_TRUE(capture.Contains(
        "MeshBuilder: frame scale (-0.500000, 2.000000, 1.000000) is not positive; using (0.500000",
        engine::LogLevel::Error));
    EXPECT_TRUE(capture.Contains("indexes past the", engine::LogLevel::Error));
    // The box came out mirrored back: unit normals, outward, its volume; the bad triangle is gone.
    EXPECT_EQ(mesh->GetTriangles(0).size(), 36u);
    // Stops one short to leave out the last normal, which belongs to the vertex added by hand.
    for (std::size_t i = 0; i + 1 < mesh->Normals().size(); ++i) {
        EXPECT_NEAR(mesh->Normals()[i].Magnitude(), 1.0f, 1e-4f);
    }
    EXPECT_NEAR(art_test::SignedVolume(*mesh, 0), 1.0, 1e-5);
    // UVs are kept in range.
    EXPECT_EQ(mesh->UvChannel(0)[static_cast<std::size_t>(v)].y, 1.0f);
}

TEST(MeshBuilderSurface, WrappedSeamHasMatchingPositionsAndNormals) {
    MeshBuilder b;
    const int segments = 10;
    b.Parametric(
        [](float u, float v) {
            // The 3 in the sine gives three whole waves per turn, so the radius at u = 1 meets the
            // one at u = 0. A fraction there would tear the seam open.
            const float a = 2.0f * static_cast<float>(kPi) * u;
            const float r = 1.0f + 0.3f * std::sin(3.0f * a + 4.0f * v);
            return Vector3{r * std::cos(a), v * 2.0f, r * std::sin(a)};
        },
        [](Vector3 p) {
            return Vector3{p.x, 0, p.z};
        },
        segments, 4, true, [](float, float) { return kWhite; });
    auto mesh = b.Build("surface");
    ExpectWellFormed(*mesh);
    // A wrapped row has one vertex more than segments, because the seam is stored twice: same
    // place and normal, but U = 0 on one and U = 1 on the other. With 10 segments, row 2 runs from
    // vertex 22 to 32.
    const int row = segments + 1;
    for (int j = 0; j <= 4; ++j) {
        const auto first = static_cast<std::size_t>(j * row);
        const auto last = first + static_cast<std::size_t>(segments);
        EXPECT_TRUE(Vector3::Near(mesh->Vertices()[first], mesh->Vertices()[last], 1e-5f)) << j;
        EXPECT_TRUE(Vector3::Near(mesh->Normals()[first], mesh->Normals()[last], 1e-4f)) << j;
        EXPECT_EQ(mesh->UvChannel(0)[first].x, 0.0f);
        EXPECT_EQ(mesh->UvChannel(0)[last].x, 1.0f);
    }
}

TEST(MeshBuilder, SubmeshesCollectTheirOwnTrianglesAndShadeScalesColours) {
    MeshBuilder b;
    b.Box({0, 0, 0}, {1, 1, 1}, kWhite);
    // Skips submesh 1, which must still exist in the mesh, but empty.
    b.SetSubmesh(2);
    // Taken before the second box, so that Shade and the checks below can tell its vertices from
    // the first box's.
    const int first = b.VertexCount();
    b.Box({3, 0, 0}, {1, 1, 1}, Color(0.5f, 0.8f, 1.0f));
    b.Shade(first, [](Vector3 p, Vector3) { return p.y > 0 ? 0.5f : 1.0f; });
    auto mesh = b.Build("parts");
    ASSERT_EQ(mesh->SubMeshCount(), 3);
    EXPECT_EQ(mesh->GetTriangles(0).size(), 36u);
    EXPECT_TRUE(mesh->GetTriangles(1).empty());
    EXPECT_EQ(mesh->GetTriangles(2).size(), 36u);
    // Triangle indices count from the start of the mesh, not of the submesh, so the second box's
    // begin at `first`.
    for (int i : mesh->GetTriangles(2)) {
        EXPECT_GE(i, first);
    }
    for (std::size_t i = 0; i < mesh->Colors().size(); ++i) {
        const Color c = mesh->Colors()[i];
        if (static_cast<int>(i) < first) {
            EXPECT_EQ(c, kWhite);
        } else {
            // Repeats the shading rule given to Shade: red becomes 0.25 on the upper corners and
            // stays 0.5 on the lower ones.
            const float s = mesh->Vertices()[i].y > 0 ? 0.5f : 1.0f;
            EXPECT_NEAR(c.r, 0.5f * s, 1e-6f);
            EXPECT_NEAR(c.b, 1.0f * s, 1e-6f);
        }
    }
    EXPECT_TRUE(Vector3::Near(mesh->GetBounds().Min(), {-0.5f, -0.5f, -0.5f}));
    EXPECT_TRUE(Vector3::Near(mesh->GetBounds().Max(), {3.5f, 0.5f, 0.5f}));
}

}  // namespace
