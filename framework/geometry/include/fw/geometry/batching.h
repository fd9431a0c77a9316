#pragma once
// Mesh batching: scenery meshes under a root are merged per grid cell and material into combined meshes
// of at most 65,000 vertices, and the sources are switched off; the merge can be undone.
//
// Choices worth knowing:
// - An object on a face shared by two cells goes to the first of them only, so nothing is drawn twice.
// - A submesh brings only the vertices its triangles use, so a multi-material mesh is not copied whole
//   once per material.
// - Every chunk carries the same vertex attributes: a source without colours adds white, one without a
//   requested UV channel adds zeros, so the engine mesh never refuses an attribute for its length.
// - A source above the vertex limit cannot fit any chunk: it is reported and left as it is.
// - Undo switches back on exactly the objects the batch switched off.
//
// Ownership: the created objects live under `patchesRoot` in the scene; the batcher keeps weak references.

#include <fw/geometry/simple_mesh.h>

#include <engine/core/component.h>
#include <engine/core/object.h>
#include <engine/core/transform.h>
#include <engine/render/renderer.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace fw::geometry {

struct PivotsSettings {
    bool Write = false;  // each source object's pivot into a UV channel
    int UVIndex = 2;
};

struct BatchSettings {
    bool Colors = false;
    bool UV0 = true;
    bool UV1 = false;
    PivotsSettings Pivots;

    // Empty when usable; otherwise why not (a pivot channel that collides with a copied UV channel or
    // lies outside the mesh's channels).
    std::string Problem() const;
    // Channels every chunk carries: up to the highest one requested.
    int ChannelCount() const;
};

struct MeshFilterData {
    engine::MeshFilter* Filter = nullptr;
    int SubmeshIndex = 0;
};

class MeshBatcher {
  public:
    static constexpr int kVertexLimit = 65000;  // below the 65,535 of 16-bit indices

    // Appends one source submesh to `chunk`, placed in `target`'s local space. False when it does not fit
    // under the vertex limit.
    static bool Batch(const BatchSettings& settings, SimpleMesh& chunk, const engine::MeshFilter& filter,
                      int submeshIndex, const engine::Transform& target);
    // The vertices the submesh's triangles use.
    static int UsedVertexCount(const engine::Mesh& mesh, int submeshIndex);
};

// One material in one cell: its chunks.
class PatchMaterialBatcher {
  public:
    PatchMaterialBatcher(engine::Transform& parent, std::shared_ptr<engine::Material> material)
        : parent_(&parent), material_(std::move(material)) {}
    // Returns the sources it switched off.
    std::vector<engine::GameObject*> Batch(const BatchSettings& settings,
                                           const std::vector<MeshFilterData>& sources, engine::Vector3 pivot,
                                           const std::string& postfix);
    void Dispose();
    const std::vector<engine::WeakRef<engine::MeshFilter>>& Filters() const { return filters_; }

  private:
    void OpenChunk(engine::Vector3 pivot, const std::string& postfix);

    engine::Transform* parent_;
    std::shared_ptr<engine::Material> material_;
    std::vector<engine::WeakRef<engine::MeshFilter>> filters_;
    std::vector<SimpleMesh> simpleMeshes_;
};

// One grid cell.
class PatchBatcher {
  public:
    PatchBatcher(std::string name, engine::Bounds bounds, engine::Transform& parent,
                 const std::vector<engine::MeshRenderer*>& renderers);
    std::vector<engine::GameObject*> Batch(const BatchSettings& settings);
    void Dispose();

    const std::string& Name() const { return name_; }
    const engine::Bounds& Bounds() const { return bounds_; }
    std::size_t MaterialCount() const { return materialMapping_.size(); }

  private:
    std::string name_;
    std::vector<engine::MeshRenderer*> renderers_;
    std::vector<std::pair<std::shared_ptr<engine::Material>, std::vector<MeshFilterData>>> materialMapping_;
    std::vector<PatchMaterialBatcher> materialPatches_;
    engine::Transform* transform_;
    engine::Bounds bounds_;
};

class AreaBatcher : public engine::Component {
  public:
    engine::Vector3 center{};
    engine::Vector3 boundingBox{10, 10, 10};
    std::array<int, 3> segmentCounts{1, 1, 1};
    BatchSettings settings;
    engine::Transform* batchingRoot = nullptr;  // null: this object
    engine::Transform* patchesRoot = nullptr;   // null: a new child "PatchesRoot"

    // The defaults above applied to what is missing, then the grid built.
    void OnValidate();
    void Init();
    // Undoes any previous batch, then batches every cell. False (nothing batched) with an error logged
    // when the settings cannot work.
    bool Batch();
    void Dispose();
    void ManualDispose();

    const std::vector<engine::MeshFilter*>& Patches() const { return patchesFilters_; }
    bool Batched() const { return !patchesFilters_.empty(); }
    const std::vector<PatchBatcher>& Cells() const { return patches_; }

  private:
    std::vector<engine::MeshFilter*> patchesFilters_;
    std::vector<PatchBatcher> patches_;
    std::vector<engine::WeakRef<engine::GameObject>> switchedOff_;
};

}  // namespace fw::geometry
