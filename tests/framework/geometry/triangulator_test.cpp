/*
 * Checks the polygon cutter on outlines in the XY plane. Success is mostly judged by geometry:
 * ExpectCovers wants clockwise triangles whose areas add up to the figure that OutlineArea
 * computes separately. Outlines have to be clockwise; a reversed or self-crossing one must come
 * back incomplete and with a reason. ExecuteChecked returns that verdict with the triangles, while
 * Execute returns just the indices and logs the failure.
 */
#include <fw/geometry/tools.h>

#include <engine/log.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fw::geometry {
namespace {

using engine::Vector3;

// The shoelace formula: the cross products of neighbouring points add up to twice the signed area,
// and the modulo closes the loop from the last point to the first. kSquare sums to -2, so its area
// is 1; fabs makes the direction of the walk irrelevant.
double OutlineArea(const std::vector<Vector3>& p) {
    double twice = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vector3 a = p[i];
        const Vector3 b = p[(i + 1) % p.size()];
        twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return std::fabs(twice) / 2;
}

// Every triangle clockwise, none degenerate, and together they cover the outline's area.
void ExpectCovers(const std::vector<Vector3>& polygon, const std::vector<int>& tris) {
    // Fatal because the loop reads three indices at a time and would run past the end on a
    // leftover one.
    ASSERT_EQ(tris.size() % 3, 0u);
    double covered = 0;
    for (std::size_t t = 0; t < tris.size(); t += 3) {
        const Vector3 a = polygon[tris[t]], b = polygon[tris[t + 1]], c = polygon[tris[t + 2]];
        EXPECT_EQ(Triangulator::Orientation(a, b, c), 1) << "triangle " << t / 3 << " is not clockwise";
        covered += std::fabs((static_cast<double>(b.x) - a.x) * (c.y - a.y) - (static_cast<double>(c.x) - a.x) * (b.y - a.y)) / 2;
    }
    // An overlap adds area and a gap removes it, so equal sums mean an exact cover unless the two
    // happen to cancel out.
    EXPECT_NEAR(covered, OutlineArea(polygon), 1e-5);
}

// The parameter is a copy, so the shared constants stay as they are. Reversing keeps the shape and
// turns a clockwise outline counter-clockwise.
std::vector<Vector3> Reversed(std::vector<Vector3> p) {
    return {p.rbegin(), p.rend()};
}

// Clockwise in the XY plane means turning right while walking: with y up, (0,0) -> (0,1) -> (1,1) -> (1,0).
const std::vector<Vector3> kSquare{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
const std::vector<Vector3> kTriangle{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
// An L: concave at (1, 1).
const std::vector<Vector3> kEll{{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}};
// Collinear points along the square's edges.
const std::vector<Vector3> kCollinear{{0, 0, 0}, {0, 0.5f, 0}, {0, 1, 0}, {0.5f, 1, 0}, {1, 1, 0}, {1, 0, 0}};

TEST(TriangulatorTest, ClockwisePolygonsAreCoveredExactly) {
    // A simple polygon of n points cuts into n - 2 triangles: 3 give 1, 4 give 2 and the L's 6
    // give 4. The collinear outline also has 6 points, but three points in a line make a triangle
    // without area, so its count is left open.
    const struct {
        const char* name;
        std::vector<Vector3> polygon;
        std::size_t triangles;  // 0: any number, as long as none is degenerate
    } cases[] = {
        {"triangle", kTriangle, 1}, {"square", kSquare, 2}, {"concave L", kEll, 4}, {"collinear edges", kCollinear, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Triangulator::Result result = Triangulator::ExecuteChecked(c.polygon);
        EXPECT_TRUE(result.complete) << result.error;
        if (c.triangles != 0) {
            EXPECT_EQ(result.triangles.size() / 3, c.triangles);
        }
        ExpectCovers(c.polygon, result.triangles);
    }
    EXPECT_EQ(Triangulator::Execute(kTriangle), (std::vector<int>{0, 1, 2})) << "a clockwise triangle is itself";
}

TEST(TriangulatorTest, ALargeStarIsCoveredExactly) {
    std::vector<Vector3> star;
    const int points = 200;
    for (int i = 0; i < points; ++i) {
        // Clockwise: the angle decreases.
        const float angle = -static_cast<float>(i) / points * 6.2831853f;
        // Alternating radii make every second corner concave, so 100 of the 200 points cannot be
        // cut off as ears at the start.
        const float radius = i % 2 == 0 ? 10.0f : 4.0f;
        star.push_back({radius * std::cos(angle), radius * std::sin(angle), 0});
    }
    const Triangulator::Result result = Triangulator::ExecuteChecked(star);
    EXPECT_TRUE(result.complete) << result.error;
    EXPECT_EQ(result.triangles.size() / 3, static_cast<std::size_t>(points - 2));
    ExpectCovers(star, result.triangles);
}

TEST(TriangulatorTest, PolygonsItCannotCutAreReportedNotPassedOffAsDone) {
    // In the bow tie the edge from (0, 1) to (1, 0) crosses the closing edge from (1, 1) to (0, 0)
    // at (0.5, 0.5), so no winding direction fits the whole outline.
    const struct {
        const char* name;
        std::vector<Vector3> polygon;
        const char* reason;
    } cases[] = {
        {"counter-clockwise square", Reversed(kSquare), "counter-clockwise or self-intersecting"},
        {"counter-clockwise L", Reversed(kEll), "counter-clockwise or self-intersecting"},
        {"bow tie", {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, "self-intersecting"},
        {"two points", {{0, 0, 0}, {1, 0, 0}}, "at least 3 points"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Triangulator::Result result = Triangulator::ExecuteChecked(c.polygon);
        EXPECT_FALSE(result.complete);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
    engine::LogCapture log;
    // The returned indices are ignored here: they carry no verdict, and the log is where Execute
    // reports that it got stuck.
    Triangulator::Execute(Reversed(kSquare));
    EXPECT_TRUE(log.Contains("Triangulator: no ear could be cut", engine::LogLevel::Error));
}

}  // namespace
}  // namespace fw::geometry
