#pragma once
// ArtKit: the one place the game scene gets its look from — meshes, materials, textures and the scene's
// light and sky settings, each built on first use and shared afterwards.
//
// How to plug it into a scene recipe:
//
//     drill::art::ArtKit& art = drill::art::ArtKit::Shared();      // or an ArtKit the scene owns
//     GameObject& body = Child(mover, "Body", art.Layout().body);
//     drill::art::AttachModel(body, art.RigBody());                // MeshFilter + MeshRenderer, all slots
//
//     // A drill head: the static mount on the head object, each moving part as a child at its position.
//     const drill::art::DrillHeadModel& head = art.DrillHead(drill::art::DrillHeadKind::Machine);
//     drill::art::AttachModel(headObject, head.mount);
//     for (const drill::art::ModelPart& part : head.rotating) {
//         GameObject& cutter = Child(headObject, part.name, part.position);
//         drill::art::AttachModel(cutter, part.model);             // MachineDrill::rotationPart entry
//     }
//
//     drill::art::AttachModel(earthCylinder, art.EarthCylinder()); // same shape as the unit cylinder
//     drill::art::AttachModel(segmentObject, art.ShaftSegment());   // one per LevelPart, z 0 .. -length
//     carRecipe: drill::art::AttachModel(body, art.Car(drill::art::CarKind::Pickup, paintIndex));
//     art.ApplyLook(engine::RenderWorld::Of(scenes).Settings(), sunLight, camera);
//     backend.Scenes().SetSpriteResolver([&art](const std::string& name) {    // desktop UI sprites
//         return platform::desktop::Sprite{art.FindTexture(name)};            // "art/lever", ...
//     });                                                                      //
//     image.SetSprite("art/lever")
//
// Models share their mesh and materials between every object that shows them; renderers that change a
// material (the earth cylinder's scroll) take their own copy through Renderer::GetMaterial, so the kit's
// materials stay as built.

#include <drill/art/materials.h>
#include <drill/art/meshes.h>
#include <drill/art/textures.h>

#include <engine/render/mesh.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Camera;
class GameObject;
class Light;
class MeshRenderer;
struct RenderSettings;
}  // namespace engine

namespace drill::art {

// A mesh with one material per submesh, ready for a MeshFilter and a MeshRenderer.
struct Model {
    std::shared_ptr<engine::Mesh> mesh;
    std::vector<std::shared_ptr<engine::Material>> materials;
};

// A moving part of a drill head, modelled about its pivot, placed at `position` in the head object.
struct ModelPart {
    std::string name;
    Model model;
    Vector3 position;
};

// See DrillHeadArt (meshes.h) for which part turns about which axis.
struct DrillHeadModel {
    DrillHeadKind kind = DrillHeadKind::Standart;
    Model mount;
    std::vector<ModelPart> rotating;
    std::vector<ModelPart> wheelsY;
    std::vector<ModelPart> wheelsX;
};

// Where the rig's parts fit together, relative to the mover (rig space: +Y up, drilling toward -Z).
struct RigLayout {
    Vector3 body{0, 0, 0};
    Vector3 container{0, -0.7f, 1.9f};  // on the deck, between the motor housing and the cabin
    Vector3 cart{0, -0.95f, 2.0f};      // under the deck
    Vector3 arc{0, -0.7f, 1.9f};        // astride the container
    Vector3 drillHead{0, 0, 0};         // every head's origin: on the axis at the front plate
    Vector3 camera{0, 4.4f, 5.5f};      // above the deck inside a radius-5 shaft, the head in view
    Vector3 cameraLookAt{0, -0.6f, -3.0f};
};

struct ArtKitOptions {
    std::uint32_t seed = 1;  // textures and wall bumps
    int earthTextureSize = 256;
    int rockTextureSize = 128;
    ShaftOptions shaft;  // the segment's seed is taken from `seed`
};

// The scene's light and atmosphere, for the directional light, the render settings and the camera.
struct Look {
    Vector3 sunEuler{50.0f, -30.0f, 0.0f};  // degrees, for the light's rotation
    engine::Color sunColor = palette::kSunLight;
    float sunIntensity = 1.0f;
    engine::Color ambient = palette::kAmbient;
    engine::Color fogColor = palette::kShaftGloom;  // the shaft fades into dusky earth ahead
    float fogStart = 20.0f;
    float fogEnd = 90.0f;
    engine::Color background = palette::kSkyTop;
};

// Owns every asset it has built and hands out shared references; assets live as long as the kit or the
// last object showing them. Main thread only. Shared() is a process-wide kit built on first use, so
// scene reloads reuse the meshes and textures.
class ArtKit {
  public:
    explicit ArtKit(ArtKitOptions options = {});
    ArtKit(const ArtKit&) = delete;
    ArtKit& operator=(const ArtKit&) = delete;

