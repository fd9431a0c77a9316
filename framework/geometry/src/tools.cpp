/*
 * Cuts polygons into triangles, projects UVs onto a rectangle, spreads points over a sphere and
 * tests whether a mesh reaches both sides of a cutter. For polygons, Execute logs what
 * ExecuteChecked reports, and ExecuteChecked runs Walk and then compares areas. Walk cuts ears in
 * rounds: each round builds its own ReflexGrid and passes the leftover corners on, with a table
 * that maps them back to the caller's indices. Outlines must run clockwise in x and y; z is
 * ignored.
 */
#include <fw/geometry/tools.h>

#include <engine/core/game_object.h>
#include <engine/log.h>

#include <algorithm>
#include <cmath>

namespace fw::geometry {

// Gives 1 for a clockwise turn, -1 for counter-clockwise and 0 for a straight line. (0,0), (0,1),
// (1,1) goes up and then right: a = (1,0), b = (0,1), z = 1, so clockwise.
int Triangulator::Orientation(engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2) {
    const engine::Vector3 a = p2 - p1;
    const engine::Vector3 b = p1 - p0;
    const float z = a.x * b.y - a.y * b.x;
    return z > 0 ? 1 : (z < 0 ? -1 : 0);
}

bool Triangulator::ContainsVertex(const std::vector<engine::Vector3>& v, int i0, int i1, int i2) {
    for (int i = 0; i < static_cast<int>(v.size()); ++i) {
        if (i == i0 || i == i1 || i == i2) {
            continue;
        }
        const engine::Vector3 p = v[static_cast<std::size_t>(i)];
        // Inside a clockwise triangle means to the right of all three edges; a point exactly on an
        // edge gives 0 and does not count.
        if (Orientation(v[i0], v[i1], p) == 1 && Orientation(v[i1], v[i2], p) == 1 &&
            Orientation(v[i2], v[i0], p) == 1) {
            return true;
        }
    }
    return false;
}

namespace {

// The vertices an ear can hold: those where the outline does not turn clockwise (a triangle of a simple
// polygon that holds any vertex holds one of these), bucketed in a grid so a test looks only near the
// triangle instead of at every vertex.
class ReflexGrid {
  public:
    // Keeps a pointer to the points, so they must outlive the grid and stay unchanged.
    explicit ReflexGrid(const std::vector<engine::Vector3>& points) : points_(&points) {
        const std::size_t n = points.size();
        std::vector<int> reflex;
        for (std::size_t i = 0; i < n; ++i) {
            const engine::Vector3& prev = points[(i + n - 1) % n];
            const engine::Vector3& next = points[(i + 1) % n];
            // Straight corners (0) are kept along with counter-clockwise ones.
            if (Triangulator::Orientation(prev, points[i], next) != 1) {
                reflex.push_back(static_cast<int>(i));
            }
        }
        // A convex outline leaves cells_ empty, which lets AnyInside answer false at once.
        if (reflex.empty()) {
            return;
        }
        // Bounds start from a real vertex; starting from the zero defaults would stretch the grid
        // to the origin.
        minX_ = maxX_ = points[static_cast<std::size_t>(reflex[0])].x;
        minY_ = maxY_ = points[static_cast<std::size_t>(reflex[0])].y;
        for (int i : reflex) {
            const engine::Vector3& p = points[static_cast<std::size_t>(i)];
            minX_ = std::min(minX_, p.x);
            maxX_ = std::max(maxX_, p.x);
            minY_ = std::min(minY_, p.y);
            maxY_ = std::max(maxY_, p.y);
        }
        // Aims at about one vertex per cell on average: 100 reflex vertices give a 10 x 10 grid.
        side_ = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(reflex.size()))));
        cells_.resize(static_cast<std::size_t>(side_ * side_));
        for (int i : reflex) {
            const engine::Vector3& p = points[static_cast<std::size_t>(i)];
            cells_[static_cast<std::size_t>(CellY(p.y) * side_ + CellX(p.x))].push_back(i);
        }
    }

    // Same strict test as Triangulator::ContainsVertex, limited to the cells under the triangle's
    // bounding box. Cell never decreases as its value grows, so a stored vertex inside that box is
    // always in a scanned cell.
    bool AnyInside(int i0, int i1, int i2) const {
        if (cells_.empty()) {
            return false;
        }
        const std::vector<engine::Vector3>& v = *points_;
        const engine::Vector3 a = v[static_cast<std::size_t>(i0)];
        const engine::Vector3 b = v[static_cast<std::size_t>(i1)];
        const engine::Vector3 c = v[static_cast<std::size_t>(i2)];
        const float loX = std::min({a.x, b.x, c.x});
        const float hiX = std::max({a.x, b.x, c.x});
        const float loY = std::min({a.y, b.y, c.y});
        const float hiY = std::max({a.y, b.y, c.y});
        if (hiX < minX_ || loX > maxX_ || hiY < minY_ || loY > maxY_) {
            return false;
        }
        for (int cy = CellY(loY); cy <= CellY(hiY); ++cy) {
            for (int cx = CellX(loX); cx <= CellX(hiX); ++cx) {
                for (int i : cells_[static_cast<std::size_t>(cy * side_ + cx)]) {
                    if (i == i0 || i == i1 || i == i2) {
                        continue;
                    }
                    const engine::Vector3 p = v[static_cast<std::size_t>(i)];
                    if (Triangulator::Orientation(a, b, p) == 1 && Triangulator::Orientation(b, c, p) == 1 &&
                        Triangulator::Orientation(c, a, p) == 1) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

  private:
    int Cell(float value, float lo, float hi) const {
        // When the vertices share one coordinate there is no extent to divide by, so they go into
        // cell 0.
        if (!(hi > lo)) {
            return 0;
        }
        const float t = (value - lo) / (hi - lo) * static_cast<float>(side_);
        // The upper bound lands one past the end and is pulled back: with lo 0, hi 10 and side_ 5,
        // value 4 gives cell 2 and value 10 gives 5, clamped to 4.
        return std::clamp(static_cast<int>(t), 0, side_ - 1);
    }
    int CellX(float x) const { return Cell(x, minX_, maxX_); }
    int CellY(float y) const { return Cell(y, minY_, maxY_); }

    const std::vector<engine::Vector3>* points_;
    float minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
    int side_ = 1;
    std::vector<std::vector<int>> cells_;
};

// One walk around the polygon cutting ears; the vertices that stay go round again.
void Walk(const std::vector<engine::Vector3>& points, const std::vector<int>& toInput,
          Triangulator::Result& out) {
    const int count = static_cast<int>(points.size());
    if (count < 3) {
        return;
    }
    // Built once per round and not updated as ears are cut; the next round builds a new one,
    // because cutting changes the turn at the remaining corners.
    const ReflexGrid reflex(points);
    int anchor = 0;
    int middle = 1;
    // Corners that survive this round, in outline order; vertex 0 is the first anchor and always
    // stays.
    std::vector<int> retained{0};
    // out gathers triangles from earlier rounds too, so progress is measured from here.
    const std::size_t before = out.triangles.size();
    while (true) {
        const int next = (middle + 1) % count;
        // middle has come back to vertex 0, so every other vertex has been cut, dropped or
        // retained.
        if (next == 1) {
            if (retained.size() <= 2) {
                return;
            }
            // Past this check at least one vertex is gone, so each further round has fewer points
            // and the recursion ends.
            if (static_cast<int>(retained.size()) == count && out.triangles.size() == before) {
                // Nothing could be cut: going round again would never end.
                out.complete = false;
                out.error = "no ear could be cut among " + std::to_string(count) +
                            " points: the polygon is counter-clockwise or self-intersecting";
                return;
            }
            std::vector<engine::Vector3> rest;
            std::vector<int> restToInput;
            for (int i : retained) {
                rest.push_back(points[static_cast<std::size_t>(i)]);
                // Maps through the current table, so triangles from deeper rounds still index the
                // caller's list.
                restToInput.push_back(toInput[static_cast<std::size_t>(i)]);
            }
            Walk(rest, restToInput, out);
            return;
        }
        const int turn = Triangulator::Orientation(points[anchor], points[middle], points[next]);
        // A middle point on a straight line is dropped without a triangle, as it adds no area.
        if (turn == 0) {
            middle = next;
        } else if (turn == 1 && !reflex.AnyInside(anchor, middle, next)) {
            out.triangles.insert(out.triangles.end(),
                                 {toInput[anchor], toInput[middle], toInput[static_cast<std::size_t>(next)]});
            middle = next;
        } else {
            // The corner turns the wrong way or its ear holds a vertex, so it is kept and becomes
            // the next anchor.
            anchor = middle;
            retained.push_back(middle);
            middle = next;
        }
    }
}

}  // namespace

Triangulator::Result Triangulator::ExecuteChecked(const std::vector<engine::Vector3>& vertices) {
    Result result;
    if (vertices.size() < 3) {
        result.complete = false;
        result.error = "a polygon needs at least 3 points, got " + std::to_string(vertices.size());
        return result;
    }
    std::vector<int> identity(vertices.size());
    for (std::size_t i = 0; i < identity.size(); ++i) {
        identity[i] = static_cast<int>(i);
    }
    Walk(vertices, identity, result);
    if (result.complete) {
        // Ears of a self-intersecting outline can cover the wrong area without any walk getting stuck.
        double outline = 0;
        // Shoelace sum, twice the signed area: a clockwise unit square gives -2, hence the fabs
        // below.
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const engine::Vector3 a = vertices[i];
            const engine::Vector3 b = vertices[(i + 1) % vertices.size()];
            outline += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        double covered = 0;
        for (std::size_t t = 0; t + 2 < result.triangles.size(); t += 3) {
            const engine::Vector3 a = vertices[static_cast<std::size_t>(result.triangles[t])];
            const engine::Vector3 b = vertices[static_cast<std::size_t>(result.triangles[t + 1])];
            const engine::Vector3 c = vertices[static_cast<std::size_t>(result.triangles[t + 2])];
            // Also twice the area, but made positive per triangle, so overlapping triangles add up
            // instead of cancelling out.
            covered += std::fabs((static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                                 (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y));
        }
        outline = std::fabs(outline);
        // The tolerance is relative, with a floor for small shapes: a doubled area of 200 allows
        // 0.02, and anything up to 1 allows 0.0001.
        if (std::fabs(covered - outline) > 1e-4 * std::max(1.0, outline)) {
            result.complete = false;
            result.error = "the triangles cover " + std::to_string(covered / 2) + " of the outline's area " +
                           std::to_string(outline / 2) + ": the polygon is self-intersecting";
        }
    }
    return result;
}

// A failure reaches the caller only through the log, and the list may then be partial or empty;
// use ExecuteChecked to react to it.
std::vector<int> Triangulator::Execute(const std::vector<engine::Vector3>& vertices) {
    Result result = ExecuteChecked(vertices);
    if (!result.complete) {
        engine::log::Error("Triangulator: " + result.error + "; returning the " +
                           std::to_string(result.triangles.size() / 3) + " triangles found");
    }
    // A member of a local is not moved implicitly, so without std::move the list would be copied.
    return std::move(result.triangles);
}

bool MapUVsToRect(const engine::Transform& transform, engine::Mesh& mesh, const engine::Rect& rect) {
    // Zero, NaN and infinite sides are refused because they are divisors below; negative ones pass
    // and mirror the mapping.
    if (!(rect.width != 0 && rect.height != 0 && std::isfinite(rect.width) && std::isfinite(rect.height))) {
        engine::log::Error("UVRectMapper: the rect of mesh \"" + mesh.name + "\" has no area");
        return false;
    }
    std::vector<engine::Vector4> uvs = mesh.UvChannel(0);
    if (uvs.size() != static_cast<std::size_t>(mesh.VertexCount()) || uvs.empty()) {
        engine::log::Error("UVRectMapper: mesh \"" + mesh.name + "\" has no UV channel 0 to rewrite");
        return false;
    }
    // Uses world positions, so the result holds for the transform as it is now; moving the object
    // later does not update the UVs.
    const engine::Matrix4x4 toWorld = transform.LocalToWorldMatrix();
    for (std::size_t i = 0; i < uvs.size(); ++i) {
        const engine::Vector3 w = toWorld.MultiplyPoint(mesh.Vertices()[i]);
        // World x becomes u and world z becomes v: with rect.x = 10 and width 20, w.x = 15 gives
        // 0.25. Points outside the rect fall outside 0 to 1.
        uvs[i] = {(w.x - rect.x) / rect.width, (w.z - rect.y) / rect.height, 0, 0};
    }
    return mesh.SetUVs(0, uvs);
}

engine::Vector3 EvenSphereDistribution::Calculate(int count, int index, float radius) {
    // Avoids dividing by count - 1 = 0; the result is the centre, not a point on the sphere.
    if (count < 2) {
        return engine::Vector3::Zero();
    }
    // Steps evenly in height from pole to pole: for count 5, index 0 gives cos 1, index 2 gives 0
    // (the equator) and index 4 gives -1. An index outside 0 to count - 1 leaves the domain of
    // acos and yields NaN.
    const float theta = std::acos(1.0f - 2.0f * static_cast<float>(index) / static_cast<float>(count - 1));
    // Each index turns about 0.618 of a full circle further, so neighbouring heights do not line
    // up.
    const float phi = static_cast<float>(index) * 6.2831855f * 0.618003f;
    return engine::Vector3{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                           std::cos(theta)} *
           radius;
}

bool DepthIntersection::Intersect(const engine::Transform& cutter, const engine::Transform& model,
                                  const engine::Mesh& mesh, float requiredDepth, float maxDistance) {
    // Both start on the cutter's x = 0 plane, so with a requiredDepth of 0 or more each side needs
    // a vertex of its own to pass.
    float lowest = 0;
    float highest = 0;
    // Applied right to left: model space to world, then world to cutter space.
    const engine::Matrix4x4 toCutter = cutter.WorldToLocalMatrix() * model.LocalToWorldMatrix();
    for (const engine::Vector3& vertex : mesh.Vertices()) {
        const engine::Vector3 p = toCutter.MultiplyPoint(vertex);
        // The distance is measured from the cutter's origin in its local units, so the cutter's
        // scale affects it.
        if (p.Magnitude() > maxDistance) {
            continue;
        }
        lowest = std::min(lowest, p.x);
        highest = std::max(highest, p.x);
        // With a requiredDepth of 0.1, vertices at x = -0.3 and 0.2 count as an intersection; -0.3
        // and 0.05 do not.
        if (lowest < -requiredDepth && highest > requiredDepth) {
            return true;
        }
    }
    return false;
}

// Switches the whole game object, so its other components are affected as well.
void SceneObjectExtensions::SetActive(engine::Component& component, bool value) {
    component.gameObject().SetActive(value);
}

}  // namespace fw::geometry
