#pragma once
// Draws the engine's rendering model with the GlRenderer: every enabled camera in depth order with the
// enabled mesh renderers and playing particle systems, lit by the first directional light and the scene
// ambient, then the UI of the scene manager's canvases in their sorting order.
//
// What it reads: MeshFilter meshes (every submesh with its material slot), material "_Color", "_MainTex"
// and its scale and offset, the render queue (transparent from render_queue::kTransparent on); shaders
// named "Unlit/..." , "UI/...", "Sprites/..." or "Skybox/..." are drawn without lighting. A camera that
// clears to the skybox gets a vertical sky gradient: the skybox material's "_SkyTint" (top) and
// "_GroundColor" (bottom) when set, else one derived from the camera's background colour. UI images take
// their texture from the sprite resolver (by sprite name), else from the built-in shapes, else from their
// material's "_MainTex"; a material's "_GrayscaleAmount" (0 colour .. 1 grey) greys meshes and images.
// Sliced images keep their sprite's borders. Text uses the default font, or a font named by file
// ("DejaVuSans-Bold", or a path to a .ttf). When the first graphic drawn is a plain colour over the whole
// frame (a window dimming the game behind it), it is given to the renderer as the scene tint instead of
// being blended over every pixel: the picture is the same, without a full-screen translucent pass.
//
// Built-in shapes (white, anti-aliased, for tinting): "builtin/rounded" (a rounded rectangle with 24-unit
// corners when sliced), "builtin/round" (a disc; sliced, a pill with 64-unit ends), "builtin/soft" (a soft
// round glow).
//
// Ownership: borrows the GlRenderer (which must outlive it); keeps only identity tables for the GPU
// caches (weak references, so it never keeps an engine asset alive). Main thread only.

#include <engine/math.h>
#include <engine/ui/rich_text.h>
#include <platform/desktop/gl_renderer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class Camera;
class Mesh;
class ParticleSystem;
class SceneManager;
class Texture;
class Texture2D;
class Material;
}  // namespace engine
namespace engine::ui {
struct UiElement;
}  // namespace engine::ui

namespace platform::desktop {

// A sprite as the UI draws it: a texture, the part of it that is the sprite, and nine-slice borders.
struct Sprite {
    std::shared_ptr<engine::Texture2D> texture;  // null: not found
    engine::Rect uv{0, 0, 1, 1};
    engine::Vector4 border{};  // left, bottom, right, top in texture pixels (= canvas units when sliced)
};

class SceneRenderer {
  public:
    using SpriteResolver = std::function<Sprite(const std::string& name)>;

    explicit SceneRenderer(GlRenderer& renderer);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    void SetSpriteResolver(SpriteResolver resolver) { spriteResolver_ = std::move(resolver); }

    // Draws one frame of `width` × `height` pixels (the backend's screen). Does not present.
    void Render(engine::SceneManager& scenes, int width, int height);

  private:
    struct MeshSlot {
        std::weak_ptr<engine::Mesh> mesh;
        std::uint64_t id;
    };
    std::uint64_t MeshId(const std::shared_ptr<engine::Mesh>& mesh);
    const TextureView* ViewOf(const engine::Texture* texture);
    void SurfaceOf(const engine::Material* material, SurfaceParams& out);
    void DrawScene(engine::SceneManager& scenes);
    ShadingParams ShadingOf();
    void DrawVignette(const engine::Material& material, const MeshView& mesh);
    void DrawParticles(engine::SceneManager& scenes, const engine::Camera& camera);
    void DrawUi(std::span<const engine::ui::UiElement> elements, const engine::ui::UiElement* dim, int width,
                int height);
    const engine::ui::UiElement* SceneDim(std::span<const engine::ui::UiElement> elements, int width,
                                          int height) const;
    Font* FontNamed(const std::string& name);
    const Sprite* BuiltinSprite(const std::string& name);

    GlRenderer& gl_;
    SpriteResolver spriteResolver_;
    std::unordered_map<const engine::Mesh*, MeshSlot> meshIds_;
    std::uint64_t nextMeshSerial_ = 1;
    std::uint64_t frames_ = 0;
    // One view per texture id, kept across frames so pointers handed to the renderer stay valid.
    std::unordered_map<std::uint64_t, TextureView> textureViews_;
    std::unordered_map<std::string, std::unique_ptr<Font>> fonts_;
    std::unordered_map<std::string, Sprite> builtins_;
    Sprite resolved_;  // the resolver's answer for the image being drawn
    // Particles of this frame as one camera-facing quad mesh.
    std::vector<engine::ui::PlacedRun> placedRuns_;
    std::vector<engine::Vector3> particlePositions_;
    std::vector<engine::Color> particleColors_;
    std::vector<engine::Vector2> particleUvs_;
    std::vector<std::uint32_t> particleIndices_;
    std::vector<engine::ParticleSystem*> particleSystems_;
    std::shared_ptr<engine::Texture2D> particleTexture_;
    bool lutWarned_ = false;
};

}  // namespace platform::desktop
