/*
 * Collects vertices and triangles for procedural shapes and turns them into an engine mesh with
 * one triangle list per submesh. Shapes such as Box, Lathe and Parametric all end in AddVertex and
 * AddTriangle: the first applies the stack of frames and stores the result in mesh space, the
 * second drops degenerate triangles and turns the rest to agree with their vertex normals. Shapes
 * therefore need correct normals but not a careful winding. Frames and the current submesh must be
 * set before the geometry they are meant for, since neither changes what is already stored. Build
 * copies the arrays out and leaves the builder as it was.
 */
#include <drill/art/mesh_builder.h>

#include <engine/log.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace drill::art {

namespace {

constexpr float kTau = 2.0f * engine::mathf::kPi;
// Lathe rows with a radius up to this count as a single point on the axis.
constexpr float kPoleRadius = 1e-6f;

// Sums over all edges, so it still works when corners coincide or the polygon is slightly bent.
// The length is twice the area and the sign follows the winding: the unit square (0,0,0), (1,0,0),
// (1,0,1), (0,0,1) gives (0, -2, 0).
Vector3 Newell(std::span<const Vector3> polygon) {
    Vector3 n;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vector3& a = polygon[i];
        const Vector3& b = polygon[(i + 1) % polygon.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

}  // namespace

Quaternion FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 f = from.Normalized();
    const Vector3 t = to.Normalized();
    // Rounding can push the dot product just past 1 or -1, where acos would return NaN.
    const float d = std::clamp(Vector3::Dot(f, t), -1.0f, 1.0f);
    // For nearly equal directions the cross product vanishes and leaves no usable axis, so no turn
    // is made.
    if (d > 1.0f - 1e-6f) {
        return Quaternion::Identity();
    }
    Vector3 axis = Vector3::Cross(f, t);
    if (axis.SqrMagnitude() < 1e-12f) {
        // Opposite directions: any axis at right angles will do.
        axis = Vector3::Cross(f, std::fabs(f.x) < 0.9f ? Vector3::Right() : Vector3::Up());
    }
    return Quaternion::AngleAxis(std::acos(d) * engine::mathf::kRad2Deg, axis);
}

// Directs the triangles that follow; a negative index means 0. The list only grows, and skipped
// indices become empty submeshes: going straight to 2 leaves at least three lists.
void MeshBuilder::SetSubmesh(int submesh) {
    submesh_ = std::max(0, submesh);
    if (static_cast<std::size_t>(submesh_) >= submeshes_.size()) {
        submeshes_.resize(static_cast<std::size_t>(submesh_) + 1);
    }
}

// Scales must be positive and finite because NormalToMesh divides by them. Others are repaired and
// logged: -2 becomes 2, 0 becomes 1e-6, NaN or infinity becomes 1. A frame is pushed in either
// case, so the matching PopFrame stays correct.
void MeshBuilder::PushFrame(const Frame& frame) {
    Frame f = frame;
    bool fixed = false;
    for (float* c : {&f.scale.x, &f.scale.y, &f.scale.z}) {
        // Written as a negated comparison so that NaN, which fails every comparison, is caught as
        // well.
        if (!(*c > 0.0f) || !std::isfinite(*c)) {
            *c = std::isfinite(*c) ? std::max(std::fabs(*c), 1e-6f) : 1.0f;
            fixed = true;
        }
    }
    if (fixed) {
        engine::log::Error("MeshBuilder: frame scale (" + std::to_string(frame.scale.x) + ", " +
                           std::to_string(frame.scale.y) + ", " + std::to_string(frame.scale.z) +
                           ") is not positive; using (" + std::to_string(f.scale.x) + ", " +
                           std::to_string(f.scale.y) + ", " + std::to_string(f.scale.z) + ")");
    }
    frames_.push_back(f);
}

void MeshBuilder::PopFrame() {
    if (!frames_.empty()) {
        frames_.pop_back();
    }
}

// Goes from the innermost frame outwards, each one scaling, then rotating, then moving. With an
// outer frame at x = 10 and an inner one at x = 1 scaled by 2, the point x = 1 becomes 3 and then
// 13.
Vector3 MeshBuilder::ToMesh(Vector3 p) const {
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
        p = it->position + it->rotation * Vector3::Scale(it->scale, p);
    }
    return p;
}

