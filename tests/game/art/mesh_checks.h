#pragma once
// Shape checks shared by the art tests: what makes a mesh drawable and its lighting right.

#include <engine/render/mesh.h>

#include <cmath>
#include <string>
#include <vector>

namespace art_test {

using engine::Vector3;

// Everything wrong with the mesh as readable lines (empty when well-formed): per-vertex arrays sized,
// indices in range, unit normals, UVs in [0, 1], no zero-area triangles, and every triangle wound so
// that its face normal agrees with its corners' normals.
inline std::vector<std::string> Problems(const engine::Mesh& mesh) {
    std::vector<std::string> out;
    const auto n = static_cast<std::size_t>(mesh.VertexCount());
    const auto& p = mesh.Vertices();
    const auto& normals = mesh.Normals();
    const auto& uvs = mesh.UvChannel(0);
    if (n == 0) {
        out.push_back("no vertices");
        return out;
    }
    if (normals.size() != n || uvs.size() != n || mesh.Colors().size() != n) {
        out.push_back("per-vertex arrays are not all the vertex count");
        return out;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (std::fabs(normals[i].Magnitude() - 1.0f) > 1e-3f) {
            out.push_back("normal " + std::to_string(i) + " is not unit length");
        }
        if (uvs[i].x < 0 || uvs[i].x > 1 || uvs[i].y < 0 || uvs[i].y > 1) {
            out.push_back("uv " + std::to_string(i) + " outside [0, 1]");
        }
    }
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        const auto& t = mesh.GetTriangles(s);
        if (t.size() % 3 != 0) {
            out.push_back("submesh " + std::to_string(s) + " is not a triangle list");
            continue;
        }
        for (std::size_t k = 0; k + 2 < t.size(); k += 3) {
            bool inRange = true;
            for (int j = 0; j < 3; ++j) {
                inRange = inRange && t[k + j] >= 0 && static_cast<std::size_t>(t[k + j]) < n;
            }
            if (!inRange) {
                out.push_back("triangle index out of range in submesh " + std::to_string(s));
                continue;
            }
            const auto a = static_cast<std::size_t>(t[k]);
            const auto b = static_cast<std::size_t>(t[k + 1]);
            const auto c = static_cast<std::size_t>(t[k + 2]);
            const Vector3 face = Vector3::Cross(p[b] - p[a], p[c] - p[a]);
            if (face.Magnitude() < 1e-9f) {
                out.push_back("zero-area triangle " + std::to_string(k / 3) + " in submesh " +
                              std::to_string(s));
                continue;
            }
            if (Vector3::Dot(face, normals[a] + normals[b] + normals[c]) <= 0.0f) {
                out.push_back("triangle " + std::to_string(k / 3) + " in submesh " + std::to_string(s) +
                              " is wound against its normals");
            }
        }
    }
    if (out.size() > 8) {
        out.resize(8);
        out.push_back("...");
    }
    return out;
}

// Signed volume enclosed by a submesh's triangles, measured from `origin` (divergence theorem): positive
// when the surface faces outward, negative when inside out. Only a closed surface gives the same value
// from every origin.
inline double SignedVolume(const engine::Mesh& mesh, int submesh, Vector3 origin = {}) {
    const auto& p = mesh.Vertices();
    const auto& t = mesh.GetTriangles(submesh);
    double v = 0.0;
    for (std::size_t k = 0; k + 2 < t.size(); k += 3) {
        const Vector3 a = p[static_cast<std::size_t>(t[k])] - origin;
        const Vector3 b = p[static_cast<std::size_t>(t[k + 1])] - origin;
        const Vector3 c = p[static_cast<std::size_t>(t[k + 2])] - origin;
        v += (static_cast<double>(a.x) * (static_cast<double>(b.y) * c.z - static_cast<double>(b.z) * c.y) +
              static_cast<double>(a.y) * (static_cast<double>(b.z) * c.x - static_cast<double>(b.x) * c.z) +
              static_cast<double>(a.z) * (static_cast<double>(b.x) * c.y - static_cast<double>(b.y) * c.x)) /
             6.0;
    }
    return v;
}

inline double SignedVolume(const engine::Mesh& mesh) {
    double v = 0.0;
    for (int s = 0; s < mesh.SubMeshCount(); ++s) {
        v += SignedVolume(mesh, s);
    }
    return v;
}

// True when the submesh's volume does not depend on where it is measured from: no holes.
inline bool IsClosed(const engine::Mesh& mesh, int submesh) {
    const double a = SignedVolume(mesh, submesh, {0, 0, 0});
    const double b = SignedVolume(mesh, submesh, {13.0f, -7.0f, 5.0f});
    return std::fabs(a - b) <= 1e-3 * std::max(1e-6, std::fabs(a));
}

}  // namespace art_test
