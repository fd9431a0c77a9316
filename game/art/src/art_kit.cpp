/*
 * Turns surfaces and art meshes into shared engine materials, textures and models, building each
 * on first request and handing back the stored one afterwards. A model getter builds an ArtMesh,
 * Resolve swaps its surface list for materials through MaterialFor and CarPaint, and those fetch
 * the earth and rock textures when a material needs them. One seed from the options feeds the
 * shaft, the ground and both of these textures. Car models are the exception: mesh and surfaces
 * are kept per kind, while the material list is put together on every call. AttachModel and
 * ApplyLook then carry the results into a game object and a scene's settings.
 */
#include <drill/art/art_kit.h>

#include <engine/core/game_object.h>
#include <engine/render/camera.h>
#include <engine/render/render_settings.h>
#include <engine/render/renderer.h>

#include <algorithm>
#include <functional>

namespace drill::art {

namespace {

// The kit is passed in because rock and earth need its textures; asking for them here also fills
// the kit's texture slots. There is no default case, and a value outside the enum ends at the
// plain white material below.
std::shared_ptr<engine::Material> MakeFor(Surface surface, ArtKit& kit) {
    switch (surface) {
        case Surface::RigPaint:
            return MakeRigPaintMaterial();
        case Surface::RigAccent:
            return MakeRigAccentMaterial();
        case Surface::RigMetal:
            return MakeRigMetalMaterial();
        case Surface::DrillSteel:
            return MakeDrillSteelMaterial();
        case Surface::Glass:
            return MakeGlassMaterial();
        case Surface::Rubber:
            return MakeRubberMaterial();
        case Surface::ContainerPaint:
            return MakeContainerPaintMaterial();
        case Surface::Lamp:
            return MakeLampMaterial();
        case Surface::Rock:
            return MakeRockMaterial(kit.RockTexture());
        case Surface::Earth:
            return MakeEarthMaterial(kit.EarthTexture());
        case Surface::Grass:
            return MakeGrassMaterial();
        case Surface::Road:
            return MakeRoadMaterial();
        case Surface::RoadMark:
            return MakeRoadMarkMaterial();
        case Surface::CarPaint:
            return MakeCarPaintMaterial(0);
        case Surface::Sky:
            return MakeSkyDomeMaterial();
    }
    return MakeLitMaterial("Unknown", engine::Color::White());
}

// Index into carMeshes_ and carSurfaces_. Every kind other than Compact shares slot 1, so a
// further kind needs a slot of its own here.
int CarSlot(CarKind kind) {
    return kind == CarKind::Compact ? 0 : 1;
}

// Index into heads_, from 0 to 2. An unlisted value falls back to 0, which keeps the index in
// range.
int HeadSlot(DrillHeadKind kind) {
    switch (kind) {
        case DrillHeadKind::Standart:
            return 0;
        case DrillHeadKind::Machine:
            return 1;
        case DrillHeadKind::Custom:
            return 2;
    }
    return 0;
}

}  // namespace

ArtKit::ArtKit(ArtKitOptions options) : options_(options) {
    // The kit's seed replaces whatever seed the caller put into the shaft options, so the shaft
    // varies together with the ground and the textures.
    options_.shaft.seed = options_.seed;
}

ArtKit& ArtKit::Shared() {
    // Built with default options on the first call; the language makes that construction thread
    // safe. The getters that fill the caches do no locking of their own.
    static ArtKit kit;
    return kit;
}

const std::shared_ptr<engine::Material>& ArtKit::MaterialFor(Surface surface) {
    // Car paint lives in paints_, keyed by its index. Sending it there keeps paint 0 a single
    // material whichever way it is asked for.
    if (surface == Surface::CarPaint) {
        return CarPaint(0);
    }
    auto it = materials_.find(surface);
    if (it == materials_.end()) {
        // MakeFor runs before the insertion and touches only the texture slots, not materials_, so
        // the map does not change under it.
        it = materials_.emplace(surface, MakeFor(surface, *this)).first;
    }
    return it->second;
}

const std::shared_ptr<engine::Material>& ArtKit::CarPaint(int index) {
    const int n = palette::kCarPaintCount;
    // The second modulo brings negative indices into 0..n-1: -1 gives (-1 + n) % n = n - 1, and n
    // gives 0. Wrapping before the lookup lets equal paints share one map entry.
    const int wrapped = ((index % n) + n) % n;
    auto it = paints_.find(wrapped);
    if (it == paints_.end()) {
        it = paints_.emplace(wrapped, MakeCarPaintMaterial(wrapped)).first;
    }
    return it->second;
}

// Keeps the order of art.surfaces, so material i belongs to submesh i of the mesh. The paint index
// matters only for CarPaint entries; other surfaces ignore it.
Model ArtKit::Resolve(const ArtMesh& art, int paint) {
    Model model{art.mesh, {}};
    for (Surface s : art.surfaces) {
        model.materials.push_back(s == Surface::CarPaint ? CarPaint(paint) : MaterialFor(s));
    }
    return model;
}

namespace {

// A generated texture whose pixels are made the first time something reads them (a renderer drawing it):
// runs that never draw, headless ones, skip the generation. Sampling settings are known up front.
std::shared_ptr<engine::Texture2D> Deferred(int width, int height, const char* name,
                                            std::function<std::shared_ptr<engine::Texture2D>()> make) {
    // The requested size is only provisional, at least 1 × 1 so that the texture can be created
    // before its pixels exist.
    auto texture = engine::Texture2D::Create(std::max(width, 1), std::max(height, 1), name);
    texture->wrapMode = engine::TextureWrapMode::Repeat;
    texture->filterMode = engine::FilterMode::Bilinear;
    // The source owns its generator, and the generators passed in below capture their options by
    // value, so nothing here refers back to the kit.
    texture->SetPixelSource([make = std::move(make)](engine::Texture2D& target) {
        std::shared_ptr<engine::Texture2D> made = make();
        // The generator may clamp its size, so the target takes the size actually made: a request
        // for 2 × 2 ends up 4 × 4, the smallest side allowed.
        target.Reinitialize(made->Width(), made->Height());
        target.SetPixels32(made->Pixels32());
        // Replaces the wrap and filter modes the texture had until now, including any set by a
        // material in the meantime.
        target.wrapMode = made->wrapMode;
        target.filterMode = made->filterMode;
        target.Apply();
    });
    return texture;
}

}  // namespace

const std::shared_ptr<engine::Texture2D>& ArtKit::EarthTexture() {
    if (!earthTexture_) {
        EarthTextureOptions o;
        o.width = options_.earthTextureSize;
        o.height = options_.earthTextureSize;
        o.seed = options_.seed;
        earthTexture_ = Deferred(o.width, o.height, "EarthTexture", [o] { return MakeEarthTexture(o); });
    }
    return earthTexture_;
}

const std::shared_ptr<engine::Texture2D>& ArtKit::RockTexture() {
    if (!rockTexture_) {
        const std::uint32_t seed = options_.seed;
        const int size = options_.rockTextureSize;
        rockTexture_ =
            Deferred(size, size, "RockTexture", [seed, size] { return MakeRockTexture(seed, size); });
    }
    return rockTexture_;
}

const std::shared_ptr<engine::Texture2D>& ArtKit::SkyGradient() {
    if (!skyGradient_) {
        skyGradient_ = MakeSkyGradientTexture();
    }
    return skyGradient_;
}

const std::shared_ptr<engine::Texture2D>& ArtKit::LeverTexture() {
    if (!leverTexture_) {
        leverTexture_ = MakeLeverTexture();
    }
    return leverTexture_;
}

const std::shared_ptr<engine::Texture2D>& ArtKit::DrillIconTexture() {
    if (!drillIcon_) {
        drillIcon_ = MakeDrillIconTexture();
    }
    return drillIcon_;
}

const std::shared_ptr<engine::Texture2D>& ArtKit::CoinIconTexture() {
    if (!coinIcon_) {
        coinIcon_ = MakeCoinIconTexture();
    }
    return coinIcon_;
}

const std::shared_ptr<engine::Texture2D>& ArtKit::KeyIconTexture() {
    if (!keyIcon_) {
        keyIcon_ = MakeKeyIconTexture();
    }
    return keyIcon_;
}

// Names match exactly, and a match builds the texture if it is not there yet. An unknown name
// gives null, so callers must check the result.
std::shared_ptr<engine::Texture2D> ArtKit::FindTexture(std::string_view name) {
    if (name == "art/lever") {
        return LeverTexture();
    }
    if (name == "art/drill_icon") {
        return DrillIconTexture();
    }
    if (name == "coins_icon") {
        return CoinIconTexture();
    }
    if (name == "keys_icon") {
        return KeyIconTexture();
    }
    if (name == "art/earth") {
        return EarthTexture();
    }
    if (name == "art/rock") {
        return RockTexture();
    }
    if (name == "art/sky") {
        return SkyGradient();
    }
    return nullptr;
}

const std::shared_ptr<engine::Material>& ArtKit::SkyboxMaterial() {
    if (!skybox_) {
        // MakeSkyboxMaterial switches the gradient to clamped wrapping, and this is the same
        // texture object that SkyGradient and FindTexture hand out.
        skybox_ = MakeSkyboxMaterial(SkyGradient());
    }
    return skybox_;
}

// Takes a plain function pointer, so only builders without parameters fit; one with parameters,
// even defaulted ones, needs its own getter like those further down.
const Model& ArtKit::Cached(std::optional<Model>& slot, ArtMesh (*make)()) {
    if (!slot) {
        slot = Resolve(make());
    }
    return *slot;
}

const Model& ArtKit::RigBody() {
    return Cached(rigBody_, &MakeRigBody);
}
const Model& ArtKit::Container() {
    return Cached(container_, &MakeContainer);
}
const Model& ArtKit::Cart() {
    return Cached(cart_, &MakeCart);
}
const Model& ArtKit::Arc() {
    return Cached(arc_, &MakeArc);
}
const Model& ArtKit::LeverHandle() {
    return Cached(lever_, &MakeLeverHandle);
}

const DrillHeadModel& ArtKit::DrillHead(DrillHeadKind kind) {
    std::optional<DrillHeadModel>& slot = heads_[static_cast<std::size_t>(HeadSlot(kind))];
    if (!slot) {
        const DrillHeadArt art = MakeDrillHead(kind);
        DrillHeadModel model;
        model.kind = kind;
        model.mount = Resolve(art.mount);
        // Resolves each part's art on its own, so every part gets its own mesh and material list,
        // while name and position pass through unchanged.
        auto parts = [this](const std::vector<DrillPartArt>& from) {
            std::vector<ModelPart> out;
            for (const DrillPartArt& p : from) {
                out.push_back({p.name, Resolve(p.art), p.position});
            }
            return out;
        };
        model.rotating = parts(art.rotating);
        model.wheelsY = parts(art.wheelsY);
        model.wheelsX = parts(art.wheelsX);
        // Stored only once complete: if a builder throws, the slot stays empty and the next call
        // starts again.
        slot = std::move(model);
    }
    return *slot;
}

const Model& ArtKit::ShaftSegment() {
    if (!shaft_) {
        shaft_ = Resolve(MakeShaftSegment(options_.shaft));
    }
    return *shaft_;
}

const Model& ArtKit::EarthCylinder() {
    if (!earthCylinder_) {
        earthCylinder_ = Resolve(MakeEarthCylinder());
    }
    return *earthCylinder_;
}

const Model& ArtKit::Ground() {
    if (!ground_) {
        ground_ = Resolve(MakeGround(80.0f, 80.0f, options_.seed));
    }
    return *ground_;
}

const Model& ArtKit::Road() {
    if (!road_) {
        road_ = Resolve(MakeRoad());
    }
    return *road_;
}

const Model& ArtKit::SkyDome() {
    if (!skyDome_) {
        skyDome_ = Resolve(MakeSkyDome());
    }
    return *skyDome_;
}

Model ArtKit::Car(CarKind kind, int paint) {
    const auto slot = static_cast<std::size_t>(CarSlot(kind));
    // The mesh pointer stands for both arrays, so mesh and surfaces have to be filled together.
    if (!carMeshes_[slot]) {
        ArtMesh art = MakeCar(kind);
        carMeshes_[slot] = art.mesh;
        carSurfaces_[slot] = art.surfaces;
    }
    // Resolved anew because the paint differs per car: paints 1 and 2 of one kind give two models
    // with the same mesh but different paint materials.
    return Resolve({carMeshes_[slot], carSurfaces_[slot]}, paint);
}

// The settings are always written; sun and camera are optional, and a null one is skipped.
void ArtKit::ApplyLook(engine::RenderSettings& settings, engine::Light* sun, engine::Camera* camera) {
    settings.ambientLight = look_.ambient;
    settings.ambientIntensity = 1.0f;
    settings.fog = true;
    settings.fogMode = engine::FogMode::Linear;
    settings.fogColor = look_.fogColor;
    settings.fogStartDistance = look_.fogStart;
    settings.fogEndDistance = look_.fogEnd;
    settings.skybox = SkyboxMaterial();
    if (sun != nullptr) {
        sun->type = engine::LightType::Directional;
        sun->color = look_.sunColor;
        sun->intensity = look_.sunIntensity;
        sun->transform().SetRotation(engine::Quaternion::Euler(look_.sunEuler));
    }
    if (camera != nullptr) {
        camera->backgroundColor = look_.background;
    }
}

engine::MeshRenderer& AttachModel(engine::GameObject& object, const Model& model) {
    object.AddComponent<engine::MeshFilter>(model.mesh);
    auto& renderer = object.AddComponent<engine::MeshRenderer>();
    // Material i is drawn on submesh i, the order Resolve kept. The materials are the kit's shared
    // ones, so changing one shows on every object that uses it.
    renderer.SetSharedMaterials(model.materials);
    return renderer;
}

}  // namespace drill::art
