/*
 * Feeds shaders their inputs at run time: process-wide globals, material properties, vertex
 * channels and pixel data. LightSettings publishes its fields when Apply runs, at Awake or on a
 * later call; its fog and grayscale setters publish their arguments without storing them, so the
 * next Apply brings the field values back. VignetteRenderer and VertexAnimationShifter do store
 * what their setters receive, and finish their setup in Awake. TextureGenerator computes pixels on
 * the CPU, while TextureRenderer builds up stamps by blitting between two targets that swap roles
 * after each one.
 */
#include <fw/shading/shader_settings.h>

#include <engine/core/game_object.h>
#include <engine/core/scene.h>
#include <engine/log.h>
#include <engine/render/graphics.h>
#include <engine/render/render_world.h>
#include <engine/services/random.h>

#include <algorithm>
#include <cmath>

namespace fw::shading {

using engine::Color;
using engine::Shader;
using engine::Vector3;
using engine::Vector4;

// ---- LightSettings ---------------------------------------------------------------------------------------------

void LightSettings::Apply() {
    // The skybox and the quality setting go to this scene manager's world, but the globals are
    // shared, so with several LightSettings the last Apply wins there.
    engine::RenderWorld& world = engine::RenderWorld::Of(gameObject().GetScene().Manager());
    // The engine's shadow distance and the shaders' copy come from the same field; changing one
    // alone would make them disagree.
    world.Quality().shadowDistance = shadowDistance;
    Shader::SetGlobalFloat("_ShadowDistance", shadowDistance);
    Shader::SetGlobalFloat("_ShadowFalloffLength", shadowFalloffLength);
    Shader::SetGlobalInt("_UseCustomSpecDir", useCustomSpecDir ? 1 : 0);
    UpdateSpecDir();
    Shader::SetGlobalColor("_FogTopColor", fogTopColor);
    Shader::SetGlobalColor("_FogBottomColor", fogBottomColor);
    Shader::SetGlobalInt("_LutColors", lutColors);
    Shader::SetGlobalFloat("_LutIntensity", lutIntensity);
    Shader::SetGlobalTexture("_ColorGrade_LUT", lut);
    world.Settings().skybox = skybox;
    // The keyword follows the texture: a null lut turns it off, whatever lutIntensity and
    // lutColors hold.
    SetKeywordEnabled("LUT", lut != nullptr);
    SetFogSettings(screenSpaceFog, fogStart, fogLength);
    SetGrayscale(useGrayscale, grayscaleProgress);
}

// Sent even when useCustomSpecDir is false. It is a snapshot, so rotating the component later
// needs another call. Forward (0, 0, 1) gives (0, 0, -1, 0), where w = 0 marks a direction rather
// than a point.
void LightSettings::UpdateSpecDir() {
    const Vector3 back = transform().Forward() * -1.0f;
    Shader::SetGlobalVector("_SpecDir", Vector4{back.x, back.y, back.z, 0});
}

void LightSettings::SetFogSettings(bool enabled, float start, float length) {
    SetKeywordEnabled("SCREENSPACE_FOG", enabled);
    SetFogValues(start, length);
}

void LightSettings::SetFogValues(float start, float length) {
    Shader::SetGlobalFloat("_FogStart", start);
    Shader::SetGlobalFloat("_FogLength", length);
}

void LightSettings::SetGrayscale(bool enable, float progress) {
    SetKeywordEnabled("GRAYSCALE", enable);
    // A progress of 0.3 publishes 0.3 when on and 1 when off, so an old partial value does not
    // linger.
    Shader::SetGlobalFloat("_GlobalGrayscaleProgress", enable ? progress : 1.0f);
}

void LightSettings::SetKeywordEnabled(std::string_view key, bool value) {
    if (value) {
        Shader::EnableKeyword(key);
    } else {
        Shader::DisableKeyword(key);
    }
}

// ---- two-colour materials ------------------------------------------------------------------------------------

RoradizShaderColors RoradizShaderColors::Lerp(const RoradizShaderColors& a, const RoradizShaderColors& b, float t) {
    // One t drives both colours, so front and back stay in step.
    return {Color::Lerp(a.front, b.front, t), Color::Lerp(a.back, b.back, t)};
}

RoradizShaderColors RoradizShaderColors::LerpUnclamped(const RoradizShaderColors& a, const RoradizShaderColors& b,
                                                       float t) {
    return {Color::LerpUnclamped(a.front, b.front, t), Color::LerpUnclamped(a.back, b.back, t)};
}

// Reads the same two properties SetColors writes, so a get followed by a set copies the pair
// between materials.
RoradizShaderColors RoradizShaderExtensions::GetColors(const engine::Material& material) {
    return {material.GetColor("_Color"), material.GetColor("_ColorBack")};
}

void RoradizShaderExtensions::SetColors(engine::Material& material, const RoradizShaderColors& colors) {
    material.SetColor("_Color", colors.front);
    material.SetColor("_ColorBack", colors.back);
}

// ---- vignette ---------------------------------------------------------------------------------------------------

std::shared_ptr<engine::Mesh> VignetteRenderer::MakeFrameMesh() {
    auto mesh = engine::Mesh::Create("Vignette");
    const engine::Vector2 corners[] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    std::vector<Vector3> vertices;
    std::vector<Vector4> uvs;
    for (const engine::Vector2& corner : corners) {
        // Each corner gets two vertices at one position, the even index with UV 0 and the odd with
        // UV 1, so the shader can tell them apart. Corner (-1, 1) owns vertices 2 and 3.
        for (int pair = 0; pair < 2; ++pair) {
            vertices.push_back({corner.x, corner.y, 0});
            uvs.push_back(pair == 0 ? Vector4{0, 0, 0, 0} : Vector4{1, 1, 1, 1});
        }
    }
    mesh->SetVertices(vertices);
    mesh->SetNormals(std::vector<Vector3>(vertices.size(), Vector3{0, 0, 1}));
    mesh->SetUVs(0, uvs);
    // Two triangles per side join one corner's pair to the next: 0, 1, 2 and 1, 3, 2 span the left
    // side, and the last six indices close the ring back to vertices 0 and 1. A change to the
    // vertex order above needs a new list here.
    mesh->SetTriangles({0, 1, 2, 1, 3, 2, 2, 3, 5, 2, 5, 4, 4, 5, 7, 4, 7, 6, 6, 7, 1, 6, 1, 0});
    return mesh;
}

void VignetteRenderer::Awake() {
    camera_ = gameObject().GetComponent<engine::Camera>();
    engine::GameObject& root = gameObject().GetScene().CreateGameObject("Vignette", &transform());
    const float nearClip = camera_ != nullptr ? camera_->nearClipPlane : 0.3f;
    // Sits just past the near plane so the quads are not clipped; the 0.3 used without a camera
    // puts the frame at 0.4.
    root.transform().SetLocalPosition({0, 0, nearClip + 0.1f});
    root.AddComponent<engine::MeshFilter>(MakeFrameMesh());
    material_ = shader ? std::make_shared<engine::Material>(shader, "Vignette")
                       : engine::Material::Create("Vignette", "Vignette");
    // The texture, shader, blend factors and aspect are read once, here in Awake; later changes to
    // them do not reach the material by themselves.
    material_->SetTexture("_MainTex", texture);
    const float aspect = camera_ != nullptr ? camera_->Aspect() : 1.0f;
    material_->SetFloat("_Ratio", aspect);
    // An aspect of 0.56 (9:16) gives 1 and 1.78 (16:9) gives 0. A square view, and the 1.0 used
    // without a camera, count as vertical.
    material_->SetFloat("_Vertical", aspect <= 1.0f ? 1.0f : 0.0f);
    material_->SetRenderQueue(kRenderQueue);
    root.AddComponent<engine::MeshRenderer>(material_);
    root_ = &root;
    // The setters skip a null material or root, so these calls must come after both are assigned.
    SetTint(tint);
    SetWidth(width);
    material_->SetInt("_BlendSrc", blendSrc);
    material_->SetInt("_BlendDst", blendDst);
    SetTransparency(transparency);
}

// Before Awake there is no material, so the value waits in the field until Awake sends it. SetTint
// works the same way.
void VignetteRenderer::SetWidth(float value) {
    width = value;
    if (material_) {
        material_->SetFloat("_Width", value);
    }
}

void VignetteRenderer::SetTint(Color value) {
    tint = value;
    if (material_) {
        material_->SetColor("_Tint", value);
    }
}

void VignetteRenderer::SetTransparency(float value) {
    transparency = value;
    // The reference is weak: if the frame has been destroyed, the value is still stored and sent
    // to the material.
    if (engine::GameObject* root = root_.Get()) {
        // The comparison is exact, so 0.001 keeps the frame active.
        if (value == 0.0f) {
            root->SetActive(false);
        } else if (!root->ActiveSelf()) {
            root->SetActive(true);
        }
    }
    if (material_) {
        material_->SetFloat("_Transparency", value);
    }
}

// ---- vertex animation ----------------------------------------------------------------------------------------

void VertexAnimationShifter::Awake() {
    if (filter == nullptr) {
        filter = gameObject().GetComponent<engine::MeshFilter>();
    }
    // A non-zero seed repeats the same pick. Otherwise the object's index plus 1 is the seed, so
    // index 0 still gives a non-zero one.
    if (offset <= 0) {
        // Never 0 again: 0 is what an unshifted copy plays.
        engine::Random random(seed != 0 ? seed : static_cast<std::uint32_t>(gameObject().Id().index + 1));
        // The upper bound is exclusive, which makes the range 1 to 1000.
        offset = random.Range(1, 1001);
    }
    SetOffset(offset);
}

// Stores the value as given, 0 or less included; the random choice is made in Awake alone.
void VertexAnimationShifter::SetOffset(int value) {
    offset = value;
    if (filter == nullptr) {
        engine::log::Error("VertexAnimationShifter on \"" + gameObject().Name() + "\" has no mesh filter");
        return;
    }
    // Writes to this object's own mesh instance, so others that share the source mesh keep their
    // offsets.
    engine::Mesh& mesh = *filter->InstanceMesh();
    std::vector<Vector4> channel = mesh.UvChannel(3);
    // The channel may be missing or short, so it is sized to one entry per vertex. Only z is
    // overwritten; x, y and w of existing entries are kept.
    channel.resize(static_cast<std::size_t>(mesh.VertexCount()));
    for (Vector4& uv : channel) {
        uv.z = static_cast<float>(value);
    }
    mesh.SetUVs(3, channel);
}

// ---- interface gradient --------------------------------------------------------------------------------------

std::array<Color, 4> UIGradient::CornerColors() const {
    const engine::Vector2 uv[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    std::array<Color, 4> colors;
    for (std::size_t i = 0; i < 4; ++i) {
        // Direction 0 gives t = -1 where v = 0 and 1 where v = 1; pi/2 does the same along u. At
        // pi/4 the corners (0,0) and (1,1) get about -1.41 and 1.41 and the other two 0, so t is
        // not confined to 0..1 before Evaluate.
        const float t = std::sin(direction) * (2 * uv[i].x - 1) + std::cos(direction) * (2 * uv[i].y - 1);
        colors[i] = gradient.Evaluate(t);
    }
    return colors;
}

// ---- procedural textures -------------------------------------------------------------------------------------

std::shared_ptr<engine::Texture2D> TextureGenerator::Generate() const {
    // Checked before anything is allocated; the upper limit still allows 8192 x 8192 = 67,108,864
    // pixels.
    if (textureSize < 1 || textureSize > 8192) {
        engine::log::Error("TextureGenerator on \"" + gameObject().Name() + "\": textureSize " +
                           std::to_string(textureSize) + " must be between 1 and 8192");
        return nullptr;
    }
    auto texture = std::make_shared<engine::Texture2D>(textureSize, textureSize);
    if (colorMode == ColorMode::Solid) {
        LitWithColor(*texture);
    } else {
        LitWithGradient(*texture);
    }
    return texture;
}

void TextureGenerator::LitWithColor(engine::Texture2D& texture) const {
    // The cast comes first so that the product is computed in size_t rather than int.
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(texture.Width()) * texture.Height(),
                                        engine::Color32::FromColor(litColor));
    texture.SetPixels32(pixels);
    texture.Apply();
}

void TextureGenerator::LitWithGradient(engine::Texture2D& texture) const {
    const int size = texture.Width();
    // Half the width serves as centre and radius on both axes, which fits the square textures
    // Generate makes.
    const float r = static_cast<float>(size) / 2.0f;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(size) * texture.Height());
    for (int y = 0; y < texture.Height(); ++y) {
        for (int x = 0; x < size; ++x) {
            float scale = 1.0f;
            // Distance from the centre in radii, capped at 1. With size 4, r is 2: pixel (2,2)
            // gives 0, (3,2) gives 0.5, and (0,0) gives 1.41, clamped to 1.
            const float d = std::clamp(
                std::hypot(r - static_cast<float>(x), r - static_cast<float>(y)) / std::max(r, 1e-6f), 0.0f, 1.0f);
            switch (gradientDirection) {
                case GradientDirection::LeftToRight:
                    // With size 4 the columns get 1, 0.75, 0.5 and 0.25, so the far edge never
                    // reaches 0; RightToLeft mirrors this through x + 1.
                    scale = static_cast<float>(size - x) / static_cast<float>(size);
                    break;
                case GradientDirection::RightToLeft:
                    scale = static_cast<float>(x + 1) / static_cast<float>(size);
                    break;
                case GradientDirection::CenterToEdge:
                    scale = 1.0f - d;
                    break;
                case GradientDirection::EdgeToCenter:
                    scale = d;
                    break;
            }
            // Pixels are stored row by row, so the row index is multiplied by the width.
            pixels[static_cast<std::size_t>(y) * size + x] = engine::Color32::FromColor(litColor * scale);
        }
    }
    texture.SetPixels32(pixels);
    texture.Apply();
}

