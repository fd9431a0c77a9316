/*
 * Stores vertex data, per-vertex attributes and triangle lists split into submeshes, and keeps
 * them consistent with each other. The vertices set the pace: attribute lists must be empty or as
 * long as vertices_, and every triangle index must fall inside it, so SetVertices comes first and
 * the other setters check against it. Setters that refuse their input log an error, return false
 * and leave the mesh as it was. Each mesh has its own id_, and version_ goes up when a setter
 * accepts new data.
 */
#include <engine/log.h>
#include <engine/render/mesh.h>

#include <algorithm>
#include <atomic>

namespace engine {
namespace {

// Shared empty lists let the getters return a const reference even for a channel or submesh that
// does not exist.
const std::vector<Vector4> kNoUvs;
const std::vector<int> kNoTriangles;

std::string MeshLabel(const std::string& name) {
    return "Mesh '" + name + "'";
}

// The counter is atomic, so meshes created on different threads still get different ids. The first
// id is 1.
std::uint64_t NextMeshId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

bool ValidChannel(int channel) {
    return channel >= 0 && channel < Mesh::kUvChannels;
}

// An empty list fits any mesh, even one without vertices, which is how a submesh can be emptied
// through SetTriangles.
bool IndicesFit(const std::vector<int>& triangles, std::size_t vertexCount) {
    return std::all_of(triangles.begin(), triangles.end(),
                       [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < vertexCount; });
}

}  // namespace

Mesh::Mesh() : id_(NextMeshId()) {}

Mesh::Mesh(std::string meshName) : name(std::move(meshName)), id_(NextMeshId()) {}

// The copy gets an id of its own, and version_ is not taken from the source, so the two meshes are
// told apart from the start.
Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices_(other.vertices_),
      normals_(other.normals_),
      tangents_(other.tangents_),
      colors_(other.colors_),
      uvs_(other.uvs_),
      uvDims_(other.uvDims_),
      submeshes_(other.submeshes_),
      bounds_(other.bounds_),
      id_(NextMeshId()) {}

Mesh& Mesh::operator=(const Mesh& other) {
    // Takes the data, keeps this mesh's identity and moves its version on.
    if (this != &other) {
        name = other.name;
        vertices_ = other.vertices_;
        normals_ = other.normals_;
        tangents_ = other.tangents_;
        colors_ = other.colors_;
        uvs_ = other.uvs_;
        uvDims_ = other.uvDims_;
        submeshes_ = other.submeshes_;
        bounds_ = other.bounds_;
        ++version_;
    }
    return *this;
}

template <typename T>
bool Mesh::CheckCount(const std::vector<T>& values, const char* what) const {
    // An empty list passes on purpose: it removes the attribute from the mesh.
    if (!values.empty() && values.size() != vertices_.size()) {
        log::Error(MeshLabel(name) + ": " + std::to_string(values.size()) + " " + what + " for " +
                   std::to_string(vertices_.size()) + " vertices; ignored");
        return false;
    }
    return true;
}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    // Must be read before the move below replaces the old vertices.
    const bool recount = vertices.size() != vertices_.size();
    vertices_ = std::move(vertices);
    ++version_;
    // With the same count, attributes and indices still line up, so moving vertices each frame
    // keeps normals, UVs and triangles.
    if (!recount) {
        return;
    }
    auto dropMismatched = [&](auto& values) {
        if (!values.empty() && values.size() != vertices_.size()) {
            values.clear();
        }
    };
    dropMismatched(normals_);
    dropMismatched(tangents_);
    dropMismatched(colors_);
    for (auto& channel : uvs_) {
        dropMismatched(channel);
    }
    for (std::size_t s = 0; s < submeshes_.size(); ++s) {
        // Going from 4 to 3 vertices clears a submesh {0, 1, 2, 0, 2, 3} as a whole because of
        // index 3, while {0, 1, 2} stays. Growing the mesh never invalidates an index, but it
        // still drops the attributes above.
        if (!IndicesFit(submeshes_[s], vertices_.size())) {
            log::Error(MeshLabel(name) + ": submesh " + std::to_string(s) + " indexes past the new " +
                       std::to_string(vertices_.size()) + " vertices; its triangles were removed");
            submeshes_[s].clear();
        }
    }
}

bool Mesh::SetNormals(std::vector<Vector3> normals) {
    if (!CheckCount(normals, "normals")) {
        return false;
    }
    normals_ = std::move(normals);
    ++version_;
    return true;
}

bool Mesh::SetTangents(std::vector<Vector4> tangents) {
    if (!CheckCount(tangents, "tangents")) {
        return false;
    }
    tangents_ = std::move(tangents);
    ++version_;
    return true;
}

bool Mesh::SetColors(std::vector<Color> colors) {
    if (!CheckCount(colors, "colours")) {
        return false;
    }
    colors_ = std::move(colors);
    ++version_;
    return true;
}

// All the SetUVs overloads end here. UVs are kept as Vector4 whatever their source, and uvDims_
// remembers how many components were really given.
bool Mesh::SetUvChannel(int channel, std::vector<Vector4> uvs, int dimension) {
    if (!ValidChannel(channel)) {
        log::Error(MeshLabel(name) + ": UV channel " + std::to_string(channel) + " does not exist (0.." +
                   std::to_string(kUvChannels - 1) + ")");
        return false;
    }
    if (!CheckCount(uvs, "UVs")) {
        return false;
    }
    uvs_[static_cast<std::size_t>(channel)] = std::move(uvs);
    uvDims_[static_cast<std::size_t>(channel)] = dimension;
    ++version_;
    return true;
}

