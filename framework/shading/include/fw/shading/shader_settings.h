#pragma once
// What the game's shaders read beyond their materials: the global values one LightSettings publishes
// (shadow range, fog, colour grading, custom specular direction, grayscale fade), the two-colour material
// convention, the camera's vignette frame, the vertex-animation offset, an interface gradient, a
// procedural texture and a texture stamper. Property and keyword names are the shaders' own and fixed.
//
// Globals are the engine's shader globals (one set per process); the skybox and the shadow distance go to
// the owning world's render settings.

#include <engine/core/component.h>
#include <engine/math.h>
#include <engine/render/camera.h>
#include <engine/render/material.h>
#include <engine/render/renderer.h>
#include <engine/render/shader.h>
#include <engine/render/texture.h>
#include <engine/services/curves.h>
#include <engine/ui/graphic.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fw::shading {

// ---- global lighting values -------------------------------------------------------------------------------

class LightSettings : public engine::Component {
  public:
    float shadowDistance = 40.0f;
    float shadowFalloffLength = 0.0f;
    bool useCustomSpecDir = false;
    bool screenSpaceFog = false;
    engine::Color fogTopColor{1, 1, 1, 1};
    engine::Color fogBottomColor{1, 1, 1, 1};
    float fogStart = 0.0f;
    float fogLength = 1.0f;
    std::shared_ptr<engine::Material> skybox;
    std::shared_ptr<engine::Texture> lut;
    float lutIntensity = 1.0f;
    int lutColors = 32;
    bool useGrayscale = false;
    float grayscaleProgress = 1.0f;

    // Publishes every value, in the shaders' order.
    void Apply();
    // "_SpecDir": the component's backward direction.
    void UpdateSpecDir();
    void SetFogSettings(bool enabled, float start, float length);
    void SetFogValues(float start, float length);
    // "GRAYSCALE" on or off; "_GlobalGrayscaleProgress" = progress when on, else 1.
    void SetGrayscale(bool enable, float progress);
    static void SetKeywordEnabled(std::string_view key, bool value);

  protected:
    void Awake() override { Apply(); }
};

// ---- two-colour materials ------------------------------------------------------------------------------------

struct RoradizShaderColors {
    engine::Color front{1, 1, 1, 1};
    engine::Color back{1, 1, 1, 1};

    RoradizShaderColors() = default;
    RoradizShaderColors(engine::Color f, engine::Color b) : front(f), back(b) {}
    static RoradizShaderColors Lerp(const RoradizShaderColors& a, const RoradizShaderColors& b, float t);
    static RoradizShaderColors LerpUnclamped(const RoradizShaderColors& a, const RoradizShaderColors& b, float t);
};

struct RoradizShaderExtensions {
    static RoradizShaderColors GetColors(const engine::Material& material);
    static void SetColors(engine::Material& material, const RoradizShaderColors& colors);
};

// ---- vignette ---------------------------------------------------------------------------------------------------

// A frame of zero-area quads round the screen edge, just in front of the camera, that the vignette shader
// widens inwards by "_Width".
class VignetteRenderer : public engine::Component {
  public:
    static constexpr int kRenderQueue = 4000;
    // Blend factors as the shaders read them.
    enum BlendFactor : int { Zero = 0, One = 1, SrcAlpha = 5, OneMinusSrcAlpha = 10 };

    std::shared_ptr<engine::Texture> texture;
    std::shared_ptr<engine::Shader> shader;  // null: the "Vignette" shader
    engine::Color tint{1, 1, 1, 1};
    int blendSrc = SrcAlpha;
    int blendDst = OneMinusSrcAlpha;
    float transparency = 1.0f;
    float width = 0.1f;

    void SetWidth(float value);
    // 0 hides the frame; any other value shows it.
    void SetTransparency(float value);
    void SetTint(engine::Color value);

    const std::shared_ptr<engine::Material>& GetMaterial() const { return material_; }
    engine::GameObject* Root() const { return root_.Get(); }
    // The frame's mesh, as the shader expects it.
    static std::shared_ptr<engine::Mesh> MakeFrameMesh();

  protected:
    void Awake() override;

  private:
    std::shared_ptr<engine::Material> material_;
    engine::Camera* camera_ = nullptr;
    engine::WeakRef<engine::GameObject> root_;
};

