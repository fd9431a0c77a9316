#pragma once
// A small modelling kit: solids (boxes, convex blocks, lathed profiles, rings, parametric surfaces) added
// in a movable local frame, collected into one engine::Mesh with normals, UVs, vertex colours and
// submeshes.

#include <engine/math.h>
#include <engine/render/mesh.h>

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace drill::art {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

// The rotation that turns direction `from` onto direction `to` (both non-zero).
Quaternion FromToRotation(Vector3 from, Vector3 to);

// Collects the geometry of one mesh. A value type that owns its vertex lists; Build() copies them into a
// new mesh, so one builder can build several meshes as it grows. Every triangle is wound so that its face
// normal agrees with the normals of its corners: shapes only have to get the normals right. Triangles
// whose corners coincide are dropped, so a degenerate shape never leaves zero-area faces behind.
class MeshBuilder {
  public:
    // Position, rotation and scale of the frame shapes are added in. Scales must be positive.
    struct Frame {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale{1, 1, 1};
    };

    // Later triangles go to this submesh (created on Build even when left empty in between).
    void SetSubmesh(int submesh);
    int Submesh() const { return submesh_; }

    // Nested frames: Push composes `frame` inside the current one, Pop returns to the previous one.
    void PushFrame(const Frame& frame);
    void PushFrame(Vector3 position, Quaternion rotation = {}, Vector3 scale = {1, 1, 1}) {
        PushFrame(Frame{position, rotation, scale});
    }
    void PopFrame();

    // Raw access, in the current frame. Returns the vertex index.
    int AddVertex(Vector3 position, Vector3 normal, Vector2 uv, Color color);
    void AddTriangle(int a, int b, int c);
    // Corners in order around the quad.
    void AddQuad(int a, int b, int c, int d);

    // Axis-aligned (in the frame) box with flat faces, each face UV-mapped 0..1.
    void Box(Vector3 center, Vector3 size, Color color);
    // Convex block from its corners: bottom four then the top four, both in the same order around.
    // Faces are flat; a top face squeezed to a line or point is fine (wedges, pyramids).
    void Block(const std::array<Vector3, 8>& corners, Color color);

    // Solid of revolution about the frame's Y axis. `profile` holds (radius, y) points from the bottom
    // to the top, going round the outside (start and end at radius 0 for a closed solid). With `smooth`
    // the normals blend across profile corners (spheres, domes); otherwise each profile segment is its
    // own flat band (cylinders, collars). U runs once around (seam duplicated), V along the profile.
    void Lathe(std::span<const Vector2> profile, int segments, Color color, bool smooth = false);
    // Capped cylinder or frustum about Y from y0 to y1.
    void Cylinder(float radius0, float radius1, float y0, float y1, int segments, Color color);
    // Closed thick ring (a tube wall) about Y: outer and inner walls plus both end faces. The inner wall
    // faces the axis. U runs once around on every wall, V along Y (0 at y0).
    void Ring(float innerRadius, float outerRadius, float y0, float y1, int segments, Color color);
    // A sphere as a smooth lathe.
    void Sphere(Vector3 center, float radius, int segments, Color color);

    // A grid over (u, v) in [0, 1]²: `point` gives the position, `outward` a direction the normal must
    // not oppose (normals come from the surface's own derivatives). With `wrapU` the grid closes around U
    // (u = 1 is u = 0) and normals are continuous across the seam.
    void Parametric(const std::function<Vector3(float u, float v)>& point,
                    const std::function<Vector3(Vector3 p)>& outward, int segmentsU, int segmentsV,
                    bool wrapU, const std::function<Color(float u, float v)>& color);

    // Multiplies the colours of the vertices added since `firstVertex` by `shade(position, normal)`,
    // positions and normals in mesh space. For baked occlusion and gradients.
    void Shade(int firstVertex, const std::function<float(Vector3 position, Vector3 normal)>& shade);

    int VertexCount() const { return static_cast<int>(positions_.size()); }
    // A new mesh holding everything added so far.
    std::shared_ptr<engine::Mesh> Build(std::string name) const;

  private:
    Vector3 ToMesh(Vector3 p) const;
    Vector3 NormalToMesh(Vector3 n) const;

    std::vector<Vector3> positions_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uvs_;
    std::vector<Color> colors_;
    std::vector<std::vector<int>> submeshes_{1};
    int submesh_ = 0;
    std::vector<Frame> frames_;  // composed, outermost first; the back one is current
};

}  // namespace drill::art
