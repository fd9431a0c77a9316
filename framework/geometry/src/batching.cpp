/*
 * Merges scenery meshes per grid cell and material into combined chunks, and can undo it. Control
 * runs down from the area, which sorts source renderers into cells by position, to a cell, which
 * groups their submeshes by material, to a material batcher, which fills chunks and opens another
 * when one is full. The list of sources taken travels back up the same path, and the area switches
 * them off and remembers them. Undo destroys the chunk objects and switches those sources back on.
 * It has to run before the cells are rebuilt, which is why a new batch starts with it.
 */
#include <fw/geometry/batching.h>

#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <engine/log.h>

#include <algorithm>
#include <unordered_map>

namespace fw::geometry {

using engine::Vector3;
using engine::Vector4;

// ---- settings --------------------------------------------------------------------------------------------

std::string BatchSettings::Problem() const {
    // The index is checked when pivots are written, so an out-of-range UVIndex with Write off is
    // accepted.
    if (!Pivots.Write) {
        return {};
    }
    if (Pivots.UVIndex < 0 || Pivots.UVIndex >= engine::Mesh::kUvChannels) {
        return "Pivots.UVIndex " + std::to_string(Pivots.UVIndex) + " is not a UV channel (0 to " +
               std::to_string(engine::Mesh::kUvChannels - 1) + ")";
    }
    if ((Pivots.UVIndex == 0 && UV0) || (Pivots.UVIndex == 1 && UV1)) {
        return "Pivots.UVIndex " + std::to_string(Pivots.UVIndex) + " is also copied from the sources";
    }
    return {};
}

// Channels are created in order without gaps, so a high pivot index brings the lower ones along.
// With UV0 on, UV1 off and pivots in channel 2 the count is max(1, 3) = 3, and channel 1 is filled
// with zeros.
int BatchSettings::ChannelCount() const {
    int count = UV1 ? 2 : (UV0 ? 1 : 0);
    if (Pivots.Write) {
        count = std::max(count, Pivots.UVIndex + 1);
    }
    return count;
}

// ---- one source
// --------------------------------------------------------------------------------------------

int MeshBatcher::UsedVertexCount(const engine::Mesh& mesh, int submeshIndex) {
    // A submesh index outside the mesh counts as using no vertices, which matches Batch treating
    // it as nothing to add.
    if (submeshIndex < 0 || submeshIndex >= mesh.SubMeshCount()) {
        return 0;
    }
    // One flag per mesh vertex, so a vertex shared by several triangles is counted once: indices 0
    // 1 2 2 1 3 give 4.
    std::vector<bool> used(static_cast<std::size_t>(mesh.VertexCount()), false);
    int count = 0;
    for (int index : mesh.GetTriangles(submeshIndex)) {
        if (!used[static_cast<std::size_t>(index)]) {
            used[static_cast<std::size_t>(index)] = true;
            ++count;
        }
    }
    return count;
}

bool MeshBatcher::Batch(const BatchSettings& settings, SimpleMesh& chunk, const engine::MeshFilter& filter,
                        int submeshIndex, const engine::Transform& target) {
    const std::shared_ptr<engine::Mesh>& mesh = filter.SharedMesh();
    // True here means there is nothing left to place, not that vertices were added. A material
    // slot beyond the last submesh ends up here, and the caller then counts the source as done.
    if (!mesh || submeshIndex < 0 || submeshIndex >= mesh->SubMeshCount()) {
        return true;  // nothing to add
    }
    // The test comes before the chunk is touched, so after false the caller can offer the same
    // submesh to another chunk. Exactly the limit still fits: 64,000 vertices plus 1,000 is
    // accepted, plus 1,001 is not.
    if (chunk.VCount() + UsedVertexCount(*mesh, submeshIndex) > kVertexLimit) {
        return false;
    }
    const engine::Transform& source = filter.transform();
    // Goes from source space through world space to the chunk's space, so the geometry stays where
    // it was in the world wherever the chunk object sits.
    const engine::Matrix4x4 toTarget = target.WorldToLocalMatrix() * source.LocalToWorldMatrix();
    const engine::Quaternion normalRotation = target.Rotation().Inverse() * source.Rotation();
    // The source's own position in the chunk's space. It is the same for each vertex appended
    // below, so a shader can tell the merged objects apart.
    const Vector3 pivot = target.InverseTransformPoint(source.Position());

    // Only the vertices this submesh uses, renumbered in first-use order.
    std::unordered_map<int, int> remap;
    // Position in this list is the new index and the value is the old one. Source indices 7 3 7
    // become 0 1 0, with order holding 7 3.
    std::vector<int> order;
    std::vector<int> tris;
    const std::vector<int>& sourceTris = mesh->GetTriangles(submeshIndex);
    tris.reserve(sourceTris.size());
    for (int index : sourceTris) {
        auto [it, added] = remap.emplace(index, static_cast<int>(order.size()));
        if (added) {
            order.push_back(index);
        }
        tris.push_back(it->second);
    }
    // Must come before the vertices are appended, because relative indices are offset by the
    // chunk's present vertex count. With 100 vertices already in the chunk, index 0 becomes 100.
    chunk.AddTris(tris, false);

    const std::vector<Vector3>& vertices = mesh->Vertices();
    const std::vector<Vector3>& normals = mesh->Normals();
    const std::vector<engine::Color>& colors = mesh->Colors();
    const int channels = settings.ChannelCount();
    // A channel created now is padded with zeros for the vertices already in the chunk. Each
    // channel is then as long as the vertex list, and the loop below keeps it so by pushing one
    // value per channel per vertex.
    while (static_cast<int>(chunk.uvs.size()) < channels) {
        chunk.uvs.emplace_back(static_cast<std::size_t>(chunk.VCount()), Vector4{});
    }
    for (int index : order) {
        const auto i = static_cast<std::size_t>(index);
        chunk.vertices.push_back(toTarget.MultiplyPoint(vertices[i]));
        // A source without normals gets an upward one, so the normal list stays as long as the
        // vertex list.
        chunk.normals.push_back(i < normals.size() ? normalRotation * normals[i] : Vector3{0, 1, 0});
        if (settings.Colors) {
            chunk.colors.push_back(i < colors.size() ? colors[i] : engine::Color::White());
        }
        for (int channel = 0; channel < channels; ++channel) {
            Vector4 value{};
            if (settings.Pivots.Write && channel == settings.Pivots.UVIndex) {
                // Problem() has refused a pivot channel that is also copied from the sources, so
                // this branch does not displace a requested UV.
                value = {pivot.x, pivot.y, pivot.z, 0};
            } else if ((channel == 0 && settings.UV0) || (channel == 1 && settings.UV1)) {
                const std::vector<Vector4>& uv = mesh->UvChannel(channel);
                value = i < uv.size() ? uv[i] : Vector4{};
            }
            chunk.uvs[static_cast<std::size_t>(channel)].push_back(value);
        }
    }
    return true;
}

// ---- one material ----------------------------------------------------------------------------------------

void PatchMaterialBatcher::OpenChunk(Vector3 pivot, const std::string& postfix) {
    // The number is taken before the new filter is stored, so the chunks of one material count
    // from 0.
    const std::string name = "patch-" + postfix + "-" + (material_ ? material_->name : std::string()) + "-" +
                             std::to_string(filters_.size());
    engine::GameObject& object = parent_->gameObject().GetScene().CreateGameObject(name, parent_);
    object.transform().SetLocalPosition(pivot);
    auto& filter = object.AddComponent<engine::MeshFilter>();
    object.AddComponent<engine::MeshRenderer>(material_);
    // The weak reference and the mesh description are added together, so index i in both lists
    // means the same chunk. Batch and Dispose rely on that pairing.
    filters_.emplace_back(filter);
    simpleMeshes_.emplace_back();
    simpleMeshes_.back().name = name;
}

std::vector<engine::GameObject*> PatchMaterialBatcher::Batch(const BatchSettings& settings,
                                                             const std::vector<MeshFilterData>& sources,
                                                             Vector3 pivot, const std::string& postfix) {
    std::vector<engine::GameObject*> switchedOff;
    OpenChunk(pivot, postfix);
    for (const MeshFilterData& source : sources) {
        // Read again for each source, since the last chunk changes whenever one is opened.
        const engine::Transform& target = filters_.back().Get()->transform();
        if (MeshBatcher::Batch(settings, simpleMeshes_.back(), *source.Filter, source.SubmeshIndex, target)) {
            // A source with several submeshes can be listed more than once, by this batcher or by
            // those of other materials. AreaBatcher::Batch copes with the repeats.
            switchedOff.push_back(&source.Filter->gameObject());
            continue;
        }
        if (simpleMeshes_.back().VCount() == 0) {
            // Even an empty chunk cannot take it: opening another would never end.
            engine::log::Error("AreaBatcher: " + source.Filter->gameObject().Name() + " uses " +
                               std::to_string(MeshBatcher::UsedVertexCount(*source.Filter->SharedMesh(),
                                                                           source.SubmeshIndex)) +
                               " vertices, more than the " + std::to_string(MeshBatcher::kVertexLimit) +
                               " a combined mesh holds; it is left as it is");
            continue;
        }
        // The full chunk already holds other sources, so this one gets a fresh chunk. Earlier
        // chunks are not tried again, and later sources go to the newest one.
        OpenChunk(pivot, postfix);
        const engine::Transform& next = filters_.back().Get()->transform();
        if (MeshBatcher::Batch(settings, simpleMeshes_.back(), *source.Filter, source.SubmeshIndex, next)) {
            switchedOff.push_back(&source.Filter->gameObject());
        }
    }
    // Engine meshes are built once, after the last source is placed, so no chunk is uploaded
    // repeatedly while it grows. A chunk whose object has gone meanwhile is skipped.
    for (std::size_t i = 0; i < filters_.size(); ++i) {
        if (engine::MeshFilter* filter = filters_[i].Get()) {
            filter->SetSharedMesh(simpleMeshes_[i].ToMesh());
        }
    }
    return switchedOff;
}

// Chunk objects that were already destroyed give a null reference and are passed over. Clearing
// both lists together keeps them paired and restarts the chunk numbering at 0.
void PatchMaterialBatcher::Dispose() {
    for (const auto& filter : filters_) {
        if (engine::MeshFilter* f = filter.Get()) {
            f->gameObject().GetScene().Manager().DestroyImmediate(f->gameObject());
        }
    }
    filters_.clear();
    simpleMeshes_.clear();
}

// ---- one cell
// ------------------------------------------------------------------------------------------------

PatchBatcher::PatchBatcher(std::string name, engine::Bounds bounds, engine::Transform& parent,
                           const std::vector<engine::MeshRenderer*>& renderers)
    : name_(std::move(name)), renderers_(renderers), transform_(&parent), bounds_(bounds) {
    for (engine::MeshRenderer* renderer : renderers_) {
        // Init passes on renderers whose object also has a mesh filter, and the material batcher
        // dereferences this pointer without a check. Another caller has to keep to the same rule.
        auto* filter = renderer->gameObject().GetComponent<engine::MeshFilter>();
        const auto& materials = renderer->SharedMaterials();
        for (std::size_t slot = 0; slot < materials.size(); ++slot) {
            if (!materials[slot]) {
                engine::log::Error(renderer->gameObject().Name() + " has no material!");
                continue;
            }
            // Materials are compared by pointer, so two equal copies of a material form two
            // groups. Groups stay in the order they are first met, which also fixes the order in
            // which chunks are created.
            auto it = std::find_if(materialMapping_.begin(), materialMapping_.end(),
                                   [&](const auto& entry) { return entry.first == materials[slot]; });
            if (it == materialMapping_.end()) {
                materialMapping_.emplace_back(materials[slot], std::vector<MeshFilterData>{});
                it = materialMapping_.end() - 1;
            }
            // The slot number doubles as the submesh index: the material in slot 1 draws submesh
            // 1.
            it->second.push_back(MeshFilterData{filter, static_cast<int>(slot)});
        }
    }
}

std::vector<engine::GameObject*> PatchBatcher::Batch(const BatchSettings& settings) {
    std::vector<engine::GameObject*> switchedOff;
    for (const auto& [material, sources] : materialMapping_) {
        // Each call adds another set of material batchers, so a second batch without Dispose in
        // between would create a second set of chunks.
        materialPatches_.emplace_back(*transform_, material);
        std::vector<engine::GameObject*> done =
            materialPatches_.back().Batch(settings, sources, bounds_.center, name_);
        switchedOff.insert(switchedOff.end(), done.begin(), done.end());
    }
    return switchedOff;
}

void PatchBatcher::Dispose() {
    for (PatchMaterialBatcher& patch : materialPatches_) {
        patch.Dispose();
    }
    materialPatches_.clear();
}

// ---- the area
// ------------------------------------------------------------------------------------------------

void AreaBatcher::OnValidate() {
    // This catches the case where all three counts are zero. A single zero is raised by Init, so
    // {0, 2, 1} ends up as {1, 2, 1}.
    if (segmentCounts == std::array<int, 3>{0, 0, 0}) {
        segmentCounts = {1, 1, 1};
    }
    if (batchingRoot == nullptr) {
        batchingRoot = &transform();
    }
    // The created root is kept in the field, so later calls reuse it instead of adding another
    // child.
    if (patchesRoot == nullptr) {
        engine::GameObject& root = gameObject().GetScene().CreateGameObject("PatchesRoot", &transform());
        root.transform().SetLocalPosition({});
        root.transform().SetLocalScale({1, 1, 1});
        patchesRoot = &root.transform();
    }
    Init();
}

void AreaBatcher::Init() {
    // Dropping the cells drops their references to chunk objects but does not destroy those
    // objects. Batch therefore calls Dispose before it gets here.
    patches_.clear();
    if (batchingRoot == nullptr || patchesRoot == nullptr) {
        return;
    }
    for (int& count : segmentCounts) {
        count = std::max(count, 1);
    }
    std::vector<engine::MeshRenderer*> sources;
    for (engine::MeshFilter* filter : batchingRoot->GetComponentsInChildren<engine::MeshFilter>(false)) {
        // Chunks carry a filter and a renderer too, and patchesRoot may lie under batchingRoot.
        // Without this test, combined meshes would be gathered as sources.
        if (filter->transform().IsChildOf(*patchesRoot)) {
            continue;
        }
        if (auto* renderer = filter->gameObject().GetComponent<engine::MeshRenderer>()) {
            sources.push_back(renderer);
        }
    }
    const Vector3 cell{boundingBox.x / static_cast<float>(segmentCounts[0]),
                       boundingBox.y / static_cast<float>(segmentCounts[1]),
                       boundingBox.z / static_cast<float>(segmentCounts[2])};
    // The extra half cell makes the centres below come out right with i + 1. For a box 10 wide in
    // 2 segments around 0, the origin is -2.5 - 5 = -7.5 and the centres are -2.5 and 2.5.
    const Vector3 origin = batchingRoot->Position() - cell * 0.5f - boundingBox * 0.5f + center;
    const int x = segmentCounts[0];
    const int y = segmentCounts[1];
    const int z = segmentCounts[2];
    std::vector<bool> taken(sources.size(), false);
    std::vector<PatchBatcher> cells;
    cells.reserve(static_cast<std::size_t>(x * y * z));
    std::vector<std::pair<int, PatchBatcher>> indexed;
    for (int i = 0; i < x; ++i) {
        for (int j = 0; j < y; ++j) {
            for (int k = 0; k < z; ++k) {
                const Vector3 centre =
                    origin + Vector3{cell.x * static_cast<float>(i + 1), cell.y * static_cast<float>(j + 1),
                                     cell.z * static_cast<float>(k + 1)};
                const engine::Bounds box(centre, cell);
                std::vector<engine::MeshRenderer*> inside;
                for (std::size_t s = 0; s < sources.size(); ++s) {
                    // The object's position decides the cell, not the extent of its mesh. A mesh
                    // that reaches into neighbouring cells stays whole, and an object positioned
                    // outside the grid is not batched.
                    const Vector3 p = sources[s]->transform().Position();
                    const Vector3 lo = box.Min();
                    const Vector3 hi = box.Max();
                    if (!taken[s] && p.x >= lo.x && p.y >= lo.y && p.z >= lo.z && p.x <= hi.x &&
                        p.y <= hi.y && p.z <= hi.z) {
                        taken[s] = true;  // an object on a shared face belongs to the first cell only
                        inside.push_back(sources[s]);
                    }
                }
                // x counts fastest, then y, then z. In a 2 x 3 x 4 grid, cell (1, 2, 3) is 1 + 2 *
                // 2 + 6 * 3 = 23, the last of 24.
                const int index = i + x * j + x * y * k;
                indexed.emplace_back(index, PatchBatcher(std::to_string(index), box, *patchesRoot, inside));
            }
        }
    }
    // The loops above run z fastest while the index runs x fastest, so sorting is what makes
    // patches_[n] the cell named n.
    std::sort(indexed.begin(), indexed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [index, patch] : indexed) {
        patches_.push_back(std::move(patch));
    }
}

bool AreaBatcher::Batch() {
    // Runs before the settings are checked, so a refused batch still leaves the previous one
    // undone.
    Dispose();
    if (const std::string problem = settings.Problem(); !problem.empty()) {
        engine::log::Error("AreaBatcher \"" + gameObject().Name() + "\": " + problem + "; nothing batched");
        return false;
    }
    OnValidate();
    for (PatchBatcher& patch : patches_) {
        for (engine::GameObject* source : patch.Batch(settings)) {
            // Skips repeats of a source already switched off in this loop, as well as objects that
            // were off beforehand, so each object is recorded at most once.
            if (source->ActiveSelf()) {
                source->SetActive(false);
                switchedOff_.emplace_back(*source);
            }
        }
    }
    patchesFilters_ = patchesRoot->GetComponentsInChildren<engine::MeshFilter>(true);
    return true;
}

void AreaBatcher::Dispose() {
    // These are raw pointers to chunk filters, so they are dropped before the objects they point
    // to are destroyed.
    patchesFilters_.clear();
    for (PatchBatcher& patch : patches_) {
        patch.Dispose();
    }
    ManualDispose();
}

void AreaBatcher::ManualDispose() {
    // Everything under patchesRoot goes, whoever created it, so nothing that should survive may be
    // placed there.
    if (patchesRoot != nullptr) {
        engine::SceneManager& scenes = gameObject().GetScene().Manager();
        // The loop ends because DestroyImmediate takes the child out of the hierarchy at once. A
        // deferred destroy would leave the count unchanged.
        while (patchesRoot->ChildCount() > 0) {
            scenes.DestroyImmediate(patchesRoot->GetChild(patchesRoot->ChildCount() - 1)->gameObject());
        }
    }
    // Only what the batch switched off: objects a designer had off before stay off.
    for (const auto& source : switchedOff_) {
        if (engine::GameObject* object = source.Get()) {
            object->SetActive(true);
        }
    }
    // With the list emptied, a second call switches nothing on, even if someone has turned a
    // former source off since.
    switchedOff_.clear();
}

}  // namespace fw::geometry
