/*
 * Ties meshes and materials to objects in the scene. A Renderer enters the RenderWorld when
 * enabled and leaves it when disabled or destroyed. Meshes and materials are shared until someone
 * asks for an own one: InstanceMesh and GetMaterial copy on first request and remember it in
 * instanced_ and owned_.
 */
#include <engine/core/transform.h>
#include <engine/render/render_world.h>
#include <engine/render/renderer.h>

#include <algorithm>

namespace engine {
void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    mesh_ = std::move(mesh);
    // A newly assigned mesh counts as shared again, so the next InstanceMesh makes a fresh copy.
    instanced_ = false;
}

const std::shared_ptr<Mesh>& MeshFilter::InstanceMesh() {
    if (!instanced_) {
        auto copy = mesh_ ? std::make_shared<Mesh>(*mesh_) : std::make_shared<Mesh>();
        copy->name = (mesh_ ? mesh_->name : gameObject().Name()) + " Instance";
        mesh_ = std::move(copy);
        instanced_ = true;
    }
    return mesh_;
}

Renderer::Renderer() {
    SetReceivesFrameCalls(false);
}

Renderer::~Renderer() {
    // OnDisable clears the pointer, so this only acts if the renderer is still registered.
    if (world_ != nullptr) {
        world_->Remove(*this);
    }
}

void Renderer::OnEnable() {
    world_ = &RenderWorld::Of(Scenes());
    world_->Add(*this);
}

void Renderer::OnDisable() {
    if (world_ != nullptr) {
        world_->Remove(*this);
        world_ = nullptr;
    }
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    // owned_ runs parallel to materials_, one flag per slot, and both must change size together.
    owned_.assign(materials_.size(), false);
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (materials_.empty()) {
        materials_.push_back(std::move(material));
        owned_.push_back(false);
    } else {
        materials_[0] = std::move(material);
        owned_[0] = false;
    }
}

void Renderer::OwnSlot(std::size_t slot) {
    // An empty slot stays unowned, so a material put there later is still copied on request.
    if (!owned_[slot] && materials_[slot]) {
        materials_[slot] = Material::Instantiate(*materials_[slot]);
        owned_[slot] = true;
    }
}

std::shared_ptr<Material> Renderer::GetMaterial() {
    if (materials_.empty()) {
        return nullptr;
    }
    OwnSlot(0);
    return materials_[0];
}

const std::vector<std::shared_ptr<Material>>& Renderer::GetMaterials() {
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        OwnSlot(i);
    }
    return materials_;
}

std::shared_ptr<Mesh> MeshRenderer::DrawnMesh() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->SharedMesh() : nullptr;
}

Bounds MeshRenderer::WorldBounds() const {
    std::shared_ptr<Mesh> mesh = DrawnMesh();
    const Transform& t = transform();
    if (!mesh) {
        return Bounds(t.Position(), Vector3::Zero());
    }
    const Bounds& local = mesh->GetBounds();
    Matrix4x4 m = t.LocalToWorldMatrix();
    Vector3 lo = local.Min();
    Vector3 hi = local.Max();
    Bounds world(m.MultiplyPoint(lo), Vector3::Zero());
    // The bits of corner pick the high or low side per axis: 5 is binary 101, so hi.x, lo.y, hi.z.
    // All eight corners are needed, because after a rotation any of them may be the outermost;
    // corner 0 already started the box.
    for (int corner = 1; corner < 8; ++corner) {
        world.Encapsulate(
            m.MultiplyPoint({corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z}));
    }
    return world;
}

}  // namespace engine
