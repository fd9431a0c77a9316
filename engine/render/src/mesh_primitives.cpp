/*
 * Generates simple solids and flat shapes centred on the origin. Each generator adds vertices to a
 * Builder, joins them by index into triangles or quads with a rough outward direction, and lets
 * Build turn the result into a Mesh. Sizes are made positive and segment counts are raised to a
 * workable minimum, so odd arguments still give a shape. Vertices are repeated wherever
 * neighbouring faces need a different normal or UV at the same point.
 */
#include <engine/render/mesh_primitives.h>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Collects vertex data and emits triangles facing a given outward direction, whatever order the corners
// come in, so each generator only has to know where "out" is.
struct Builder {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;

    int Add(Vector3 p, Vector3 n, Vector2 uv) {
        vertices.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        // The index of the new vertex, which callers pass on to Triangle and Quad.
        return static_cast<int>(vertices.size()) - 1;
    }

    void Triangle(int a, int b, int c, Vector3 outward) {
        const Vector3& pa = vertices[static_cast<std::size_t>(a)];
        Vector3 face = Vector3::Cross(vertices[static_cast<std::size_t>(b)] - pa,
                                      vertices[static_cast<std::size_t>(c)] - pa);
        // Swapping two corners reverses the winding. For (0,0,0), (1,0,0), (0,0,1) the cross
        // product is (0,-1,0); with outward (0,1,0) the dot is -1, so b and c change places. Only
        // the sign matters, so outward need not be normalised or exact.
        if (Vector3::Dot(face, outward) < 0.0f) {
            std::swap(b, c);
        }
        triangles.insert(triangles.end(), {a, b, c});
    }

    // Corners in order around the quad.
    void Quad(int a, int b, int c, int d, Vector3 outward) {
        // Split along the diagonal from a to c; each half settles its own winding.
        Triangle(a, b, c, outward);
        Triangle(a, c, d, outward);
    }

    std::shared_ptr<Mesh> Build(const char* name) {
        auto mesh = Mesh::Create(name);
        // Vertices go in first, because the mesh checks normals, UVs and indices against their
        // count. The moves empty the builder, so it is good for one Build.
        mesh->SetVertices(std::move(vertices));
        mesh->SetNormals(std::move(normals));
        mesh->SetUVs(0, uvs);
        mesh->SetTriangles(std::move(triangles));
        return mesh;
    }
};

}  // namespace

