/*
 * Collects vertices, normals, colours, triangle indices and UV channels in growing lists, which
 * ToMesh writes into an engine mesh. The lists are not checked against one another, so the caller
 * must keep the per-vertex ones in step. Relative indices count from the vertices already present,
 * so a part's triangles go in before its vertices.
 */
#include <fw/geometry/simple_mesh.h>

#include <stdexcept>

namespace fw::geometry {

std::vector<engine::Vector4> SimpleMesh::GetUV(int channel) const {
    if (channel < 0 || channel >= static_cast<int>(uvs.size())) {
        return {};
    }
    return uvs[static_cast<std::size_t>(channel)];
}

void SimpleMesh::AddVertices(const std::vector<engine::Vector3>& values) {
    vertices.insert(vertices.end(), values.begin(), values.end());
}

void SimpleMesh::AddNormals(const std::vector<engine::Vector3>& values) {
    normals.insert(normals.end(), values.begin(), values.end());
}

void SimpleMesh::AddColors(const std::vector<engine::Color>& values) {
    colors.insert(colors.end(), values.begin(), values.end());
}

// With 4 vertices stored, relative index 2 becomes 6; absolute indices are kept as given.
void SimpleMesh::AddTris(const std::vector<int>& indices, bool absoluteIndex) {
    const int offset = absoluteIndex ? 0 : VCount();
    tris.reserve(tris.size() + indices.size());
    for (int index : indices) {
        tris.push_back(index + offset);
    }
}

void SimpleMesh::AddUV(const std::vector<engine::Vector4>& values, int channel) {
    // A channel equal to the count opens a new one; a higher one would leave a gap.
    if (channel < 0 || channel > static_cast<int>(uvs.size())) {
        throw std::logic_error("SimpleMesh::AddUV: channel " + std::to_string(channel) +
                               " skips channels (there are " + std::to_string(uvs.size()) + ")");
    }
    if (channel == static_cast<int>(uvs.size())) {
        uvs.emplace_back();
    }
    auto& target = uvs[static_cast<std::size_t>(channel)];
    target.insert(target.end(), values.begin(), values.end());
}

std::shared_ptr<engine::Mesh> SimpleMesh::ToMesh(std::shared_ptr<engine::Mesh> mesh) const {
    if (!mesh) {
        mesh = std::make_shared<engine::Mesh>();
    }
    // Clearing first keeps a reused mesh from holding on to colours this builder does not have,
    // since empty colours are skipped below.
    mesh->Clear();
    mesh->name = name;
    mesh->SetVertices(vertices);
    mesh->SetTriangles(tris, 0);
    mesh->SetNormals(normals);
    if (!colors.empty()) {
        mesh->SetColors(colors);
    }
    for (std::size_t channel = 0; channel < uvs.size(); ++channel) {
        mesh->SetUVs(static_cast<int>(channel), uvs[channel]);
    }
    return mesh;
}

}  // namespace fw::geometry
