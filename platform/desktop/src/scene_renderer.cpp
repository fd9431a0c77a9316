/*
 * Draws the engine's scenes and UI by translating engine objects into the plain structs a
 * GlRenderer takes. Render is the frame's entry point: it fetches the UI elements, turns a
 * full-screen dimming image into a scene tint, draws each screen camera with its meshes and
 * particles, then draws the UI canvas on top. The structs mostly borrow pointers and spans from
 * engine objects or from member buffers, so these must stay unchanged until the draw call returns.
 * Tables of mesh ids, texture views, built-in sprites and fonts persist between frames.
 */
#include <platform/desktop/scene_renderer.h>

#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <engine/core/transform.h>
#include <engine/log.h>
#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/mesh.h>
#include <engine/render/particle_system.h>
#include <engine/render/render_world.h>
#include <engine/render/renderer.h>
#include <engine/render/shader.h>
#include <engine/render/texture.h>
#include <engine/ui/canvas.h>
#include <engine/ui/graphic.h>
#include <engine/ui/ui_system.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace platform::desktop {

using engine::Color;
using engine::Matrix4x4;
using engine::Vector3;

namespace {

static_assert(sizeof(engine::Color32) == 4, "Color32 pixels are uploaded as RGBA8 bytes");
// Submesh index goes in the low bits of a mesh's cache id.
constexpr std::uint64_t kSubmeshBits = 4;
// Sixteen ids per mesh: the serial number sits above the low 4 bits and the submesh index inside
// them. Raising the limit means raising kSubmeshBits, or ids of neighbouring meshes would overlap.
constexpr int kMaxSubmeshes = 1 << kSubmeshBits;

// Searching backwards from position 0 can match only at the very start, so the rest of the string
// is not scanned.
bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Lighting is decided by the shader's name alone: "Unlit/Color" is drawn unlit, while a name with
// none of these prefixes is lit.
bool UnlitShader(const std::string& name) {
    return StartsWith(name, "Unlit") || StartsWith(name, "UI") || StartsWith(name, "Sprites") ||
           StartsWith(name, "Skybox");
}

// Repeat leaves the switch and shares the final return, which also catches a value outside the
// enum.
TextureWrap WrapOf(engine::TextureWrapMode m) {
    switch (m) {
        case engine::TextureWrapMode::Clamp:
            return TextureWrap::Clamp;
        case engine::TextureWrapMode::Mirror:
            return TextureWrap::Mirror;
        case engine::TextureWrapMode::Repeat:
            break;
    }
    return TextureWrap::Repeat;
}

// Bilinear is the fallback in the same way as Repeat is in WrapOf.
TextureFilter FilterOf(engine::FilterMode m) {
    switch (m) {
        case engine::FilterMode::Point:
            return TextureFilter::Point;
        case engine::FilterMode::Trilinear:
            return TextureFilter::Trilinear;
        case engine::FilterMode::Bilinear:
            break;
    }
    return TextureFilter::Bilinear;
}

// Relies on the anchors being numbered row by row from the top left, three to a row. Value 5 gives
// 5 % 3 = 2, right, and 5 / 3 = 1, middle.
void AlignOf(engine::ui::TextAnchor a, TextStyle& style) {
    const int i = static_cast<int>(a);
    style.hAlign = i % 3 == 0 ? HAlign::Left : (i % 3 == 1 ? HAlign::Center : HAlign::Right);
    style.vAlign = i / 3 == 0 ? VAlign::Top : (i / 3 == 1 ? VAlign::Middle : VAlign::Bottom);
}

// The affine map from a graphic's own rectangle to its screen corners (bottom-left, top-left, top-right).
Matrix4x4 RectToScreen(const engine::Rect& r, const std::array<Vector3, 4>& c) {
    Matrix4x4 m;
    // A rectangle with no width or height would divide by zero; using 1 keeps the matrix finite.
    const float w = r.width != 0.0f ? r.width : 1.0f;
    const float h = r.height != 0.0f ? r.height : 1.0f;
    // The screen movement for one local unit along x (corner 0 to corner 3) and along y (corner 0
    // to corner 1). Taking both as vectors keeps rotation and skew.
    const float ax = (c[3].x - c[0].x) / w, ay = (c[3].y - c[0].y) / w;
    const float bx = (c[1].x - c[0].x) / h, by = (c[1].y - c[0].y) / h;
    m.m[0] = ax;
    m.m[1] = ay;
    m.m[4] = bx;
    m.m[5] = by;
    // Chosen so that the local point (r.x, r.y) lands on corner 0. With r.x = -50, a width of 100,
    // and corners 0 and 3 at x = 200 and 400 on a level edge, ax is 2 and the offset is 300; then
    // -50 * 2 + 300 = 200.
    m.m[12] = c[0].x - r.x * ax - r.y * bx;
    m.m[13] = c[0].y - r.x * ay - r.y * by;
    return m;
}

}  // namespace