namespace MeshPrimitives {

std::shared_ptr<Mesh> Cube(float size) {
    const float h = std::fabs(size) * 0.5f;
    // right and up span the face, and the normal also serves as the direction from the cube's
    // centre to the middle of the face.
    struct Face {
        Vector3 normal, right, up;
    };
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    Builder b;
    for (const Face& f : faces) {
        // Every face gets four vertices of its own, 24 in all, as a shared corner could hold only
        // one normal. With size 2, h is 1 and the first face runs from (-1,-1,-1) to (1,1,-1).
        Vector3 c = f.normal * h;
        int v0 = b.Add(c - f.right * h - f.up * h, f.normal, {0, 0});
        int v1 = b.Add(c - f.right * h + f.up * h, f.normal, {0, 1});
        int v2 = b.Add(c + f.right * h + f.up * h, f.normal, {1, 1});
        int v3 = b.Add(c + f.right * h - f.up * h, f.normal, {1, 0});
        b.Quad(v0, v1, v2, v3, f.normal);
    }
    return b.Build("Cube");
}

std::shared_ptr<Mesh> Plane(float width, float depth, int segmentsX, int segmentsZ) {
    // At least one segment each way, which also keeps the divisions for u and v away from zero.
    segmentsX = std::max(1, segmentsX);
    segmentsZ = std::max(1, segmentsZ);
    width = std::fabs(width);
    depth = std::fabs(depth);
    Builder b;
    // Both loops include the end value, as n segments need n + 1 vertices: 2 by 1 segments make 3
    // * 2 = 6.
    for (int j = 0; j <= segmentsZ; ++j) {
        for (int i = 0; i <= segmentsX; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(segmentsX);
            float v = static_cast<float>(j) / static_cast<float>(segmentsZ);
            b.Add({(u - 0.5f) * width, 0.0f, (v - 0.5f) * depth}, Vector3::Up(), {u, v});
        }
    }
    const int row = segmentsX + 1;
    for (int j = 0; j < segmentsZ; ++j) {
        for (int i = 0; i < segmentsX; ++i) {
            int a = j * row + i;
            // Adding row moves one step along z. With two segments in x, row is 3, and the cell i
            // = 1, j = 0 uses vertices 1, 4, 5 and 2.
            b.Quad(a, a + row, a + row + 1, a + 1, Vector3::Up());
        }
    }
    return b.Build("Plane");
}

std::shared_ptr<Mesh> Quad(float width, float height) {
    const float w = std::fabs(width) * 0.5f;
    const float h = std::fabs(height) * 0.5f;
    Builder b;
    Vector3 n = Vector3::Back();
    int v0 = b.Add({-w, -h, 0}, n, {0, 0});
    int v1 = b.Add({-w, h, 0}, n, {0, 1});
    int v2 = b.Add({w, h, 0}, n, {1, 1});
    int v3 = b.Add({w, -h, 0}, n, {1, 0});
    b.Quad(v0, v1, v2, v3, n);
    return b.Build("Quad");
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments, bool caps) {
    segments = std::max(3, segments);
    radius = std::fabs(radius);
    const float half = std::fabs(height) * 0.5f;
    Builder b;
    // The first column is repeated at the end with u = 1, so the last strip does not run its
    // texture backwards from near 1 to 0.
    for (int k = 0; k <= segments; ++k) {
        float u = static_cast<float>(k) / static_cast<float>(segments);
        float angle = u * 2.0f * mathf::kPi;
        Vector3 n{std::cos(angle), 0.0f, std::sin(angle)};
        b.Add({n.x * radius, -half, n.z * radius}, n, {u, 0.0f});
        b.Add({n.x * radius, half, n.z * radius}, n, {u, 1.0f});
    }
    for (int k = 0; k < segments; ++k) {
        // Vertices were added in pairs, bottom then top, so column k starts at 2k: strip 2 joins
        // 4, 5, 7 and 6.
        int bottom = 2 * k;
        // The angle halfway across the strip gives its outward direction; with 4 segments, strip 0
        // looks towards 45 degrees.
        float mid = (static_cast<float>(k) + 0.5f) / static_cast<float>(segments) * 2.0f * mathf::kPi;
        b.Quad(bottom, bottom + 1, bottom + 3, bottom + 2, {std::cos(mid), 0.0f, std::sin(mid)});
    }
    if (caps) {
        for (float side : {-1.0f, 1.0f}) {
            Vector3 n{0.0f, side, 0.0f};
            // Caps cannot reuse the side vertices, whose normals point away from the axis rather
            // than along it.
            int centre = b.Add({0.0f, side * half, 0.0f}, n, {0.5f, 0.5f});
            int first = static_cast<int>(b.vertices.size());
            for (int k = 0; k < segments; ++k) {
                float angle = static_cast<float>(k) / static_cast<float>(segments) * 2.0f * mathf::kPi;
                float c = std::cos(angle);
                float s = std::sin(angle);
                b.Add({c * radius, side * half, s * radius}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
            }
            for (int k = 0; k < segments; ++k) {
                // The modulo closes the fan: with 6 segments, the last triangle joins rim vertices
                // 5 and 0. Cap UVs depend on position alone, so no repeated seam vertex is needed.
                b.Triangle(centre, first + k, first + (k + 1) % segments, n);
            }
        }
    }
    return b.Build("Cylinder");
}

std::shared_ptr<Mesh> Sphere(float radius, int longitudeSegments, int latitudeSegments) {
    const int lon = std::max(3, longitudeSegments);
    // Two bands are the least that leave one touching each pole.
    const int lat = std::max(2, latitudeSegments);
    radius = std::fabs(radius);
    Builder b;
    for (int j = 0; j <= lat; ++j) {
        float v = static_cast<float>(j) / static_cast<float>(lat);
        float polar = v * mathf::kPi;  // 0 at the bottom pole
        // Rows climb from the bottom: v = 0 gives y = -1, v = 0.5 the equator and v = 1 the top.
        float y = -std::cos(polar);
        float ring = std::sin(polar);
        for (int i = 0; i <= lon; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(lon);
            float angle = u * 2.0f * mathf::kPi;
            Vector3 n{ring * std::cos(angle), y, ring * std::sin(angle)};
            if (j == 0 || j == lat) {
                n = {0.0f, y, 0.0f};  // exact poles, no stray sine of pi
            }
            b.Add(n * radius, n, {u, v});
        }
    }
    const int row = lon + 1;
    for (int j = 0; j < lat; ++j) {
        for (int i = 0; i < lon; ++i) {
            int a = j * row + i;
            int up = a + row;
            // The sphere is centred on the origin, so the sum of two opposite corners points
            // outward through the middle of the quad.
            Vector3 out =
                (b.vertices[static_cast<std::size_t>(a)] + b.vertices[static_cast<std::size_t>(up + 1)]);
            // At a pole a whole row of vertices shares one position, so a quad there would hold a
            // triangle without area. The bottom and top bands therefore emit one triangle per
            // segment: 3 by 2 segments make 3 + 3 = 6 triangles.
            if (j == 0) {
                b.Triangle(
                    a, up, up + 1,
                    b.vertices[static_cast<std::size_t>(up)] + b.vertices[static_cast<std::size_t>(up + 1)]);
            } else if (j == lat - 1) {
                b.Triangle(
                    a, up, a + 1,
                    b.vertices[static_cast<std::size_t>(a)] + b.vertices[static_cast<std::size_t>(a + 1)]);
            } else {
                b.Quad(a, up, up + 1, a + 1, out);
            }
        }
    }
    return b.Build("Sphere");
}

}  // namespace MeshPrimitives

}  // namespace engine