// Normals are divided by the scale, not multiplied, to stay at right angles to a stretched
// surface. The slope x + y = 1 stretched by 2 along X becomes x/2 + y = 1, and its normal (1, 1,
// 0) becomes (0.5, 1, 0) before normalising. Frame positions play no part.
Vector3 MeshBuilder::NormalToMesh(Vector3 n) const {
    for (auto it = frames_.rbegin(); it != frames_.rend(); ++it) {
        n = it->rotation * Vector3{n.x / it->scale.x, n.y / it->scale.y, n.z / it->scale.z};
    }
    return n.Normalized();
}

int MeshBuilder::AddVertex(Vector3 position, Vector3 normal, Vector2 uv, Color color) {
    positions_.push_back(ToMesh(position));
    normals_.push_back(NormalToMesh(normal));
    // UVs stay in 0..1, so repeating a texture is left to the material's texture scale.
    uvs_.push_back({std::clamp(uv.x, 0.0f, 1.0f), std::clamp(uv.y, 0.0f, 1.0f)});
    colors_.push_back(color);
    // The four vertex arrays always grow together, so this index is valid in all of them.
    return static_cast<int>(positions_.size()) - 1;
}

void MeshBuilder::AddTriangle(int a, int b, int c) {
    const int n = VertexCount();
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
        engine::log::Error("MeshBuilder: triangle (" + std::to_string(a) + ", " + std::to_string(b) + ", " +
                           std::to_string(c) + ") indexes past the " + std::to_string(n) +
                           " vertices; ignored");
        return;
    }
    const auto at = [this](int i) { return static_cast<std::size_t>(i); };
    const Vector3 face =
        Vector3::Cross(positions_[at(b)] - positions_[at(a)], positions_[at(c)] - positions_[at(a)]);
    // Relative to the edge lengths, so tiny parts keep their faces and slivers still go.
    const float scale = (positions_[at(b)] - positions_[at(a)]).SqrMagnitude() +
                        (positions_[at(c)] - positions_[at(a)]).SqrMagnitude();
    // Both sides grow with the fourth power of size. A right angle with unit edges compares 1
    // against 4e-12; shrunk a thousandfold it compares 1e-12 against 4e-24, and is kept just the
    // same.
    if (face.SqrMagnitude() <= 1e-12f * scale * scale || scale <= 0.0f) {
        return;
    }
    const Vector3 corners = normals_[at(a)] + normals_[at(b)] + normals_[at(c)];
    // Turns the triangle so that its face points the same way as its corner normals taken
    // together. When the two are at right angles the given order stays.
    if (Vector3::Dot(face, corners) < 0.0f) {
        std::swap(b, c);
    }
    submeshes_[static_cast<std::size_t>(submesh_)].insert(
        submeshes_[static_cast<std::size_t>(submesh_)].end(), {a, b, c});
}