bool Mesh::SetUVs(int channel, const std::vector<Vector2>& uvs) {
    std::vector<Vector4> wide;
    wide.reserve(uvs.size());
    for (Vector2 v : uvs) {
        // Unused components are padded with zero; the 2 passed below records that only x and y
        // carry data.
        wide.push_back({v.x, v.y, 0, 0});
    }
    return SetUvChannel(channel, std::move(wide), 2);
}

bool Mesh::SetUVs(int channel, const std::vector<Vector3>& uvs) {
    std::vector<Vector4> wide;
    wide.reserve(uvs.size());
    for (Vector3 v : uvs) {
        wide.push_back({v.x, v.y, v.z, 0});
    }
    return SetUvChannel(channel, std::move(wide), 3);
}

bool Mesh::SetUVs(int channel, const std::vector<Vector4>& uvs) {
    return SetUvChannel(channel, uvs, 4);
}

const std::vector<Vector4>& Mesh::UvChannel(int channel) const {
    return ValidChannel(channel) ? uvs_[static_cast<std::size_t>(channel)] : kNoUvs;
}

int Mesh::UvDimension(int channel) const {
    return ValidChannel(channel) ? uvDims_[static_cast<std::size_t>(channel)] : 0;
}

std::vector<Vector2> Mesh::GetUVs2(int channel) const {
    std::vector<Vector2> out;
    // An invalid channel yields the shared empty list, so the result is simply empty. Components
    // beyond the second are dropped, even if the channel was set with more.
    for (const Vector4& v : UvChannel(channel)) {
        out.push_back({v.x, v.y});
    }
    return out;
}

std::vector<Vector3> Mesh::GetUVs3(int channel) const {
    std::vector<Vector3> out;
    for (const Vector4& v : UvChannel(channel)) {
        out.push_back({v.x, v.y, v.z});
    }
    return out;
}

bool Mesh::SetTriangles(std::vector<int> triangles, int submesh, bool calculateBounds) {
    if (submesh < 0) {
        log::Error(MeshLabel(name) + ": submesh index " + std::to_string(submesh) + " is negative");
        return false;
    }
    if (triangles.size() % 3 != 0) {
        log::Error(MeshLabel(name) + ": " + std::to_string(triangles.size()) +
                   " triangle indices are not a multiple of 3; ignored");
        return false;
    }
    if (!IndicesFit(triangles, vertices_.size())) {
        log::Error(MeshLabel(name) + ": triangle indices out of range for " +
                   std::to_string(vertices_.size()) + " vertices; ignored");
        return false;
    }
    if (static_cast<std::size_t>(submesh) >= submeshes_.size()) {
        // Skipped submeshes come into being empty: setting submesh 2 on a mesh with none creates 0
        // and 1 without triangles.
        submeshes_.resize(static_cast<std::size_t>(submesh) + 1);
    }
    submeshes_[static_cast<std::size_t>(submesh)] = std::move(triangles);
    if (calculateBounds) {
        // The box comes from all vertices, not just those this submesh uses.
        RecalculateBounds();
    }
    ++version_;
    return true;
}

const std::vector<int>& Mesh::GetTriangles(int submesh) const {
    return submesh >= 0 && static_cast<std::size_t>(submesh) < submeshes_.size()
               ? submeshes_[static_cast<std::size_t>(submesh)]
               : kNoTriangles;
}

std::vector<int> Mesh::Triangles() const {
    std::vector<int> all;
    for (const auto& s : submeshes_) {
        // Indices are joined without shifting, since all submeshes point into the same vertex
        // list.
        all.insert(all.end(), s.begin(), s.end());
    }
    return all;
}

void Mesh::SetSubMeshCount(int count) {
    // Shrinking discards the triangles of the removed submeshes, growing adds empty ones, and a
    // negative count is taken as zero.
    submeshes_.resize(static_cast<std::size_t>(std::max(0, count)));
    ++version_;
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex rather than zero keeps the box from stretching to the origin
    // when the mesh lies away from it.
    Vector3 lo = vertices_.front();
    Vector3 hi = lo;
    for (const Vector3& v : vertices_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

// Each vertex normal is the normalised sum of the faces around it. Sums run across all submeshes,
// so shading stays smooth where two of them share vertices.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> sums(vertices_.size());
    for (const auto& triangles : submeshes_) {
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
            auto a = static_cast<std::size_t>(triangles[i]);
            auto b = static_cast<std::size_t>(triangles[i + 1]);
            auto c = static_cast<std::size_t>(triangles[i + 2]);
            // The cross product is twice as long as the triangle's area, so larger faces pull
            // harder: areas 2 and 0.5 weigh 4 to 1. The indices need no check, since SetTriangles
            // and SetVertices keep them in range.
            Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            sums[a] += face;
            sums[b] += face;
            sums[c] += face;
        }
    }
    for (Vector3& n : sums) {
        n = n.Normalized();
    }
    // Sized from vertices_, so the count check of SetNormals is not needed.
    normals_ = std::move(sums);
    ++version_;
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    tangents_.clear();
    colors_.clear();
    for (auto& channel : uvs_) {
        channel.clear();
    }
    // Back to two components per channel, matching the emptied UV lists. The name and id_ survive
    // a Clear.
    uvDims_.fill(2);
    submeshes_.clear();
    bounds_ = {};
    ++version_;
}

}  // namespace engine
