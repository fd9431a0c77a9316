/*
 * Checks the hull builder through both of its entry points: Compute, whose Hull is examined face
 * by face, and Execute, whose mesh is examined corner by corner. ExpectClosedHullAround proves a
 * hull by geometry alone, so no expected faces are stored; just the two cube cases also pin a face
 * count. Points without a volume must come back from Compute with ok false and a reason, and from
 * Execute as a mesh without vertices plus an error in the log. The random inputs use a fixed seed,
 * so a failing run can be repeated.
 */
#include <fw/geometry/convexer.h>

#include <engine/log.h>
#include <engine/services/random.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace fw::geometry {
namespace {

using engine::Vector3;

// An independent check: every input point on or inside every face's plane, every face's normal pointing
// away from the centroid, and a closed surface (each directed edge matched by its reverse exactly once).
void ExpectClosedHullAround(const Hull& hull, const std::vector<Vector3>& input) {
    // A fatal failure leaves this helper but not its caller, so the remaining cases still run. It
    // also stops a failed hull from reaching the division by points.size() below.
    ASSERT_TRUE(hull.ok) << hull.error;
    ASSERT_FALSE(hull.faces.empty());
    // The mean of the corners of a solid hull lies strictly inside it. From there each face's
    // plane is in front, so an outward normal gives a dot product above zero.
    Vector3 centroid{};
    for (const Vector3& p : hull.points) {
        centroid += p;
    }
    centroid = centroid / static_cast<float>(hull.points.size());
    std::map<std::pair<int, int>, int> edges;
    for (std::size_t f = 0; f < hull.faces.size(); ++f) {
        const auto& face = hull.faces[f];
        const Vector3 a = hull.points[face[0]];
        EXPECT_NEAR(hull.normals[f].Magnitude(), 1.0f, 1e-4f);
        EXPECT_GT(Vector3::Dot(hull.normals[f], a - centroid), 0) << "face " << f << " faces inwards";
        for (const Vector3& p : input) {
            // With a unit normal and a point of the plane, the dot product is the signed distance
            // to the face. Twice the builder's tolerance leaves room for the rounding of this
            // check itself.
            EXPECT_LE(Vector3::Dot(hull.normals[f], p - a), Convexer::kTolerance * 2) << "a point is outside face " << f;
        }
        for (int e = 0; e < 3; ++e) {
            // Corners 0, 1, 2 give the edges 0-1, 1-2 and 2-0. Neighbours with the same winding
            // walk their shared edge in opposite directions, so a directed edge counted twice
            // means an overlapping or flipped face.
            ++edges[{face[e], face[(e + 1) % 3]}];
        }
    }
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << "an open edge";
    }
}

std::vector<Vector3> CubeCorners() {
    std::vector<Vector3> corners;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 (binary 101) gives (1, -1,
        // 1).
        corners.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    }
    return corners;
}

TEST(ConvexerTest, HullsOfPointSetsAreClosedOutwardAndHoldEveryPoint) {
    engine::Random random(5);
    std::vector<Vector3> cloud;
    for (int i = 0; i < 2000; ++i) {
        cloud.push_back({random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)});
    }
    std::vector<Vector3> sphere;
    for (int i = 0; i < 500; ++i) {
        const Vector3 d{random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f)};
        sphere.push_back(d.Normalized() * 3.0f);
    }
    std::vector<Vector3> withInnerAndDuplicates = CubeCorners();
    // The first two points lie inside the cube and the last two repeat corners, so the hull must
    // keep the 12 faces of the plain cube.
    withInnerAndDuplicates.push_back({0, 0, 0});
    withInnerAndDuplicates.push_back({0.5f, -0.2f, 0.1f});
    withInnerAndDuplicates.push_back({1, 1, 1});
    withInnerAndDuplicates.push_back({-1, -1, -1});
    // A thin sliver: the tolerance is a distance, so long thin faces do not let points through.
    std::vector<Vector3> sliver{{0, 0, 0}, {100, 0, 0}, {0, 0.01f, 0}, {50, 0.005f, 1}, {50, 0.004f, -1}};
    const struct {
        const char* name;
        std::vector<Vector3> points;
        std::size_t faces;  // 0: not checked
    } cases[] = {
        {"cube corners", CubeCorners(), 12},
        {"cube with an inner point and duplicates", withInnerAndDuplicates, 12},
        {"random cloud", cloud, 0},
        {"points on a sphere", sphere, 0},
        {"thin sliver", sliver, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Hull hull = Convexer::Compute(c.points);
        ExpectClosedHullAround(hull, c.points);
        if (c.faces != 0) {
            EXPECT_EQ(hull.faces.size(), c.faces) << "coplanar corners make two triangles per side, no overlap";
        }
    }
}

TEST(ConvexerTest, TheMeshIsFlatShadedWithOutwardNormals) {
    const std::shared_ptr<engine::Mesh> mesh = Convexer::Execute(CubeCorners());
    // 6 sides of 2 triangles with 3 corners each make 36. Corners are not shared between
    // triangles, so each vertex can carry the normal of its own face.
    ASSERT_EQ(mesh->VertexCount(), 36);
    const std::vector<int> tris = mesh->GetTriangles(0);
    ASSERT_EQ(tris.size(), 36u);
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        const Vector3 a = mesh->Vertices()[tris[t]], b = mesh->Vertices()[tris[t + 1]], c = mesh->Vertices()[tris[t + 2]];
        const Vector3 n = mesh->Normals()[tris[t]];
        EXPECT_GT(Vector3::Dot(Vector3::Cross(b - a, c - a), n), 0) << "front faces wind towards the normal";
        // The cube is centred on the origin, so the position of a corner also serves as a
        // direction pointing outwards.
        EXPECT_GT(Vector3::Dot(n, a), 0) << "the normal points out of the cube";
    }
}

TEST(ConvexerTest, PointSetsWithoutAVolumeAreReported) {
    // The second set has four entries but three different points, so it is distinct points that
    // count. The square lies in the plane y = 0, with its fifth point in the middle.
    const struct {
        const char* name;
        std::vector<Vector3> points;
        const char* reason;
    } cases[] = {
        {"three points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, "at least 4"},
        {"duplicates of three", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}}, "at least 4"},
        {"a flat square", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.5f}}, "coplanar"},
        {"a line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, "collinear"},
        {"not a number", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, std::nanf("")}}, "not finite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Hull hull = Convexer::Compute(c.points);
        EXPECT_FALSE(hull.ok);
        EXPECT_NE(hull.error.find(c.reason), std::string::npos) << hull.error;
    }
    engine::LogCapture log;
    // Entry 2 is the flat square, and its five points give the 5 in the logged text: reordering
    // the table or adding a point there breaks both checks.
    EXPECT_EQ(Convexer::Execute(cases[2].points)->VertexCount(), 0);
    EXPECT_TRUE(log.Contains("Convexer: no hull of 5 points: the points are coplanar", engine::LogLevel::Error));
}

}  // namespace
}  // namespace fw::geometry