// Keeps a reference to the renderer and hands its font to the UI layout code, so the renderer must
// outlive this object.
SceneRenderer::SceneRenderer(GlRenderer& renderer) : gl_(renderer) {
    // Rich-text layout (drawing and link hit tests) measures with the font the renderer draws with.
    if (Font* font = gl_.DefaultFont()) {
        // The callbacks hold a bare font pointer, which is why the destructor has to replace them.
        engine::ui::SetTextMeasure(
            {[font](std::string_view utf8, float size) { return font->MeasureWidth(utf8, size); },
             [font](float size) { return font->LineHeight(size); },
             [font](float size) { return font->Ascent(size); }});
    }
}

SceneRenderer::~SceneRenderer() {
    engine::ui::SetTextMeasure({});  // the font goes with the renderer
}

// Gives a mesh an id that stays the same while it lives, with submesh s drawn under id + s. The
// table is keyed by address, and the weak pointer in the slot tells a living mesh from a new one
// that was allocated at the same place.
std::uint64_t SceneRenderer::MeshId(const std::shared_ptr<engine::Mesh>& mesh) {
    auto [it, inserted] = meshIds_.try_emplace(mesh.get());
    MeshSlot& slot = it->second;
    if (!inserted && slot.mesh.expired()) {
        // A new mesh at a dead one's address: the old GPU copies must never be drawn for it.
        for (int s = 0; s < kMaxSubmeshes; ++s) {
            gl_.ForgetMesh(slot.id + static_cast<std::uint64_t>(s));
        }
        // From here the reused slot is treated as new and gets a fresh serial number.
        inserted = true;
    }
    if (inserted) {
        slot.mesh = mesh;
        // Serial 5 gives id 80, leaving 80 to 95 for the submeshes. Serials are not reused, so an
        // old id cannot come to mean another mesh.
        slot.id = nextMeshSerial_++ << kSubmeshBits;
    }
    return slot.id;
}

// Describes a texture's pixels without copying them. Returns null for a null texture, an unknown
// texture type, an empty size or too few pixels, and callers treat null as untextured.
const TextureView* SceneRenderer::ViewOf(const engine::Texture* texture) {
    // Render textures keep their pixels on the CPU too (blits read back into them), so both kinds draw.
    const std::vector<engine::Color32>* pixels = nullptr;
    if (const auto* t2d = dynamic_cast<const engine::Texture2D*>(texture)) {
        pixels = &t2d->Pixels32();
    } else if (const auto* rt = dynamic_cast<const engine::RenderTexture*>(texture)) {
        pixels = &rt->Pixels32();
    }
    // The order matters: a null texture leaves pixels null, so the test stops before texture is
    // dereferenced. The size check guards the raw pointer below, which carries no length.
    if (pixels == nullptr || texture->Width() <= 0 || texture->Height() <= 0 ||
        pixels->size() <
            static_cast<std::size_t>(texture->Width()) * static_cast<std::size_t>(texture->Height())) {
        return nullptr;
    }
    // One entry per texture id, refilled on every call, so a changed size, version or wrap mode is
    // picked up and views of the same texture share the entry.
    TextureView& v = textureViews_[texture->Id()];
    v.id = texture->Id();
    v.version = texture->Version();
    v.width = texture->Width();
    v.height = texture->Height();
    // Points straight into the texture's own pixel storage, so it is refreshed here each time in
    // case the storage has moved.
    v.rgba = reinterpret_cast<const std::uint8_t*>(pixels->data());
    v.wrap = WrapOf(texture->wrapMode);
    v.filter = FilterOf(texture->filterMode);
    return &v;
}

// Fills out from a material. It is reset first, so a null material gives the default surface and
// nothing remains from an earlier one.
void SceneRenderer::SurfaceOf(const engine::Material* material, SurfaceParams& out) {
    out = SurfaceParams{};
    if (material == nullptr) {
        return;
    }
    static const int kColor = engine::Shader::PropertyToID("_Color");
    static const int kMainTex = engine::Shader::PropertyToID("_MainTex");
    const engine::ShaderProperties& props = material->Properties();
    // Only a colour the material really has replaces the default.
    if (props.HasVector(kColor)) {
        out.color = props.GetColor(kColor);
    }
    if (props.HasTexture(kMainTex)) {
        out.texture = ViewOf(props.GetTexture(kMainTex).get());
    }
    out.textureScaleOffset = props.GetTextureScaleOffset(kMainTex);
    out.queue = material->RenderQueue();
    // Transparency follows from the queue number alone, not from the colour's alpha or the
    // texture.
    out.transparent = out.queue >= engine::render_queue::kTransparent;
    out.lit = !UnlitShader(material->GetShader()->Name());
    static const int kGray = engine::Shader::PropertyToID("_GrayscaleAmount");
    out.grayscale = props.GetFloat(kGray);
}