// ---- vertex animation ----------------------------------------------------------------------------------------

// Objects that share an animated mesh play out of step: each gets its own offset in UV channel 3 (z).
class VertexAnimationShifter : public engine::Component {
  public:
    engine::MeshFilter* filter = nullptr;  // null: the object's own
    int offset = 0;                        // 0 or less: a random one from 1 to 1000 at creation
    std::uint32_t seed = 0;

    void SetOffset(int value);

  protected:
    void Awake() override;
};

// ---- interface gradient --------------------------------------------------------------------------------------

// An image whose corners take the gradient at sin(direction) x (2u - 1) + cos(direction) x (2v - 1).
class UIGradient : public engine::ui::Image {
  public:
    engine::Gradient gradient;
    float direction = 0.0f;  // radians
    // The colours of the corners (0,0), (0,1), (1,1), (1,0) in UV.
    std::array<engine::Color, 4> CornerColors() const;
    bool VertexColors(std::array<engine::Color, 4>& out) const override {
        out = CornerColors();
        return true;
    }
};

// ---- procedural textures -------------------------------------------------------------------------------------

enum class ColorMode : int { Solid = 0, Gradient = 1 };
enum class GradientDirection : int { LeftToRight = 0, RightToLeft = 1, CenterToEdge = 2, EdgeToCenter = 3 };

class TextureGenerator : public engine::Component {
  public:
    int textureSize = 256;
    engine::Color litColor{1, 1, 1, 1};
    ColorMode colorMode = ColorMode::Solid;
    GradientDirection gradientDirection = GradientDirection::LeftToRight;
    std::string savePath;  // editor tooling only: the game never writes it

    // A new textureSize x textureSize texture; null (error logged) for a size below 1 or above 8192.
    std::shared_ptr<engine::Texture2D> Generate() const;
    void LitWithColor(engine::Texture2D& texture) const;
    void LitWithGradient(engine::Texture2D& texture) const;
};

// ---- texture stamping ----------------------------------------------------------------------------------------

struct TextureRendererProps {
    static constexpr std::string_view kTypeName = "TechArt.TextureRendererProps";
    std::string BlitTexture = "BlitTexture";  // shader name
    template <class V>
    void Fields(V& v) {
        v("BlitTexture", BlitTexture);
    }
};

// Paints stamps into a square render texture covering `rect` (world X and Z). Two targets take turns:
// each stamp reads the previous picture ("_BlendTex") from one and draws into the other, since a texture
// sampled while it is drawn into gives undefined pixels on GPUs.
class TextureRenderer {
  public:
    TextureRenderer(engine::Rect rect, const TextureRendererProps& props, int textureSize);
    ~TextureRenderer();
    TextureRenderer(const TextureRenderer&) = delete;
    TextureRenderer& operator=(const TextureRenderer&) = delete;

    // The picture so far.
    const std::shared_ptr<engine::RenderTexture>& Texture() const { return targets_[front_]; }
    const std::shared_ptr<engine::Material>& GetMaterial() const { return material_; }
    void Render(std::shared_ptr<engine::Texture> texture, engine::Vector2 pos, float scale, engine::Color color);
    void Clear(engine::Color background);
    void Dispose();
    engine::Vector4 CalculateST(engine::Vector2 pos, float scale) const;

  private:
    engine::Rect rect_;
    std::array<std::shared_ptr<engine::RenderTexture>, 2> targets_;
    int front_ = 0;
    std::shared_ptr<engine::Material> material_;
};

// ---- vertex-index display (data for editor tooling) ---------------------------------------------------------

enum class VertexInfo : int { Index = -1, UV = 0, UV2 = 1, UV3 = 2, UV4 = 3, UV5 = 4, UV6 = 5, UV7 = 6, UV8 = 7 };
enum class SelectMode : int { Exact = 0, Range = 1 };

class VertexIndexes : public engine::Component {
  public:
    bool Show = false;
    VertexInfo Info = VertexInfo::Index;
    engine::Color LabelColor{0, 0, 0, 1};
    SelectMode HighlightMode = SelectMode::Exact;
    std::vector<int> HighlightIndexes;
    engine::Color HighlightColor{0, 0, 1, 1};
};

}  // namespace fw::shading
