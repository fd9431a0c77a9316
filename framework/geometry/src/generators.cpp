/*
 * Builds meshes in code: a flat grid plane, optionally jittered, and a ring of upright quads. The
 * free functions turn settings into a mesh, and the component methods hand that mesh to a
 * MeshFilter as its shared mesh. The plane fills its vertex arrays directly, while the ring is
 * collected in a SimpleMesh, whose index offsets and channel order dictate the order of the calls.
 */
#include <fw/geometry/generators.h>

#include <engine/core/game_object.h>
#include <engine/log.h>
#include <engine/services/noise.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace fw::geometry {

namespace {

std::string OneDecimal(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
    return text;
}

// NaN and infinity fail too; the grid counts divide by the segment size and cast to int, so such
// values must not get that far.
bool Usable(engine::Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && v.x > 0 && v.y > 0;
}

engine::MeshFilter& FilterOf(engine::GameObject& object) {
    if (auto* filter = object.GetComponent<engine::MeshFilter>()) {
        return *filter;
    }
    return object.AddComponent<engine::MeshFilter>();
}

}  // namespace

std::shared_ptr<engine::Mesh> GeneratePlane(const PlaneSettings& in, engine::Random& random) {
    PlaneSettings s = in;
    // {0, 0} stands for unset and becomes 1 x 1; a single zero, as in {0, 5}, is kept and fails
    // the Usable test.
    if (s.size.x == 0 && s.size.y == 0) {
        s.size = {1, 1};
    }
    if (s.segmentSize.x == 0 && s.segmentSize.y == 0) {
        s.segmentSize = {1, 1};
    }
    // Created before the check, so bad settings yield a named mesh without geometry.
    auto mesh = engine::Mesh::Create("Plane " + OneDecimal(s.size.x) + "x" + OneDecimal(s.size.y));
    if (!Usable(s.size) || !Usable(s.segmentSize)) {
        engine::log::Error("PlaneGenerator: size (" + OneDecimal(s.size.x) + ", " + OneDecimal(s.size.y) +
                           ") and segment size (" + OneDecimal(s.segmentSize.x) + ", " +
                           OneDecimal(s.segmentSize.y) + ") must both be greater than 0");
        return mesh;
    }
    // A partial segment counts as a whole one: size 2.5 with segment 1 gives ceil(2.5) + 1 = 4
    // columns, at 0, 1, 2 and, through the min below, 2.5.
    const int columns = static_cast<int>(std::ceil(s.size.x / s.segmentSize.x)) + 1;
    const int rows = static_cast<int>(std::ceil(s.size.y / s.segmentSize.y)) + 1;
    // Perlin noise depends on position, but random.Value() draws from a sequence, so loop order
    // and the flatEdge skips decide which vertex gets which number.
    auto jitter = [&](float x, float z) {
        return s.usePerlinNoise ? engine::PerlinNoise(s.perlinNoiseScale * x + s.perlinNoiseOffset,
                                                      s.perlinNoiseScale * z + s.perlinNoiseOffset)
                                : random.Value();
    };

    std::vector<engine::Vector3> vertices;
    std::vector<engine::Vector3> normals;
    std::vector<engine::Vector2> uvs;
    vertices.reserve(static_cast<std::size_t>(columns * rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            float x = std::min(s.size.x, s.segmentSize.x * static_cast<float>(c));
            float z = std::min(s.size.y, s.segmentSize.y * static_cast<float>(r));
            if (s.randomizeVertices) {
                // With flatEdge the outer columns keep their x and the outer rows their z: border
                // vertices may slide along their edge, and corners stay put.
                if (!(s.flatEdge && (c == 0 || c == columns - 1))) {
                    x += s.value * jitter(x, z) * s.segmentSize.x;
                }
                if (!(s.flatEdge && (r == 0 || r == rows - 1))) {
                    z += s.value * jitter(x, z) * s.segmentSize.y;
                }
            }
            // Centres the plane on the origin and flips z, so row 0 lies at +size.y / 2.
            vertices.push_back({x - s.size.x / 2, 0, s.size.y / 2 - z});
            normals.push_back({0, 1, 0});
            uvs.push_back({x / s.size.x, z / s.size.y});
        }
    }
    // Column outer, row inner, over the row-major vertices.
    std::vector<int> tris;
    tris.reserve(static_cast<std::size_t>((columns - 1) * (rows - 1) * 6));
    for (int c = 0; c < columns - 1; ++c) {
        for (int r = 0; r < rows - 1; ++r) {
            const int i = c + r * columns;
            // Both triangles share the diagonal from i + 1 to i + columns: with 4 columns, c = 1
            // and r = 0 give 1, 2, 5 and 2, 6, 5.
            tris.insert(tris.end(), {i, i + 1, i + columns, i + 1, i + columns + 1, i + columns});
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(tris));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(0, uvs);
    return mesh;
}

void PlaneGenerator::Generate() {
    // Seeded afresh on every call, so the same seed and settings repeat the same plane.
    engine::Random random(seed);
    FilterOf(gameObject()).SetSharedMesh(GeneratePlane(settings, random));
}

std::shared_ptr<engine::Mesh> GenerateFlameRing(const FlameRingSettings& s) {
    SimpleMesh ring;
    const int segments = std::max(0, s.segments);
    for (int i = 0; i < segments; ++i) {
        // The ring starts on +z; i = 1 of 4 is 90 degrees, which puts the centre at (radius, 0,
        // 0).
        const float angle = static_cast<float>(i) / static_cast<float>(segments) * 360.0f * engine::mathf::kDeg2Rad;
        const engine::Vector3 centre = engine::Vector3{std::sin(angle), 0, std::cos(angle)} * s.radius;
        const engine::Vector3 scale{s.size.x, s.size.y, 0};
        // Indices 0 to 3 are relative to this quad, so they must go in before its vertices raise
        // the offset.
        ring.AddTris({0, 2, 1, 0, 3, 2}, false);
        ring.AddVertices({engine::Vector3::Scale({-0.5f, 1, 0}, scale), engine::Vector3::Scale({-0.5f, 0, 0}, scale),
                          engine::Vector3::Scale({0.5f, 0, 0}, scale), engine::Vector3::Scale({0.5f, 1, 0}, scale)});
        ring.AddNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
        ring.AddUV({{0, 1, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}}, 0);
        // The quads themselves all sit at the origin; their place on the ring travels in UV
        // channel 1, the same for all four corners.
        const engine::Vector4 where{centre.x, centre.y, centre.z, 1};
        ring.AddUV({where, where, where, where}, 1);
    }
    return ring.ToMesh();
}

void GasFireGenerator::UpdateMesh() {
    engine::MeshFilter& filter = meshFilter != nullptr ? *meshFilter : FilterOf(gameObject());
    filter.SetSharedMesh(GenerateFlameRing(settings));
}

}  // namespace fw::geometry
