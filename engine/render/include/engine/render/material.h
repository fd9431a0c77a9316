#pragma once
// Materials: a shader plus named property values and keywords.

#include <engine/render/shader.h>

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Texture;

// A material is a shared asset (held through std::shared_ptr by renderers and UI graphics). Copying one
// makes an independent instance with the same shader, values, keywords and queue: that is how a renderer
// gets its own material to change without touching the shared one. Property names are the shader's
// ("_Color", "_MainTex", ...); the int-id overloads skip the name lookup in per-frame code.
class Material {
  public:
    explicit Material(std::shared_ptr<Shader> shader, std::string name = {});
    explicit Material(std::string_view shaderName, std::string name = {});
    static std::shared_ptr<Material> Create(std::string_view shaderName, std::string name = {});
    // An independent copy named "<name> (Instance)".
    static std::shared_ptr<Material> Instantiate(const Material& source);

    std::string name;

    const std::shared_ptr<Shader>& GetShader() const { return shader_; }
    // Changing the shader keeps the values; a null shader is replaced by the empty one.
    void SetShader(std::shared_ptr<Shader> shader);

    // The queue set on the material, or the shader's when none was set.
    int RenderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->renderQueue; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    void SetFloat(std::string_view property, float value) {
        props_.SetFloat(Shader::PropertyToID(property), value);
    }
    void SetFloat(int id, float value) { props_.SetFloat(id, value); }
    void SetInt(std::string_view property, int value) {
        props_.SetInt(Shader::PropertyToID(property), value);
    }
    void SetColor(std::string_view property, Color value) {
        props_.SetColor(Shader::PropertyToID(property), value);
    }
    void SetColor(int id, Color value) { props_.SetColor(id, value); }
    void SetVector(std::string_view property, Vector4 v) {
        props_.SetVector(Shader::PropertyToID(property), v);
    }
    void SetVector(int id, Vector4 v) { props_.SetVector(id, v); }
    void SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
        props_.SetTexture(Shader::PropertyToID(property), std::move(texture));
    }
    void SetTextureOffset(std::string_view property, Vector2 offset);
    void SetTextureOffset(int id, Vector2 offset);
    void SetTextureScale(std::string_view property, Vector2 scale);

    float GetFloat(std::string_view property) const {
        return props_.GetFloat(Shader::PropertyToID(property));
    }
    int GetInt(std::string_view property) const { return props_.GetInt(Shader::PropertyToID(property)); }
    Color GetColor(std::string_view property) const {
        return props_.GetColor(Shader::PropertyToID(property));
    }
    Vector4 GetVector(std::string_view property) const {
        return props_.GetVector(Shader::PropertyToID(property));
    }
    std::shared_ptr<Texture> GetTexture(std::string_view property) const {
        return props_.GetTexture(Shader::PropertyToID(property));
    }
    Vector2 GetTextureOffset(std::string_view property) const;
    Vector2 GetTextureOffset(int id) const;
    Vector2 GetTextureScale(std::string_view property) const;
    // True when the material holds a value of any kind under that name.
    bool HasProperty(std::string_view property) const;

    // Shorthands for the conventional main colour "_Color" and main texture "_MainTex".
    Color MainColor() const { return GetColor("_Color"); }
    void SetMainColor(Color c) { SetColor("_Color", c); }
    std::shared_ptr<Texture> MainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
    Vector2 MainTextureOffset() const { return GetTextureOffset(MainTexId()); }
    void SetMainTextureOffset(Vector2 offset) { SetTextureOffset(MainTexId(), offset); }
    Vector2 MainTextureScale() const { return GetTextureScale("_MainTex"); }
    void SetMainTextureScale(Vector2 scale) { SetTextureScale("_MainTex", scale); }

    void EnableKeyword(std::string_view keyword) { props_.EnableKeyword(keyword); }
    void DisableKeyword(std::string_view keyword) { props_.DisableKeyword(keyword); }
    void SetKeyword(std::string_view keyword, bool enabled) { props_.SetKeyword(keyword, enabled); }
    bool IsKeywordEnabled(std::string_view keyword) const { return props_.IsKeywordEnabled(keyword); }
    std::vector<std::string> ShaderKeywords() const { return props_.Keywords(); }

    // Copies every value and keyword of `other` over this material's (the shader stays).
    void CopyPropertiesFrom(const Material& other) { props_ = other.props_; }

    const ShaderProperties& Properties() const { return props_; }

  private:
    static int MainTexId();

    std::shared_ptr<Shader> shader_;
    int renderQueue_ = -1;
    ShaderProperties props_;
};

}  // namespace engine
