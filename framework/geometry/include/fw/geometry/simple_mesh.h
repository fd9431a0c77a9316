#pragma once
// A growable mesh description the geometry tools and the batcher build before turning it into an engine
// mesh. Triangles are index triples into the vertex list; UV channels are created in order.

#include <engine/math.h>
#include <engine/render/mesh.h>

#include <memory>
#include <string>
#include <vector>

namespace fw::geometry {

class SimpleMesh {
  public:
    std::string name;
    std::vector<engine::Vector3> vertices;
    std::vector<engine::Vector3> normals;
    std::vector<int> tris;
    std::vector<engine::Color> colors;
    std::vector<std::vector<engine::Vector4>> uvs;

    int VCount() const { return static_cast<int>(vertices.size()); }
    std::vector<engine::Vector3> Vertices() const { return vertices; }
    std::vector<engine::Vector3> Normals() const { return normals; }
    std::vector<int> Tris() const { return tris; }
    // A copy of the channel; empty when it does not exist.
    std::vector<engine::Vector4> GetUV(int channel) const;

    void AddVertices(const std::vector<engine::Vector3>& values);
    void AddNormals(const std::vector<engine::Vector3>& values);
    void AddColors(const std::vector<engine::Color>& values);
    // With absoluteIndex false each index is offset by the vertex count now, so a piece's indices go in
    // before its vertices.
    void AddTris(const std::vector<int>& indices, bool absoluteIndex);
    // Appends to `channel`, creating one new channel first when it does not exist yet. A channel more than
    // one beyond the last existing one is a programming error (std::logic_error).
    void AddUV(const std::vector<engine::Vector4>& values, int channel);

    // Writes into `mesh` (cleared first) or a new mesh: name, vertices, triangles (sub-mesh 0), normals,
    // colours when there are any, then every UV channel in order.
    std::shared_ptr<engine::Mesh> ToMesh(std::shared_ptr<engine::Mesh> mesh = nullptr) const;
};

}  // namespace fw::geometry
