#pragma once
// Meshes as plain vertex data: positions, normals, tangents, colours, eight UV channels and triangle
// lists per submesh.

#include <engine/math.h>
#include <engine/render/bounds.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A mesh is a shared asset held through std::shared_ptr (mesh filters share one until a component asks
// for its own copy). Copying makes an independent mesh. Every per-vertex array is either empty or as long
// as the vertex array; setters that would break that (or triangles that index past the vertices) are
// refused with an error naming the mesh, keeping the old data. Front faces wind clockwise seen from the
// front in our left-handed space, so Cross(b - a, c - a) points out of the face.
class Mesh {
  public:
    static constexpr int kUvChannels = 8;

    Mesh();
    explicit Mesh(std::string meshName);
    // A copy is a new mesh: same data, its own Id().
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    static std::shared_ptr<Mesh> Create(std::string name = {}) {
        return std::make_shared<Mesh>(std::move(name));
    }

    std::string name;

    // Replacing the vertices with a different count drops per-vertex arrays of the old count and any
    // submesh that now indexes past the end (logged).
    void SetVertices(std::vector<Vector3> vertices);
    bool SetNormals(std::vector<Vector3> normals);
    bool SetTangents(std::vector<Vector4> tangents);
    bool SetColors(std::vector<Color> colors);
    // Channel 0..7; the dimension (2, 3 or 4) is remembered, unused components are 0.
    bool SetUVs(int channel, const std::vector<Vector2>& uvs);
    bool SetUVs(int channel, const std::vector<Vector3>& uvs);
    bool SetUVs(int channel, const std::vector<Vector4>& uvs);
    // Triangle list of a submesh (three indices per triangle); grows the submesh count when needed.
    bool SetTriangles(std::vector<int> triangles, int submesh = 0, bool calculateBounds = true);

    const std::vector<Vector3>& Vertices() const { return vertices_; }
    const std::vector<Vector3>& Normals() const { return normals_; }
    const std::vector<Vector4>& Tangents() const { return tangents_; }
    const std::vector<Color>& Colors() const { return colors_; }
    const std::vector<Vector4>& UvChannel(int channel) const;
    int UvDimension(int channel) const;
    // Channel contents cut to two or three components.
    std::vector<Vector2> GetUVs2(int channel) const;
    std::vector<Vector3> GetUVs3(int channel) const;
    const std::vector<int>& GetTriangles(int submesh) const;
    // All submeshes' triangles, in submesh order.
    std::vector<int> Triangles() const;

    int VertexCount() const { return static_cast<int>(vertices_.size()); }
    int SubMeshCount() const { return static_cast<int>(submeshes_.size()); }
    // Fewer submeshes drops the last ones; more adds empty ones.
    void SetSubMeshCount(int count);

    const Bounds& GetBounds() const { return bounds_; }
    void SetBounds(const Bounds& b) { bounds_ = b; }
    void RecalculateBounds();
    // Smooth normals: area-weighted face normals summed per vertex (shared vertices blend, split ones don't).
    void RecalculateNormals();

    void Clear();
    // Unique per mesh for the process' life, and changes whenever any data does: together they key a
    // renderer's upload cache.
    std::uint64_t Id() const { return id_; }
    std::uint32_t Version() const { return version_; }

  private:
    template <typename T>
    bool CheckCount(const std::vector<T>& values, const char* what) const;
    bool SetUvChannel(int channel, std::vector<Vector4> uvs, int dimension);

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector4> tangents_;
    std::vector<Color> colors_;
    std::array<std::vector<Vector4>, kUvChannels> uvs_;
    std::array<int, kUvChannels> uvDims_{2, 2, 2, 2, 2, 2, 2, 2};
    std::vector<std::vector<int>> submeshes_;
    Bounds bounds_;
    std::uint64_t id_;
    std::uint32_t version_ = 0;
};

}  // namespace engine