// ---- texture stamping ----------------------------------------------------------------------------------------

TextureRenderer::TextureRenderer(engine::Rect rect, const TextureRendererProps& props, int textureSize)
    : rect_(rect) {
    for (auto& target : targets_) {
        target = engine::RenderTexture::Create(textureSize, textureSize, 0, "Stamps");
    }
    material_ = engine::Material::Create(props.BlitTexture, "TextureRenderer");
    material_->SetTexture("_BlendTex", targets_[front_]);
}

TextureRenderer::~TextureRenderer() {
    Dispose();
}

engine::Vector4 TextureRenderer::CalculateST(engine::Vector2 pos, float scale) const {
    const engine::Vector2 centre = rect_.Center();
    // Offset from the centre and stamp size, both as fractions of the rect, so its edges lie at
    // -0.5 and 0.5. In a 10 x 10 rect centred on (0,0), pos (2.5, -5) with scale 1 gives (0.25,
    // -0.5, 0.1, 0.1). The rect's width and height must not be 0.
    return {(pos.x - centre.x) / rect_.width, (pos.y - centre.y) / rect_.height, scale / rect_.width,
            scale / rect_.height};
}

void TextureRenderer::Render(std::shared_ptr<engine::Texture> texture, engine::Vector2 pos, float scale, Color color) {
    const int back = 1 - front_;
    material_->SetColor("_Color", color);
    material_->SetTexture("_RenderTex", texture);
    material_->SetVector("_Texture_ST", CalculateST(pos, scale));
    material_->SetTexture("_BlendTex", targets_[front_]);  // read the picture so far ...
    engine::Graphics::Blit(texture, targets_[back], material_.get());  // ... and draw into the other target
    // Swapped after the blit, so Texture() now returns the other target; a caller that kept the
    // earlier pointer must fetch it again to see this stamp.
    front_ = back;
}

void TextureRenderer::Clear(Color background) {
    // Both targets are cleared, so front_ can stay as it is and the next stamp reads the
    // background whichever target is in front.
    for (auto& target : targets_) {
        if (target) {
            target->Clear(background);
        }
    }
}

// Releases the targets but keeps the pointers, so Texture() still returns a non-null object
// afterwards.
void TextureRenderer::Dispose() {
    for (auto& target : targets_) {
        if (target) {
            target->Release();
        }
    }
}

}  // namespace fw::shading