// Draws one frame of the given size in pixels. The order is fixed: screen size, elements, tint,
// frame start, scene, then UI over it.
void SceneRenderer::Render(engine::SceneManager& scenes, int width, int height) {
    ++frames_;
    // The sweep walks the whole table, so it runs once in 300 frames, about every 5 seconds at 60
    // frames per second. MeshId handles a reused address in between.
    if (frames_ % 300 == 0) {
        // Meshes that died: free their GPU copies and their table slots.
        for (auto it = meshIds_.begin(); it != meshIds_.end();) {
            if (it->second.mesh.expired()) {
                // The slot does not record how many submeshes were drawn, so all sixteen ids are
                // dropped.
                for (int s = 0; s < kMaxSubmeshes; ++s) {
                    gl_.ForgetMesh(it->second.id + static_cast<std::uint64_t>(s));
                }
                // erase returns the next entry; advancing the erased iterator would be undefined.
                it = meshIds_.erase(it);
            } else {
                ++it;
            }
        }
    }
    auto system = engine::ui::UiSystem::Of(scenes);
    // Set before the elements are fetched, so they can be laid out for this frame's size.
    system->SetScreenSize({static_cast<float>(width), static_cast<float>(height)});
    std::span<const engine::ui::UiElement> elements = system->Elements();
    // Points into elements, so it is valid only as long as that list. DrawUi gets the same pointer
    // and leaves the element out, or the dimming would be applied twice.
    const engine::ui::UiElement* dim = SceneDim(elements, width, height);
    // A fully transparent colour stands for no tint. It is set every frame, so the tint goes away
    // when the dimming window closes.
    gl_.SetSceneTint(dim != nullptr ? dim->color : Color(0, 0, 0, 0));
    gl_.BeginFrame(width, height);
    DrawScene(scenes);
    DrawUi(elements, dim, width, height);
}

const engine::ui::UiElement* SceneRenderer::SceneDim(std::span<const engine::ui::UiElement> elements,
                                                     int width, int height) const {
    // The first graphic drawn, when it is a plain colour over the whole frame (a window dimming what
    // is behind it): blending it over every pixel is the same as tinting what the cameras draw.
    for (const engine::ui::UiElement& e : elements) {
        // Graphics that would leave no mark are passed over. The first one that would be drawn
        // decides the result, since anything later may lie over other UI and cannot be merged into
        // the scene.
        if (e.graphic == nullptr || !e.graphic->IsDrawn() || e.color.a <= 0.0f) {
            continue;
        }
        const auto* image = dynamic_cast<const engine::ui::Image*>(e.graphic);
        std::array<Color, 4> corners;
        // A sprite, a material, a partial fill or per-corner colours would make the colour vary or
        // leave gaps, and a single tint cannot show that.
        if (image == nullptr || !image->Sprite().empty() || image->GetMaterial() != nullptr ||
            image->Type() == engine::ui::ImageType::Filled || image->VertexColors(corners)) {
            return nullptr;
        }
        const auto& c = e.corners;  // bottom-left, top-left, top-right, bottom-right
        // Equal coordinates along each side mean the rectangle is not rotated or skewed. The
        // comparison is exact; a near miss is just drawn as an ordinary image.
        const bool upright = c[0].x == c[1].x && c[2].x == c[3].x && c[0].y == c[3].y && c[1].y == c[2].y;
        // Larger than the frame is fine: in a 1280x720 frame, corners from (-10, -10) to (1290,
        // 730) pass, while a right edge at 1279 does not. The minimum and maximum also allow a
        // mirrored rectangle.
        const bool covers = std::min(c[0].x, c[2].x) <= 0.0f && std::max(c[0].x, c[2].x) >= width &&
                            std::min(c[0].y, c[1].y) <= 0.0f && std::max(c[0].y, c[1].y) >= height;
        return upright && covers ? &e : nullptr;
    }
    return nullptr;
}

