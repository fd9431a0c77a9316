#pragma once
// Convex hulls of point sets and of meshes placed in the world.
//
// Built by quickhull (expected O(n log n)): exact duplicates are merged, a point closer than kTolerance
// to a face's plane counts as on it, and coplanar points give one triangulation of their face, never
// overlapping triangles. Normals are unit length and point out of the hull.

#include <fw/geometry/simple_mesh.h>

#include <engine/math.h>
#include <engine/render/renderer.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace fw::geometry {

struct Hull {
    std::vector<engine::Vector3> points;      // the input without duplicates
    std::vector<std::array<int, 3>> faces;    // into `points`, wound so Cross(b - a, c - a) points out
    std::vector<engine::Vector3> normals;     // one per face
    bool ok = true;
    std::string error;                        // why there is no hull: fewer than 4 points, or all coplanar
};

class Convexer {
  public:
    static constexpr float kTolerance = 0.001f;

    static Hull Compute(const std::vector<engine::Vector3>& points);
    // The hull as a flat-shaded mesh (three vertices per triangle, each with its face's normal). Empty,
    // with an error logged, when there is no hull.
    static std::shared_ptr<engine::Mesh> Execute(const std::vector<engine::Vector3>& points);
    // Every vertex of each filter's mesh in world space, in filter order.
    static std::shared_ptr<engine::Mesh> Execute(const std::vector<const engine::MeshFilter*>& filters);
};

}  // namespace fw::geometry
