#pragma once
// Shaders by name, the property table materials and globals share, and the global shader state.

#include <engine/math.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Texture;

// Named shader properties and keywords. Names are interned once into small integer ids so that per-frame
// sets on an existing property neither hash a string nor allocate.
class ShaderProperties {
  public:
    static int PropertyToID(std::string_view name);
    static const std::string& NameOf(int id);  // "" for an unknown id

    // Ints are kept as floats (as shader programs read them); GetInt truncates.
    void SetFloat(int id, float value);
    void SetInt(int id, int value) { SetFloat(id, static_cast<float>(value)); }
    // Colours and vectors share one store: a colour is a four-component vector.
    void SetVector(int id, Vector4 value);
    void SetColor(int id, Color c) { SetVector(id, {c.r, c.g, c.b, c.a}); }
    void SetTexture(int id, std::shared_ptr<Texture> texture);
    // Scale (xy) and offset (zw) of a texture property, default (1, 1, 0, 0).
    void SetTextureScaleOffset(int id, Vector4 scaleOffset);

    // Missing properties read as 0, zero vectors, no texture and the identity scale-offset.
    float GetFloat(int id) const;
    int GetInt(int id) const { return static_cast<int>(GetFloat(id)); }
    Vector4 GetVector(int id) const;
    Color GetColor(int id) const {
        Vector4 v = GetVector(id);
        return {v.x, v.y, v.z, v.w};
    }
    std::shared_ptr<Texture> GetTexture(int id) const;
    Vector4 GetTextureScaleOffset(int id) const;

    bool HasFloat(int id) const;
    bool HasVector(int id) const;
    bool HasTexture(int id) const;

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    void SetKeyword(std::string_view keyword, bool enabled);
    bool IsKeywordEnabled(std::string_view keyword) const;
    // Enabled keywords in the order they were first enabled.
    std::vector<std::string> Keywords() const;

    void Clear();

    // Read-only views for renderers.
    struct FloatEntry {
        int id;
        float value;
    };
    struct VectorEntry {
        int id;
        Vector4 value;
    };
    struct TextureEntry {
        int id;
        std::shared_ptr<Texture> texture;
        Vector4 scaleOffset{1, 1, 0, 0};
        bool textureSet = false;  // SetTexture was called, possibly with no texture
    };
    const std::vector<FloatEntry>& Floats() const { return floats_; }
    const std::vector<VectorEntry>& Vectors() const { return vectors_; }
    const std::vector<TextureEntry>& Textures() const { return textures_; }

  private:
    TextureEntry& TextureSlot(int id);

    std::vector<FloatEntry> floats_;
    std::vector<VectorEntry> vectors_;
    std::vector<TextureEntry> textures_;
    std::vector<int> keywords_;
};

// Standard render queue values: lower draws first.
namespace render_queue {
inline constexpr int kBackground = 1000;
inline constexpr int kGeometry = 2000;
inline constexpr int kAlphaTest = 2450;
inline constexpr int kTransparent = 3000;
inline constexpr int kOverlay = 4000;
}  // namespace render_queue

// A shader is known by its name; the programs behind the names are assets the desktop renderer loads.
// Shaders are registered once per name and live for the process, so a Shader* never dangles.
// The static members form the process-wide global state every material sees.
class Shader {
  public:
    // The shader with that name, registered on first use. Never null; an empty name gives "Hidden/Empty".
    static std::shared_ptr<Shader> Find(std::string_view name);

    const std::string& Name() const { return name_; }
    int renderQueue = render_queue::kGeometry;

    static int PropertyToID(std::string_view name) { return ShaderProperties::PropertyToID(name); }

    static void SetGlobalFloat(std::string_view name, float value);
    static void SetGlobalInt(std::string_view name, int value);
    static void SetGlobalVector(std::string_view name, Vector4 value);
    static void SetGlobalColor(std::string_view name, Color value);
    static void SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> texture);
    static float GetGlobalFloat(std::string_view name);
    static int GetGlobalInt(std::string_view name);
    static Vector4 GetGlobalVector(std::string_view name);
    static Color GetGlobalColor(std::string_view name);
    static std::shared_ptr<Texture> GetGlobalTexture(std::string_view name);
    // True once the global was set, even to no texture.
    static bool HasGlobal(std::string_view name);

    static void EnableKeyword(std::string_view keyword);
    static void DisableKeyword(std::string_view keyword);
    static bool IsKeywordEnabled(std::string_view keyword);

    static ShaderProperties& Globals();
    // Forgets every global value and keyword (scene teardown, tests).
    static void ResetGlobals();

    explicit Shader(std::string name) : name_(std::move(name)) {}

  private:
    std::string name_;
};

}  // namespace engine