// Corners go round the edge, and the split runs from a to c. Each half is checked on its own, so a
// quad with two merged corners still yields one triangle, which is how Lathe closes its poles.
void MeshBuilder::AddQuad(int a, int b, int c, int d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void MeshBuilder::Box(Vector3 center, Vector3 size, Color color) {
    // Negative sizes count as positive, which keeps lo at or below hi.
    const Vector3 h{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
    const Vector3 lo = center - h;
    const Vector3 hi = center + h;
    // Corners 0 to 3 go round the bottom and 4 to 7 round the top, each directly above the one
    // four lower. Block's face table relies on this numbering.
    Block({Vector3{lo.x, lo.y, lo.z},
           {hi.x, lo.y, lo.z},
           {hi.x, lo.y, hi.z},
           {lo.x, lo.y, hi.z},
           {lo.x, hi.y, lo.z},
           {hi.x, hi.y, lo.z},
           {hi.x, hi.y, hi.z},
           {lo.x, hi.y, hi.z}},
          color);
}

// Takes eight free corners in Box's numbering, so tapered and slanted blocks work too. Outward is
// judged from the centroid, which holds for convex shapes. Each face gets four vertices of its
// own, so edges stay hard: a full block has 24 vertices and 12 triangles.
void MeshBuilder::Block(const std::array<Vector3, 8>& c, Color color) {
    Vector3 centroid;
    for (const Vector3& p : c) {
        centroid += p / 8.0f;
    }
    const std::array<std::array<int, 4>, 6> faces{{
        {0, 1, 2, 3},
        {4, 5, 6, 7},
        {0, 1, 5, 4},
        {1, 2, 6, 5},
        {2, 3, 7, 6},
        {3, 0, 4, 7},
    }};
    const Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& f : faces) {
        const std::array<Vector3, 4> quad{c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
        Vector3 n = Newell(quad);
        if (n.SqrMagnitude() < 1e-14f) {
            continue;  // squeezed to a line or point
        }
        const Vector3 faceCenter = (quad[0] + quad[1] + quad[2] + quad[3]) / 4.0f;
        // The table winds the bottom and top faces alike, so in a box both normals come out
        // pointing down; the top one lies above the centroid and is flipped here.
        if (Vector3::Dot(n, faceCenter - centroid) < 0.0f) {
            n = -n;
        }
        int idx[4];
        for (int k = 0; k < 4; ++k) {
            idx[k] = AddVertex(quad[static_cast<std::size_t>(k)], n, uv[k], color);
        }
        AddQuad(idx[0], idx[1], idx[2], idx[3]);
    }
}

namespace {

// One ring of vertices before it is emitted. v is the length along the profile so far, not yet
// divided by the total.
struct LatheRow {
    float radius;
    float y;
    float v;
    Vector2 normal;  // (radial, y)
};

}  // namespace

// Spins a profile of (radius, height) points about the Y axis. The profile's direction decides
// which side is outside: a segment going up faces away from the axis, one going down faces it.
// Smooth mode shares one row per profile point with averaged normals; flat mode gives each segment
// its own two rows, so profile corners stay sharp while the surface is still round about the axis.
void MeshBuilder::Lathe(std::span<const Vector2> profile, int segments, Color color, bool smooth) {
    segments = std::max(3, segments);
    if (profile.size() < 2) {
        return;
    }
    std::vector<Vector2> segNormals;
    std::vector<float> lengths{0.0f};
    for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
        const Vector2 d = profile[k + 1] - profile[k];
        const float len = d.Magnitude();
        // The direction turned a quarter to the right: straight up, (0, 1), gives (1, 0). A
        // zero-length segment gets a zero normal and so adds nothing to the average.
        segNormals.push_back(len > 0.0f ? Vector2{d.y / len, -d.x / len} : Vector2{0, 0});
        lengths.push_back(lengths.back() + len);
    }
    const float total = lengths.back() > 0.0f ? lengths.back() : 1.0f;

    auto emitRow = [&](const LatheRow& row) {
        const int first = VertexCount();
        const bool pole = row.radius <= kPoleRadius;
        // One vertex more than there are segments: the first and last share a place but have u = 0
        // and u = 1, so the texture does not run backwards across the seam. Ring counts on this
        // row length.
        for (int i = 0; i <= segments; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(segments);
            const float angle = u * kTau;
            const float cs = std::cos(angle);
            const float sn = std::sin(angle);
            Vector3 n{row.normal.x * cs, row.normal.y, row.normal.x * sn};
            if (pole && smooth) {
                // At a smooth pole every copy of the point gets the same straight normal,
                // otherwise the tip would show a star of differing shades.
                n = {0, row.normal.y >= 0.0f ? 1.0f : -1.0f, 0};
            }
            AddVertex({row.radius * cs, row.y, row.radius * sn}, n, {u, row.v / total}, color);
        }
        return first;
    };
    auto bridge = [&](int lower, int upper) {
        for (int i = 0; i < segments; ++i) {
            AddQuad(lower + i, lower + i + 1, upper + i + 1, upper + i);
        }
    };

    if (smooth) {
        int previous = -1;
        for (std::size_t k = 0; k < profile.size(); ++k) {
            Vector2 n;
            if (k > 0) {
                n += segNormals[k - 1];
            }
            if (k < segNormals.size()) {
                n += segNormals[k];
            }
            const float m = n.Magnitude();
            // Opposite neighbours cancel out, for example where the profile doubles back; the
            // normal then points straight out from the axis.
            n = m > 0.0f ? n / m : Vector2{1, 0};
            const int row = emitRow({profile[k].x, profile[k].y, lengths[k], n});
            if (previous >= 0) {
                bridge(previous, row);
            }
            previous = row;
        }
        return;
    }
    for (std::size_t k = 0; k + 1 < profile.size(); ++k) {
        // Repeated points make no band and emit no rows, so the row count depends on the profile.
        if (lengths[k + 1] - lengths[k] <= 0.0f) {
            continue;
        }
        const int lower = emitRow({profile[k].x, profile[k].y, lengths[k], segNormals[k]});
        const int upper = emitRow({profile[k + 1].x, profile[k + 1].y, lengths[k + 1], segNormals[k]});
        bridge(lower, upper);
    }
}

// The profile runs from the axis along the bottom, up the side and back to the axis, which closes
// both ends. Keep y0 below y1, since the normals follow that direction. Different radii make a
// cone, and a radius of 0 a tip without a cap.
void MeshBuilder::Cylinder(float radius0, float radius1, float y0, float y1, int segments, Color color) {
    const Vector2 profile[] = {{0, y0}, {std::fabs(radius0), y0}, {std::fabs(radius1), y1}, {0, y1}};
    Lathe(profile, segments, color, false);
}

void MeshBuilder::Ring(float innerRadius, float outerRadius, float y0, float y1, int segments, Color color) {
    // Sorting radii and heights fixes the profile's direction, so all four walls face outwards
    // however the arguments are ordered.
    const float ri = std::min(std::fabs(innerRadius), std::fabs(outerRadius));
    const float ro = std::max(std::fabs(innerRadius), std::fabs(outerRadius));
    const float lo = std::min(y0, y1);
    const float hi = std::max(y0, y1);
    const int first = VertexCount();
    const Vector2 profile[] = {{ro, lo}, {ro, hi}, {ri, hi}, {ri, lo}, {ro, lo}};
    Lathe(profile, segments, color, false);
    // V along the axis on every wall, so a texture lines up between the inner and outer sides.
    if (hi > lo && ro > ri) {
        // Runs only when no wall has collapsed: Lathe skips bands of zero length, and the row
        // numbers below would then name the wrong walls.
        for (std::size_t i = static_cast<std::size_t>(first); i < positions_.size(); ++i) {
            // Rows come in lower/upper pairs per band: outer wall, top, inner wall, bottom.
            const std::size_t row =
                (i - static_cast<std::size_t>(first)) / static_cast<std::size_t>(std::max(3, segments) + 1);
            // With 8 segments a row has 9 vertices, so the 20th after the first is in row 2, the
            // lower row of band 1, the top face, and gets v = 1.
            const std::size_t band = row / 2;
            const bool upper = row % 2 == 1;
            float v = 0.0f;
            if (band == 0) {
                v = upper ? 1.0f : 0.0f;
            } else if (band == 1) {
                v = 1.0f;
            } else if (band == 2) {
                v = upper ? 0.0f : 1.0f;
            }
            uvs_[i].y = v;
        }
    }
}

void MeshBuilder::Sphere(Vector3 center, float radius, int segments, Color color) {
    radius = std::fabs(radius);
    const int rings = std::max(2, segments / 2);
    std::vector<Vector2> profile;
    for (int j = 0; j <= rings; ++j) {
        const float polar = engine::mathf::kPi * static_cast<float>(j) / static_cast<float>(rings);
        // The ends are set to exactly 0 because sin of a float pi is not quite zero. The profile
        // runs from the bottom pole up, which makes the normals face outwards.
        profile.push_back(
            {j == 0 || j == rings ? 0.0f : radius * std::sin(polar), -radius * std::cos(polar)});
    }
    PushFrame(center);
    Lathe(profile, segments, color, true);
    PopFrame();
}

// Samples a (u, v) surface on a grid and derives normals from small differences. The outward
// callback only needs a rough direction: it picks the normal's sign and stands in where the
// surface gives none. Both callbacks work in the current frame's space, before the frames are
// applied.
void MeshBuilder::Parametric(const std::function<Vector3(float u, float v)>& point,
                             const std::function<Vector3(Vector3 p)>& outward, int segmentsU, int segmentsV,
                             bool wrapU, const std::function<Color(float u, float v)>& color) {
    segmentsU = std::max(1, segmentsU);
    segmentsV = std::max(1, segmentsV);
    // A quarter of a grid cell, so the slope is measured close to the vertex: 8 segments give
    // 0.03125.
    const float hu = 0.25f / static_cast<float>(segmentsU);
    const float hv = 0.25f / static_cast<float>(segmentsV);
    const int first = VertexCount();
    for (int j = 0; j <= segmentsV; ++j) {
        const float v = static_cast<float>(j) / static_cast<float>(segmentsV);
        for (int i = 0; i <= segmentsU; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(segmentsU);
            // On a wrapped surface the last column is evaluated at u = 0, so both sides of the
            // seam coincide exactly. Its UV and colour still use u = 1.
            const Vector3 p = point(wrapU && i == segmentsU ? 0.0f : u, v);
            const float u0 = wrapU ? u - hu : std::max(0.0f, u - hu);
            const float u1 = wrapU ? u + hu : std::min(1.0f, u + hu);
            // Brings samples beyond the seam back into range: -0.03125 becomes 0.96875, so both
            // seam columns measure the same slope. Without wrapping, u0 and u1 stop at the edge
            // and the difference is one-sided, as it is for v.
            auto wrapped = [&](float x) { return wrapU ? x - std::floor(x) : x; };
            const Vector3 du = point(wrapped(u1), v) - point(wrapped(u0), v);
            const Vector3 dv = point(u, std::min(1.0f, v + hv)) - point(u, std::max(0.0f, v - hv));
            const Vector3 out = outward(p);
            Vector3 n = Vector3::Cross(du, dv);
            // At a pole one derivative collapses (to rounding noise): take the outward hint there.
            const float su = du.SqrMagnitude();
            const float sv = dv.SqrMagnitude();
            if (n.SqrMagnitude() < 1e-16f || su < 1e-10f * sv || sv < 1e-10f * su) {
                n = out;
            }
            if (Vector3::Dot(n, out) < 0.0f) {
                n = -n;
            }
            AddVertex(p, n, {u, v}, color(u, v));
        }
    }
    const int row = segmentsU + 1;
    for (int j = 0; j < segmentsV; ++j) {
        for (int i = 0; i < segmentsU; ++i) {
            const int a = first + j * row + i;
            AddQuad(a, a + 1, a + row + 1, a + row);
        }
    }
}

// Multiplies the colours of all vertices from firstVertex on, so take VertexCount() before adding
// the shapes to be shaded. The callback sees positions and normals with the frames already
// applied. Repeated calls multiply up, and each result is cut at 1: 0.8 shaded by 1.5 gives 1, not
// 1.2. Alpha is left alone.
void MeshBuilder::Shade(int firstVertex,
                        const std::function<float(Vector3 position, Vector3 normal)>& shade) {
    for (std::size_t i = static_cast<std::size_t>(std::max(0, firstVertex)); i < positions_.size(); ++i) {
        const float s = std::max(0.0f, shade(positions_[i], normals_[i]));
        Color& c = colors_[i];
        c = {std::min(1.0f, c.r * s), std::min(1.0f, c.g * s), std::min(1.0f, c.b * s), c.a};
    }
}

std::shared_ptr<engine::Mesh> MeshBuilder::Build(std::string name) const {
    auto mesh = engine::Mesh::Create(std::move(name));
    mesh->SetVertices(positions_);
    mesh->SetNormals(normals_);
    mesh->SetUVs(0, uvs_);
    mesh->SetColors(colors_);
    mesh->SetSubMeshCount(static_cast<int>(submeshes_.size()));
    for (std::size_t s = 0; s < submeshes_.size(); ++s) {
        // Submesh numbers carry over unchanged, empty lists included, because they decide which
        // material each part gets.
        mesh->SetTriangles(submeshes_[s], static_cast<int>(s), false);
    }
    // Done once, after all vertices and submeshes are in place.
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace drill::art