// Collects the frame-wide effects from the global shader properties. Each effect is read only
// while its keyword is on; otherwise its fields keep their defaults.
ShadingParams SceneRenderer::ShadingOf() {
    // Interned once, so reading the globals every frame neither hashes nor allocates.
    static const int kFogTop = engine::Shader::PropertyToID("_FogTopColor");
    static const int kFogBottom = engine::Shader::PropertyToID("_FogBottomColor");
    static const int kFogStart = engine::Shader::PropertyToID("_FogStart");
    static const int kFogLength = engine::Shader::PropertyToID("_FogLength");
    static const int kLut = engine::Shader::PropertyToID("_ColorGrade_LUT");
    static const int kLutColors = engine::Shader::PropertyToID("_LutColors");
    static const int kLutIntensity = engine::Shader::PropertyToID("_LutIntensity");
    static const int kGrayProgress = engine::Shader::PropertyToID("_GlobalGrayscaleProgress");
    const engine::ShaderProperties& g = engine::Shader::Globals();
    ShadingParams out;
    if (engine::Shader::IsKeywordEnabled("SCREENSPACE_FOG")) {
        out.screenSpaceFog = true;
        out.fogTop = g.GetColor(kFogTop);
        out.fogBottom = g.GetColor(kFogBottom);
        out.fogStart = g.GetFloat(kFogStart);
        out.fogLength = g.GetFloat(kFogLength);
    }
    if (engine::Shader::IsKeywordEnabled("LUT")) {
        const std::shared_ptr<engine::Texture> lut = g.GetTexture(kLut);
        out.lut = ViewOf(lut.get());
        out.lutColors = g.GetInt(kLutColors);
        out.lutIntensity = g.GetFloat(kLutIntensity);
        // The table must be a strip of square tiles, one for each blue or other third-axis step, n
        // * n wide and n high. With _LutColors at 16 it has to be 256x16.
        if (out.lut != nullptr &&
            (out.lut->width != out.lutColors * out.lutColors || out.lut->height != out.lutColors)) {
            if (!lutWarned_) {
                // This runs every frame, so the flag keeps a wrong texture from filling the log.
                lutWarned_ = true;
                engine::log::Error("renderer: \"_ColorGrade_LUT\" is " + std::to_string(out.lut->width) +
                                   "x" + std::to_string(out.lut->height) + ", not the " +
                                   std::to_string(out.lutColors * out.lutColors) + "x" +
                                   std::to_string(out.lutColors) +
                                   " strip \"_LutColors\" asks for; not graded");
            }
            // Without a texture the frame is drawn ungraded, instead of being looked up in the
            // wrong cells.
            out.lut = nullptr;
        }
    }
    if (engine::Shader::IsKeywordEnabled("GRAYSCALE")) {
        out.grayscale = g.GetFloat(kGrayProgress);
    }
    return out;
}

// Draws a mesh whose shader is named "Vignette" by its own route. No model matrix is passed on, so
// the positions go out in the mesh's own coordinates.
void SceneRenderer::DrawVignette(const engine::Material& material, const MeshView& mesh) {
    static const int kMainTex = engine::Shader::PropertyToID("_MainTex");
    static const int kTint = engine::Shader::PropertyToID("_Tint");
    static const int kWidth = engine::Shader::PropertyToID("_Width");
    static const int kRatio = engine::Shader::PropertyToID("_Ratio");
    static const int kVertical = engine::Shader::PropertyToID("_Vertical");
    static const int kTransparency = engine::Shader::PropertyToID("_Transparency");
    static const int kBlendSrc = engine::Shader::PropertyToID("_BlendSrc");
    static const int kBlendDst = engine::Shader::PropertyToID("_BlendDst");
    const engine::ShaderProperties& p = material.Properties();
    VignetteParams v;
    v.positions = mesh.positions;
    v.uvs = mesh.uvs4;
    v.indices = mesh.indices;
    v.texture = ViewOf(p.GetTexture(kMainTex).get());
    // Tint, ratio and transparency have neutral values for materials that do not set them: white,
    // 1 and 1.
    v.tint = p.HasVector(kTint) ? p.GetColor(kTint) : Color::White();
    v.width = p.GetFloat(kWidth);
    v.ratio = p.HasFloat(kRatio) ? p.GetFloat(kRatio) : 1.0f;
    // The property is a float used as a switch; anything other than 0 means vertical.
    v.vertical = p.GetFloat(kVertical) != 0.0f;
    v.transparency = p.HasFloat(kTransparency) ? p.GetFloat(kTransparency) : 1.0f;
    // The blend factors are stored as floats and read as integers. When one is missing, the
    // default in VignetteParams stays.
    if (p.HasFloat(kBlendSrc)) {
        v.blendSrc = p.GetInt(kBlendSrc);
    }
    if (p.HasFloat(kBlendDst)) {
        v.blendDst = p.GetInt(kBlendDst);
    }
    gl_.DrawVignette(v);
}

