#pragma once
// Mesh filter and renderers: which mesh an object shows and with which materials.

#include <engine/core/component.h>
#include <engine/render/bounds.h>
#include <engine/render/material.h>
#include <engine/render/mesh.h>

#include <memory>
#include <vector>

namespace engine {

class RenderWorld;

// Holds the mesh of its object. The shared mesh is an asset others may hold too; InstanceMesh() gives this
// object its own copy the first time it is asked (so changing it never touches other objects), and hands
// back that copy afterwards. Setting a shared mesh drops the copy.
class MeshFilter : public Component {
  public:
    MeshFilter() { SetReceivesFrameCalls(false); }
    explicit MeshFilter(std::shared_ptr<Mesh> mesh) : MeshFilter() { SetSharedMesh(std::move(mesh)); }

    const std::shared_ptr<Mesh>& SharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    // Never null: an object without a mesh gets a new empty one.
    const std::shared_ptr<Mesh>& InstanceMesh();
    bool HasInstanceMesh() const { return instanced_; }

  private:
    std::shared_ptr<Mesh> mesh_;
    bool instanced_ = false;
};

// Base of everything that draws: the material slots (one per submesh) and the switches a renderer reads.
// Enabled renderers on active objects are listed in their world's RenderWorld::Renderers() for the
// backend, in enable order.
// Materials follow the same shared-or-own rule as meshes: SharedMaterial(s) are the assets, GetMaterial(s)
// replace each slot by this renderer's own copy on first use.
class Renderer : public Component {
  public:
    ~Renderer() override;

    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // Slot 0, or null when there are no slots.
    std::shared_ptr<Material> SharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    // Sets slot 0 (creating it when there are no slots).
    void SetSharedMaterial(std::shared_ptr<Material> material);

    // This renderer's own copy of slot 0 (null when the slot is empty).
    std::shared_ptr<Material> GetMaterial();
    const std::vector<std::shared_ptr<Material>>& GetMaterials();

    bool castShadows = true;
    bool receiveShadows = true;
    int sortingOrder = 0;

    // World-space box of what is drawn.
    virtual Bounds WorldBounds() const = 0;

  protected:
    Renderer();
    void OnEnable() override;
    void OnDisable() override;

  private:
    void OwnSlot(std::size_t slot);

    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> owned_;
    RenderWorld* world_ = nullptr;  // while listed
};

// Draws the mesh of the MeshFilter on its object.
class MeshRenderer : public Renderer {
  public:
    MeshRenderer() = default;
    explicit MeshRenderer(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }

    // The filter's mesh (its own copy when it has one), or null.
    std::shared_ptr<Mesh> DrawnMesh() const;
    // The mesh bounds carried through the object's transform; a zero box at the object without a mesh.
    Bounds WorldBounds() const override;
};

}  // namespace engine
