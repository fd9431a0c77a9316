#pragma once
// Mesh generators: a segmented, optionally jittered plane and a ring of quads for a gas-flame effect,
// each as a plain function over its settings and as the scene component that assigns the result to its
// object's mesh filter.

#include <fw/geometry/simple_mesh.h>

#include <engine/core/component.h>
#include <engine/math.h>
#include <engine/render/renderer.h>
#include <engine/services/random.h>

#include <memory>

namespace fw::geometry {

struct PlaneSettings {
    engine::Vector2 size{1, 1};         // metres along X and Z
    engine::Vector2 segmentSize{1, 1};  // metres per cell
    bool randomizeVertices = false;
    bool flatEdge = false;
    float value = 0.0f;  // jitter, in segments
    bool usePerlinNoise = false;
    float perlinNoiseScale = 1.0f;
    float perlinNoiseOffset = 0.0f;
};

// The plane, named "Plane <x>x<z>" with one decimal. A zero size or segment size becomes (1, 1) when both
// components are zero; a non-positive or non-finite component left after that is refused with an error
// naming it, and the result is empty, since the grid size would divide by it.
std::shared_ptr<engine::Mesh> GeneratePlane(const PlaneSettings& settings, engine::Random& random);

class PlaneGenerator : public engine::Component {
  public:
    PlaneSettings settings;
    // The seed of the jitter when Perlin noise is off, so the same settings give the same plane.
    std::uint32_t seed = 0;
    // Builds the plane and makes it the shared mesh of the object's mesh filter (added when missing).
    void Generate();
};

struct FlameRingSettings {
    int segments = 5;
    float radius = 1.0f;
    engine::Vector2 size{1, 1};
};

// Quads sitting at the origin, each with its centre on the ring in UV channel 1 for the vertex program to
// move it there. The normals face forward (0, 0, 1): transforming them by the placement's zero depth scale
// would make them zero vectors, which lit shaders turn into black or NaN.
std::shared_ptr<engine::Mesh> GenerateFlameRing(const FlameRingSettings& settings);

class GasFireGenerator : public engine::Component {
  public:
    FlameRingSettings settings;
    engine::MeshFilter* meshFilter = nullptr;  // null: the object's own (added when missing)
    void UpdateMesh();
};

}  // namespace fw::geometry
