#pragma once
// Ready-made meshes centred on the origin, with normals and UV channel 0, front faces outward.

#include <engine/render/mesh.h>

#include <memory>

namespace engine {

namespace MeshPrimitives {

// Cube of edge `size`: 24 vertices (4 per face, so faces keep sharp normals), each face UV-mapped 0..1.
std::shared_ptr<Mesh> Cube(float size = 1.0f);

// Flat grid in the XZ plane facing +Y, `width` along X and `depth` along Z, UV 0..1 across the grid.
std::shared_ptr<Mesh> Plane(float width = 10.0f, float depth = 10.0f, int segmentsX = 10, int segmentsZ = 10);

// Single quad in the XY plane facing -Z (towards a camera looking along +Z).
std::shared_ptr<Mesh> Quad(float width = 1.0f, float height = 1.0f);

// Cylinder along Y from -height/2 to +height/2. The side's U runs once around (0 to 1, with a duplicated
// seam column so a texture wraps and scrolls cleanly along U) and V runs bottom to top; caps are optional.
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24, bool caps = true);

// UV sphere: U around the Y axis (seam duplicated), V from the bottom pole (0) to the top pole (1).
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int longitudeSegments = 24, int latitudeSegments = 16);

}  // namespace MeshPrimitives

}  // namespace engine