// Sets light, fog and shading once for all cameras, then draws each camera's background, meshes
// and particles between BeginCamera and EndCamera.
void SceneRenderer::DrawScene(engine::SceneManager& scenes) {
    engine::RenderWorld& world = engine::RenderWorld::Of(scenes);
    const engine::RenderSettings& settings = world.Settings();
    LightParams light;
    light.ambient = settings.ambientLight * settings.ambientIntensity;
    light.intensity = 0.0f;  // no directional light: ambient only
    for (const engine::Light* l : world.Lights()) {
        if (l->type == engine::LightType::Directional) {
            light.direction = l->Direction();
            light.color = l->color;
            light.intensity = l->intensity;
            // Only one directional light is supported, so the first in the list wins.
            break;
        }
    }
    gl_.SetLight(light);
    FogParams fog;
    // With fog off, the default FogParams are still sent, which replaces the fog of an earlier
    // frame.
    if (settings.fog) {
        // Converted by number, so both enums must keep the same values in the same order.
        fog.mode = static_cast<FogMode>(static_cast<int>(settings.fogMode));
        fog.color = settings.fogColor;
        fog.density = settings.fogDensity;
        fog.start = settings.fogStartDistance;
        fog.end = settings.fogEndDistance;
    }
    gl_.SetFog(fog);
    gl_.SetShading(ShadingOf());

    for (engine::Camera* camera : world.Cameras()) {
        if (camera->targetTexture) {
            continue;  // off-screen targets are kept by the model; the window shows the screen cameras
        }
        CameraParams cam;
        cam.view = camera->WorldToCameraMatrix();
        cam.projection = camera->ProjectionMatrix();
        cam.viewport = camera->rect;
        cam.background = camera->backgroundColor;
        // A skybox camera clears to the background colour as well and has its gradient set below.
        cam.clearColor = camera->clearFlags == engine::CameraClearFlags::SolidColor ||
                         camera->clearFlags == engine::CameraClearFlags::Skybox;
        // A camera that clears only depth keeps the picture of the cameras before it and draws
        // over it.
        cam.clearDepth = camera->clearFlags != engine::CameraClearFlags::Nothing;
        if (camera->clearFlags == engine::CameraClearFlags::Skybox) {
            cam.skyGradient = true;
            const Color bg = camera->backgroundColor;
            // Without a skybox material the gradient comes from the background colour. From (0.4,
            // 0.6, 0.8), the top is (0.34, 0.51, 0.76), and the bottom, moved 55% towards white,
            // is (0.73, 0.82, 0.91).
            cam.skyTop = Color(bg.r * 0.85f, bg.g * 0.85f, bg.b * 0.95f);
            cam.skyBottom = Color::Lerp(bg, Color::White(), 0.55f);
            // Each skybox colour replaces its half of the gradient separately, so a material with
            // only one of them keeps the derived colour for the other.
            if (const auto& sky = settings.skybox) {
                if (sky->HasProperty("_SkyTint")) {
                    cam.skyTop = sky->GetColor("_SkyTint");
                }
                if (sky->HasProperty("_GroundColor")) {
                    cam.skyBottom = sky->GetColor("_GroundColor");
                }
            }
        }
        gl_.BeginCamera(cam);
        for (engine::Renderer* r : world.Renderers()) {
            auto* mr = dynamic_cast<engine::MeshRenderer*>(r);
            if (mr == nullptr) {
                continue;
            }
            // Holding the shared pointer keeps the mesh alive while the views below point into its
            // arrays.
            std::shared_ptr<engine::Mesh> mesh = mr->DrawnMesh();
            if (!mesh || mesh->VertexCount() == 0) {
                continue;
            }
            const std::uint64_t id = MeshId(mesh);
            const Matrix4x4 model = mr->transform().LocalToWorldMatrix();
            const auto& materials = mr->SharedMaterials();
            // A mesh that reports no submeshes still gets one pass, and anything past the
            // sixteenth is left out because it has no id of its own.
            const int submeshes = std::min(std::max(mesh->SubMeshCount(), 1), kMaxSubmeshes);
            for (int s = 0; s < submeshes; ++s) {
                MeshView view;
                view.id = id + static_cast<std::uint64_t>(s);
                view.version = mesh->Version();
                view.positions = mesh->Vertices();
                view.normals = mesh->Normals();
                view.uvs4 = mesh->UvChannel(0);
                view.colors = mesh->Colors();
                if (s < mesh->SubMeshCount()) {
                    // The mesh refuses negative or out-of-range indices, so they read as unsigned as is.
                    const std::vector<int>& tris = mesh->GetTriangles(s);
                    view.indices = {reinterpret_cast<const std::uint32_t*>(tris.data()), tris.size()};
                    // An empty submesh must not reach DrawMesh, because an empty index list is
                    // also how a mesh without submeshes is passed.
                    if (tris.empty()) {
                        continue;
                    }
                }
                const engine::Material* material = nullptr;
                if (!materials.empty()) {
                    material =
                        materials[std::min<std::size_t>(static_cast<std::size_t>(s), materials.size() - 1)]
                            .get();
                }
                if (material != nullptr && material->GetShader()->Name() == "Vignette") {
                    DrawVignette(*material, view);
                    continue;
                }
                SurfaceParams surface;
                SurfaceOf(material, surface);
                gl_.DrawMesh(view, model, surface);
            }
        }
        // Comes after the meshes, so the blended particles go over what is already drawn, and
        // inside the camera's pass, because the quads are built to face this camera.
        DrawParticles(scenes, *camera);
        gl_.EndCamera();
    }
}

