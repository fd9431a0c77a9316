#pragma once
// Small geometry tools: ear-clipping triangulation of a simple polygon, planar UV projection, even
// points on a sphere, a depth test between a cutter and a mesh, and SetActive for a component's object.

#include <engine/core/component.h>
#include <engine/core/transform.h>
#include <engine/math.h>
#include <engine/render/mesh.h>

#include <string>
#include <vector>

namespace fw::geometry {

// Triangulates a simple polygon given clockwise in the XY plane (z is ignored) by cutting ears.
class Triangulator {
  public:
    struct Result {
        std::vector<int> triangles;  // index triples into the input, clockwise
        // False when some of the polygon could not be cut (counter-clockwise or self-intersecting input,
        // fewer than three points): `triangles` then holds what was found, which covers only part of it.
        bool complete = true;
        std::string error;
    };

    // The triangles; an incomplete result is logged as an error naming the reason.
    static std::vector<int> Execute(const std::vector<engine::Vector3>& vertices);
    // The same with the outcome spelt out, for callers that handle a bad polygon themselves.
    static Result ExecuteChecked(const std::vector<engine::Vector3>& vertices);

    // 1 for a clockwise turn, -1 for counter-clockwise, 0 when collinear.
    static int Orientation(engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2);
    static bool ClockWise(engine::Vector3 p0, engine::Vector3 p1, engine::Vector3 p2) {
        return Orientation(p0, p1, p2) == 1;
    }
    // Whether another vertex lies strictly inside the clockwise triangle (points on an edge do not count).
    static bool ContainsVertex(const std::vector<engine::Vector3>& vertices, int i0, int i1, int i2);
};

// Rewrites UV channel 0 of `mesh` with each vertex's world (x, z), taken by `transform`, relative to
// `rect`. False, with an error logged and the mesh unchanged, when the mesh has no channel-0 UV for every
// vertex or the rect has no area.
bool MapUVsToRect(const engine::Transform& transform, engine::Mesh& mesh, const engine::Rect& rect);

struct UVRectMapper {
    static bool Map(const engine::Transform& transform, engine::Mesh& mesh, const engine::Rect& rect) {
        return MapUVsToRect(transform, mesh, rect);
    }
};

struct EvenSphereDistribution {
    // The index-th of `count` points spread evenly over a sphere; index 0 is the +Z pole. Zero when
    // count < 2.
    static engine::Vector3 Calculate(int count, int index, float radius);
};

struct DepthIntersection {
    // Whether the mesh, placed by `modelTransform`, reaches `requiredDepth` through both sides of the
    // cutter's local YZ plane, counting only vertices within `maxDistance` of the cutter's origin.
    static bool Intersect(const engine::Transform& intersectionTransform, const engine::Transform& modelTransform,
                          const engine::Mesh& mesh, float requiredDepth, float maxDistance);
};

struct SceneObjectExtensions {
    static void SetActive(engine::Component& component, bool value);
};

}  // namespace fw::geometry