    static ArtKit& Shared();

    const ArtKitOptions& Options() const { return options_; }
    const RigLayout& Layout() const { return layout_; }
    const Look& SceneLook() const { return look_; }

    // One material per surface; CarPaint gives paint 0 (use CarPaint(index) for the others).
    const std::shared_ptr<engine::Material>& MaterialFor(Surface surface);
    const std::shared_ptr<engine::Material>& CarPaint(int index);
    // The materials of an art mesh's submeshes, with CarPaint resolved to paint `paint`.
    Model Resolve(const ArtMesh& art, int paint = 0);

    const std::shared_ptr<engine::Texture2D>& EarthTexture();
    const std::shared_ptr<engine::Texture2D>& RockTexture();
    const std::shared_ptr<engine::Texture2D>& SkyGradient();
    const std::shared_ptr<engine::Texture2D>& LeverTexture();
    const std::shared_ptr<engine::Texture2D>& DrillIconTexture();
    const std::shared_ptr<engine::Texture2D>& CoinIconTexture();
    const std::shared_ptr<engine::Texture2D>& KeyIconTexture();
    // The kit's textures by sprite name, for a UI sprite resolver: "art/lever", "art/drill_icon",
    // "art/earth", "art/rock", "art/sky", and the currency icons the HUD's sprite atlases name,
    // "coins_icon" and "keys_icon". Null for any other name.
    std::shared_ptr<engine::Texture2D> FindTexture(std::string_view name);
    // For RenderSettings::skybox: "_SkyTint", "_GroundColor" and the gradient.
    const std::shared_ptr<engine::Material>& SkyboxMaterial();

    const Model& RigBody();
    const Model& Container();
    const Model& Cart();
    const Model& Arc();
    const Model& LeverHandle();
    const DrillHeadModel& DrillHead(DrillHeadKind kind);

    const Model& ShaftSegment();
    const Model& EarthCylinder();
    const Model& Ground();
    const Model& Road();
    const Model& SkyDome();
    // The mesh is shared per kind, the paint per index (wrapping over the palette's paints).
    Model Car(CarKind kind, int paint);

    // Writes the look into the render settings (ambient, linear fog, skybox), and into the light and the
    // camera when given (sun rotation, colour and intensity; background colour).
    void ApplyLook(engine::RenderSettings& settings, engine::Light* sun = nullptr,
                   engine::Camera* camera = nullptr);

  private:
    const Model& Cached(std::optional<Model>& slot, ArtMesh (*make)());

    ArtKitOptions options_;
    RigLayout layout_;
    Look look_;
    std::map<Surface, std::shared_ptr<engine::Material>> materials_;
    std::map<int, std::shared_ptr<engine::Material>> paints_;
    std::shared_ptr<engine::Texture2D> earthTexture_, rockTexture_, skyGradient_, leverTexture_, drillIcon_,
        coinIcon_, keyIcon_;
    std::shared_ptr<engine::Material> skybox_;
    std::optional<Model> rigBody_, container_, cart_, arc_, lever_, shaft_, earthCylinder_, ground_, road_,
        skyDome_;
    std::array<std::optional<DrillHeadModel>, 3> heads_;
    std::array<std::shared_ptr<engine::Mesh>, 2> carMeshes_;
    std::array<std::vector<Surface>, 2> carSurfaces_;
};

// Adds a MeshFilter with the model's mesh and a MeshRenderer with its materials to `object`.
engine::MeshRenderer& AttachModel(engine::GameObject& object, const Model& model);

}  // namespace drill::art
