#pragma once
// Small modelling helpers shared by the mesh makers (internal).

#include <drill/art/mesh_builder.h>
#include <drill/art/meshes.h>

#include <cmath>
#include <string>
#include <vector>

namespace drill::art::shapes {

inline constexpr Color kWhite{1, 1, 1, 1};

constexpr Color Grey(float v) {
    const float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return {c, c, c, 1};
}

inline Quaternion AxisY(Vector3 axis) {
    return FromToRotation(Vector3::Up(), axis);
}

// A post from `bottom` to `top` with a square section of side `thickness` (horizontal faces).
inline void Strut(MeshBuilder& b, Vector3 bottom, Vector3 top, float thickness, Color color) {
    const float h = thickness * 0.5f;
    b.Block({Vector3{bottom.x - h, bottom.y, bottom.z - h},
             {bottom.x + h, bottom.y, bottom.z - h},
             {bottom.x + h, bottom.y, bottom.z + h},
             {bottom.x - h, bottom.y, bottom.z + h},
             {top.x - h, top.y, top.z - h},
             {top.x + h, top.y, top.z - h},
             {top.x + h, top.y, top.z + h},
             {top.x - h, top.y, top.z + h}},
            color);
}

// A block whose bottom and top are axis-aligned rectangles at two heights (tapered cabins, hoods).
inline void Taper(MeshBuilder& b, float y0, Vector2 xs0, Vector2 zs0, float y1, Vector2 xs1, Vector2 zs1,
                  Color color) {
    b.Block({Vector3{xs0.x, y0, zs0.x},
             {xs0.y, y0, zs0.x},
             {xs0.y, y0, zs0.y},
             {xs0.x, y0, zs0.y},
             {xs1.x, y1, zs1.x},
             {xs1.y, y1, zs1.x},
             {xs1.y, y1, zs1.y},
             {xs1.x, y1, zs1.y}},
            color);
}

// A capped cylinder about the X axis from x0 to x1 through (y, z).
inline void CylinderX(MeshBuilder& b, float x0, float x1, float y, float z, float radius, int segments,
                      Color color) {
    b.PushFrame({x0, y, z}, AxisY(Vector3::Right()));
    b.Cylinder(radius, radius, 0.0f, x1 - x0, segments, color);
    b.PopFrame();
}

// A capped cylinder about the Z axis from z0 to z1 through (x, y).
inline void CylinderZ(MeshBuilder& b, float z0, float z1, float x, float y, float radius, int segments,
                      Color color) {
    b.PushFrame({x, y, z0}, AxisY(Vector3::Forward()));
    b.Cylinder(radius, radius, 0.0f, z1 - z0, segments, color);
    b.PopFrame();
}

// Gear in the frame's XZ plane about Y: body disc, hub and radial teeth, each in its own submesh.
inline void Gear(MeshBuilder& b, float radius, float thickness, int teeth, float toothLength, int bodySubmesh,
                 int hubSubmesh, int teethSubmesh) {
    const float half = thickness * 0.5f;
    b.SetSubmesh(bodySubmesh);
    b.Cylinder(radius, radius, -half, half, 28, kWhite);
    b.SetSubmesh(hubSubmesh);
    b.Cylinder(radius * 0.32f, radius * 0.32f, -half * 1.6f, half * 1.6f, 16, Grey(0.9f));
    b.SetSubmesh(teethSubmesh);
    for (int k = 0; k < teeth; ++k) {
        const float phi = 2.0f * engine::mathf::kPi * static_cast<float>(k) / static_cast<float>(teeth);
        const Vector3 d{std::cos(phi), 0, std::sin(phi)};
        const Vector3 t{-std::sin(phi), 0, std::cos(phi)};
        const Vector3 up{0, 1, 0};
        const float r0 = radius * 0.92f;
        const float r1 = radius + toothLength;
        const float w0 = radius * 0.16f;
        const float w1 = radius * 0.08f;
        const float h0 = half * 0.9f;
        const float h1 = half * 0.7f;
        b.Block({d * r0 - t * w0 - up * h0, d * r0 + t * w0 - up * h0, d * r0 + t * w0 + up * h0,
                 d * r0 - t * w0 + up * h0, d * r1 - t * w1 - up * h1, d * r1 + t * w1 - up * h1,
                 d * r1 + t * w1 + up * h1, d * r1 - t * w1 + up * h1},
                kWhite);
    }
}

// A wheel about X centred at `center`: tyre plus a hubcap on both sides.
inline void Wheel(MeshBuilder& b, Vector3 center, float radius, float width, int tyreSubmesh,
                  int hubSubmesh) {
    b.SetSubmesh(tyreSubmesh);
    CylinderX(b, center.x - width * 0.5f, center.x + width * 0.5f, center.y, center.z, radius, 20, kWhite);
    b.SetSubmesh(hubSubmesh);
    CylinderX(b, center.x - width * 0.5f - 0.02f, center.x + width * 0.5f + 0.02f, center.y, center.z,
              radius * 0.5f, 12, kWhite);
}

// Builds the mesh with one submesh per surface.
inline ArtMesh Finish(MeshBuilder& b, std::string name, std::vector<Surface> surfaces) {
    b.SetSubmesh(static_cast<int>(surfaces.size()) - 1);
    return {b.Build(std::move(name)), std::move(surfaces)};
}

}  // namespace drill::art::shapes
