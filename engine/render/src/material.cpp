/*
 * Sets up materials from a shader and a name, copies them, and packs the tiling and offset of a
 * texture into one Vector4. Both constructors end in SetShader, and the string overloads turn a
 * property name into an id through Shader::PropertyToID before they touch props_.
 */
#include <engine/render/material.h>
#include <engine/render/texture.h>

namespace engine {

Material::Material(std::shared_ptr<Shader> shader, std::string materialName) : name(std::move(materialName)) {
    SetShader(std::move(shader));
}

Material::Material(std::string_view shaderName, std::string materialName)
    : Material(Shader::Find(shaderName), std::move(materialName)) {}

std::shared_ptr<Material> Material::Create(std::string_view shaderName, std::string materialName) {
    return std::make_shared<Material>(shaderName, std::move(materialName));
}

std::shared_ptr<Material> Material::Instantiate(const Material& source) {
    auto copy = std::make_shared<Material>(source);
    copy->name = source.name + " (Instance)";
    return copy;
}

void Material::SetShader(std::shared_ptr<Shader> shader) {
    // A null pointer falls back to the shader Find gives for an empty name, so shader_ is not left
    // null.
    shader_ = shader ? std::move(shader) : Shader::Find("");
}

int Material::MainTexId() {
    // Looked up once, on the first call, so later calls skip the locked name table.
    static const int id = Shader::PropertyToID("_MainTex");
    return id;
}

void Material::SetTextureOffset(int id, Vector2 offset) {
    // Scale sits in x and y, offset in z and w, so the old value is read first to keep the scale.
    // With nothing stored, offset (0.5, 0) gives {1, 1, 0.5, 0}.
    Vector4 st = props_.GetTextureScaleOffset(id);
    props_.SetTextureScaleOffset(id, {st.x, st.y, offset.x, offset.y});
}

void Material::SetTextureOffset(std::string_view property, Vector2 offset) {
    SetTextureOffset(Shader::PropertyToID(property), offset);
}

void Material::SetTextureScale(std::string_view property, Vector2 scale) {
    int id = Shader::PropertyToID(property);
    Vector4 st = props_.GetTextureScaleOffset(id);
    props_.SetTextureScaleOffset(id, {scale.x, scale.y, st.z, st.w});
}

Vector2 Material::GetTextureOffset(int id) const {
    Vector4 st = props_.GetTextureScaleOffset(id);
    return {st.z, st.w};
}

Vector2 Material::GetTextureOffset(std::string_view property) const {
    return GetTextureOffset(Shader::PropertyToID(property));
}

Vector2 Material::GetTextureScale(std::string_view property) const {
    Vector4 st = props_.GetTextureScaleOffset(Shader::PropertyToID(property));
    return {st.x, st.y};
}

bool Material::HasProperty(std::string_view property) const {
    int id = Shader::PropertyToID(property);
    // Setting only a scale or offset does not count here, because HasTexture wants a texture to
    // have been set.
    return props_.HasFloat(id) || props_.HasVector(id) || props_.HasTexture(id);
}

}  // namespace engine