// Builds one mesh of camera-facing squares from all active particle systems and draws it in a
// single call. The member buffers are cleared, not recreated, so their memory is reused for the
// next camera and frame.
void SceneRenderer::DrawParticles(engine::SceneManager& scenes, const engine::Camera& camera) {
    particleSystems_.clear();
    for (std::size_t i = 0; i < scenes.SceneCount(); ++i) {
        // Results are added to the list, so one list gathers every loaded scene and the survivor
        // scene.
        scenes.GetSceneAt(i).FindObjectsOfType(particleSystems_);
    }
    scenes.SurvivorScene().FindObjectsOfType(particleSystems_);
    particlePositions_.clear();
    particleColors_.clear();
    particleUvs_.clear();
    particleIndices_.clear();
    // Spanning the squares with the camera's own axes keeps them flat to the view however the
    // camera is turned.
    const Vector3 right = camera.transform().Right();
    const Vector3 up = camera.transform().Up();
    for (const engine::ParticleSystem* ps : particleSystems_) {
        if (!ps->IsActiveAndEnabled()) {
            continue;
        }
        for (const engine::Particle& p : ps->Particles()) {
            const float h = p.size * 0.5f;
            // Index of this particle's first corner. The second particle starts at 4, so its
            // triangles are 4, 5, 6 and 4, 6, 7.
            const auto base = static_cast<std::uint32_t>(particlePositions_.size());
            // Corners go bottom left, top left, top right, bottom right; the texture coordinates
            // and indices below depend on that order.
            particlePositions_.push_back(p.position - right * h - up * h);
            particlePositions_.push_back(p.position - right * h + up * h);
            particlePositions_.push_back(p.position + right * h + up * h);
            particlePositions_.push_back(p.position + right * h - up * h);
            for (int k = 0; k < 4; ++k) {
                particleColors_.push_back(p.color);
            }
            particleUvs_.insert(particleUvs_.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
            particleIndices_.insert(particleIndices_.end(),
                                    {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    // With nothing to draw, the dot texture is not created either.
    if (particlePositions_.empty()) {
        return;
    }
    if (!particleTexture_) {
        // A soft round dot, so particles read as puffs rather than squares.
        constexpr int kSize = 32;
        particleTexture_ = engine::Texture2D::Create(kSize, kSize, "particle dot");
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // Maps pixel centres to -1..1, so the dot is symmetric: columns 0 and 31 give
                // -0.96875 and 0.96875.
                const float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1;
                const float dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
                // 1 at the centre, falling to 0 at distance 1; the corners lie further out and are
                // clamped to 0.
                const float a = engine::mathf::Clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
                // Smooths the linear falloff so neither the centre nor the rim shows a crease: 0.5
                // stays 0.5, while 0.25 drops to about 0.16.
                particleTexture_->SetPixel(x, y, Color(1, 1, 1, a * a * (3 - 2 * a)));
            }
        }
        particleTexture_->wrapMode = engine::TextureWrapMode::Clamp;
        particleTexture_->Apply();
    }
    MeshView view;  // id 0: rebuilt every frame, never cached
    view.positions = particlePositions_;
    view.colors = particleColors_;
    view.uvs = particleUvs_;
    view.indices = particleIndices_;
    SurfaceParams surface;
    surface.texture = ViewOf(particleTexture_.get());
    surface.lit = false;
    surface.transparent = true;
    surface.queue = engine::render_queue::kTransparent;
    // The corners are already in world space, so the model matrix is the identity.
    gl_.DrawMesh(view, Matrix4x4::Identity(), surface);
}

// Draws the elements in list order, so later ones cover earlier ones. Graphics other than images
// and texts are skipped.
void SceneRenderer::DrawUi(std::span<const engine::ui::UiElement> elements, const engine::ui::UiElement* dim,
                           int width, int height) {
    if (elements.empty()) {
        return;
    }
    gl_.BeginCanvas(static_cast<float>(width), static_cast<float>(height));
    for (const engine::ui::UiElement& e : elements) {
        // dim is recognised by address, so it must come from this same list.
        if (&e == dim || e.graphic == nullptr || !e.graphic->IsDrawn() || e.color.a <= 0.0f) {
            continue;
        }
        const Matrix4x4 toScreen = RectToScreen(e.localRect, e.corners);
        if (const auto* image = dynamic_cast<const engine::ui::Image*>(e.graphic)) {
            UiImage img;
            img.transform = toScreen;
            img.rect = e.localRect;
            img.color = e.color;
            const Sprite* sprite = nullptr;
            if (!image->Sprite().empty()) {
                // The resolver has the first say; built-in shapes are used only when it is missing
                // or has no texture. If neither knows the name, the image is drawn without a
                // sprite.
                if (spriteResolver_) {
                    // Kept in a member so the sprite's texture outlives this block: img holds only
                    // a view of its pixels until DrawImage is done.
                    resolved_ = spriteResolver_(image->Sprite());
                    sprite = resolved_.texture ? &resolved_ : nullptr;
                }
                if (sprite == nullptr) {
                    sprite = BuiltinSprite(image->Sprite());
                }
            }
            if (sprite != nullptr) {
                img.texture = ViewOf(sprite->texture.get());
                img.uv = sprite->uv;
                // The border is divided by the texture size, so a sprite without a usable texture
                // is not sliced.
                if (image->Type() == engine::ui::ImageType::Sliced && img.texture != nullptr) {
                    img.border = sprite->border;
                    const float tw = static_cast<float>(img.texture->width);
                    const float th = static_cast<float>(img.texture->height);
                    // The same border as a fraction of the texture: 24 pixels of 64 become 0.375.
                    img.uvBorder = {sprite->border.x / tw, sprite->border.y / th, sprite->border.z / tw,
                                    sprite->border.w / th};
                }
            }
            if (const auto& material = image->GetMaterial()) {
                // The sprite takes precedence; the material's texture only fills in when there is
                // none.
                if (img.texture == nullptr) {
                    if (auto tex = material->MainTexture()) {
                        img.texture = ViewOf(tex.get());
                    }
                }
                static const int kGray = engine::Shader::PropertyToID("_GrayscaleAmount");
                img.grayscale = material->Properties().GetFloat(kGray);
            }
            // Writes the four corner colours into img and tells whether they are to be used.
            img.cornerColors = image->VertexColors(img.corners);
            if (image->Type() == engine::ui::ImageType::Filled) {
                img.fillAmount = image->FillAmount();
                img.fillOrigin = image->FillOrigin();
                img.fillClockwise = image->FillClockwise();
                // Translated name by name, so the two enums need not share their numbering.
                switch (image->GetFillMethod()) {
                    case engine::ui::FillMethod::Horizontal:
                        img.fill = FillMethod::Horizontal;
                        break;
                    case engine::ui::FillMethod::Vertical:
                        img.fill = FillMethod::Vertical;
                        break;
                    case engine::ui::FillMethod::Radial90:
                        img.fill = FillMethod::Radial90;
                        break;
                    case engine::ui::FillMethod::Radial180:
                        img.fill = FillMethod::Radial180;
                        break;
                    case engine::ui::FillMethod::Radial360:
                        img.fill = FillMethod::Radial360;
                        break;
                }
            }
            gl_.DrawImage(img);
        } else if (const auto* text = dynamic_cast<const engine::ui::Text*>(e.graphic)) {
            UiText t;
            t.transform = toScreen;
            t.rect = e.localRect;
            t.text = text->GetText();
            t.color = e.color;
            t.style.size = static_cast<float>(text->FontSize());
            t.style.wrap = true;
            AlignOf(text->Alignment(), t.style);
            // Null stands for the default font, both for an unnamed font and for one that
            // FontNamed could not load.
            t.font = text->Font().empty() ? nullptr : FontNamed(text->Font());
            const float sx = e.corners[3].x - e.corners[0].x, sy = e.corners[3].y - e.corners[0].y;
            // The length of the bottom edge on screen divided by its local width. A 200-unit box
            // shown 300 pixels wide gives 1.5, and because the length is measured along the edge,
            // rotation does not change it.
            t.pixelsPerUnit = e.localRect.width > 0 ? std::sqrt(sx * sx + sy * sy) / e.localRect.width : 1.0f;
            if (!text->RichTextEnabled()) {
                gl_.DrawText(t);
                continue;
            }
            // Each placed run is drawn as its own piece at its own size and colour, where the layout put it.
            engine::ui::LayoutRichText(text->Parsed(), e.localRect, text->Alignment(), true, placedRuns_);
            const Color base = e.color;
            for (const engine::ui::PlacedRun& run : placedRuns_) {
                // Starts from the whole text's settings, so every run keeps its transform, font
                // and pixel scale.
                UiText piece = t;
                piece.text = run.text;
                // The rectangle's top is at baseline + ascent, where top alignment places the
                // line. With baseline 10, ascent 12 and line height 16, it spans y from 6 to 22.
                piece.rect = engine::Rect(run.x, run.baseline + run.ascent - run.lineHeight,
                                          run.width + run.size, run.lineHeight);
                piece.style.size = run.size;
                // The layout has already broken the lines; wrapping again could split a run.
                piece.style.wrap = false;
                piece.style.hAlign = HAlign::Left;
                piece.style.vAlign = VAlign::Top;
                // A run's own colour replaces the element's, but the alphas multiply, so fading
                // the element fades coloured runs too: 0.5 * 0.8 = 0.4.
                piece.color =
                    run.colored ? Color(run.color.r, run.color.g, run.color.b, base.a * run.color.a) : base;
                gl_.DrawText(piece);
            }
        }
    }
    gl_.EndCanvas();
}

// Generates a named shape on first use and keeps it. An unknown name returns null and is not
// stored.
const Sprite* SceneRenderer::BuiltinSprite(const std::string& name) {
    if (auto it = builtins_.find(name); it != builtins_.end()) {
        return &it->second;
    }
    // Coverage of a rounded box of half-size (h, h) with corner radius r, at distance-field resolution.
    const auto shape = [](int size, float radius, bool soft) {
        auto tex = engine::Texture2D::Create(size, size, "builtin shape");
        const float h = static_cast<float>(size) * 0.5f;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Distance past the box's straight part on each axis; both are positive only in a
                // corner zone. For size 64 and radius 24 the straight part reaches 8 pixels from
                // the centre.
                const float px = std::fabs(static_cast<float>(x) + 0.5f - h) - (h - radius);
                const float py = std::fabs(static_cast<float>(y) + 0.5f - h) - (h - radius);
                // Signed distance to the outline, negative inside. In column 0 at mid-height, with
                // size 64 and radius 24, it is 23.5 - 24 = -0.5.
                const float outside = std::sqrt(std::max(px, 0.0f) * std::max(px, 0.0f) +
                                                std::max(py, 0.0f) * std::max(py, 0.0f)) +
                                      std::min(std::max(px, py), 0.0f) - radius;
                // The edge fades over one pixel: full at half a pixel inside the outline and gone
                // at half a pixel outside.
                float a = engine::mathf::Clamp01(0.5f - outside);
                if (soft) {
                    // The soft form fades all the way instead, from 0 at the outline to 1 one
                    // radius inside it.
                    const float t = engine::mathf::Clamp01(-outside / radius);
                    a = t * t * (3 - 2 * t);
                }
                tex->SetPixel(x, y, Color(1, 1, 1, a));
            }
        }
        tex->wrapMode = engine::TextureWrapMode::Clamp;
        tex->Apply();
        return tex;
    };
    Sprite sprite;
    if (name == "builtin/rounded") {
        sprite.texture = shape(64, 24, false);
        // The border equals the corner radius, so slicing keeps the corners undistorted and
        // stretches only the straight parts.
        sprite.border = {24, 24, 24, 24};
    } else if (name == "builtin/round") {
        // A radius of half the size makes a full circle, and its borders meet in the middle.
        sprite.texture = shape(128, 64, false);
        sprite.border = {64, 64, 64, 64};
    } else if (name == "builtin/soft") {
        sprite.texture = shape(64, 32, true);
    } else {
        return nullptr;
    }
    return &builtins_.emplace(name, std::move(sprite)).first->second;
}

// Takes a font file's path or a bare name looked up in the system's DejaVu directory. The table
// owns the font; the caller gets a plain pointer, or null.
Font* SceneRenderer::FontNamed(const std::string& name) {
    auto it = fonts_.find(name);
    if (it != fonts_.end()) {
        return it->second.get();  // null when it failed before: the default font is used
    }
    namespace fs = std::filesystem;
    std::string path = name;
    std::error_code ec;
    // The error-code form returns false for an unreadable path instead of throwing.
    if (!fs::is_regular_file(path, ec)) {
        path = "/usr/share/fonts/truetype/dejavu/" + name + ".ttf";
    }
    std::string error;
    auto font = Font::Load(path, error);
    if (!font) {
        engine::log::Error("UI font \"" + name + "\" is not available (" + error +
                           "); the default font is used");
    }
    // A failed load is stored as null too, so the file is not tried again, and the error not
    // logged again, for every text in every frame.
    return fonts_.emplace(name, std::move(font)).first->second.get();
}

}  // namespace platform::desktop
