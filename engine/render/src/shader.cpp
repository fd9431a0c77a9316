/*
 * Stores shader property values and keywords by integer id, and hands out shaders by name.
 * PropertyToID turns each name into an id that stays the same for the whole process, and
 * ShaderProperties keeps small lists of entries searched by that id. Shader::Find returns the same
 * shared object for the same name, and the global functions are thin wrappers around one
 * ShaderProperties held by Globals. The name table and the shader registry each have their own
 * mutex.
 */
#include <engine/render/shader.h>
#include <engine/render/texture.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

// is_transparent, together with std::equal_to<>, allows lookups by string_view without building a
// std::string first.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Names are interned for the life of the process; a deque keeps references to them stable.
struct NameTable {
    std::mutex mutex;
    std::deque<std::string> names;
    std::unordered_map<std::string, int, StringHash, std::equal_to<>> ids;
};

NameTable& Names() {
    // Built on first use, so it is ready even when another static object asks for an id during
    // startup.
    static NameTable table;
    return table;
}

struct ShaderRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<Shader>, StringHash, std::equal_to<>> shaders;
};

ShaderRegistry& Registry() {
    static ShaderRegistry registry;
    return registry;
}

// A plain linear search; each id appears at most once in a list, because the setters look for it
// before they append.
template <typename Entry>
auto FindEntry(std::vector<Entry>& entries, int id) {
    return std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
}

template <typename Entry>
auto FindEntry(const std::vector<Entry>& entries, int id) {
    return std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
}

}  // namespace

int ShaderProperties::PropertyToID(std::string_view name) {
    NameTable& table = Names();
    // Held across both the search and the insertion, so two threads asking for the same new name
    // cannot give it two ids.
    std::lock_guard lock(table.mutex);
    auto it = table.ids.find(name);
    if (it != table.ids.end()) {
        return it->second;
    }
    // The id is the name's position in the deque: the third distinct name gets 2. Entries must
    // never be removed or reordered, or ids already handed out would mean other names.
    int id = static_cast<int>(table.names.size());
    table.names.emplace_back(name);
    table.ids.emplace(std::string(name), id);
    return id;
}

const std::string& ShaderProperties::NameOf(int id) {
    static const std::string empty;
    NameTable& table = Names();
    std::lock_guard lock(table.mutex);
    // The reference is used after the lock is released, which works because stored names are
    // neither moved nor changed. An id that was never given out yields the empty string.
    return id >= 0 && static_cast<std::size_t>(id) < table.names.size()
               ? table.names[static_cast<std::size_t>(id)]
               : empty;
}

void ShaderProperties::SetFloat(int id, float value) {
    auto it = FindEntry(floats_, id);
    if (it != floats_.end()) {
        it->value = value;
    } else {
        floats_.push_back({id, value});
    }
}

void ShaderProperties::SetVector(int id, Vector4 value) {
    auto it = FindEntry(vectors_, id);
    if (it != vectors_.end()) {
        it->value = value;
    } else {
        vectors_.push_back({id, value});
    }
}

// Finds or creates the entry for an id. The reference holds only until the next insertion, as
// push_back may move the whole vector.
ShaderProperties::TextureEntry& ShaderProperties::TextureSlot(int id) {
    auto it = FindEntry(textures_, id);
    if (it != textures_.end()) {
        return *it;
    }
    // Scale 1 and offset 0 leave a texture unchanged, and the false flag keeps an entry made just
    // for its scale from counting as a texture.
    textures_.push_back({id, nullptr, {1, 1, 0, 0}, false});
    return textures_.back();
}

void ShaderProperties::SetTexture(int id, std::shared_ptr<Texture> texture) {
    TextureEntry& slot = TextureSlot(id);
    slot.texture = std::move(texture);
    // Raised for a null texture as well, so HasTexture tells a property set to null from one never
    // set.
    slot.textureSet = true;
}

void ShaderProperties::SetTextureScaleOffset(int id, Vector4 scaleOffset) {
    TextureSlot(id).scaleOffset = scaleOffset;
}

float ShaderProperties::GetFloat(int id) const {
    auto it = FindEntry(floats_, id);
    // A missing float reads as 0, just like a stored 0; HasFloat tells them apart.
    return it != floats_.end() ? it->value : 0.0f;
}

Vector4 ShaderProperties::GetVector(int id) const {
    auto it = FindEntry(vectors_, id);
    return it != vectors_.end() ? it->value : Vector4{};
}

std::shared_ptr<Texture> ShaderProperties::GetTexture(int id) const {
    auto it = FindEntry(textures_, id);
    return it != textures_.end() ? it->texture : nullptr;
}

Vector4 ShaderProperties::GetTextureScaleOffset(int id) const {
    auto it = FindEntry(textures_, id);
    // The same default that TextureSlot gives a new entry, so reading before or after its creation
    // makes no difference.
    return it != textures_.end() ? it->scaleOffset : Vector4{1, 1, 0, 0};
}

bool ShaderProperties::HasFloat(int id) const {
    return FindEntry(floats_, id) != floats_.end();
}
bool ShaderProperties::HasVector(int id) const {
    return FindEntry(vectors_, id) != vectors_.end();
}
bool ShaderProperties::HasTexture(int id) const {
    auto it = FindEntry(textures_, id);
    // The entry alone is not enough, since SetTextureScaleOffset can create one without a texture.
    return it != textures_.end() && it->textureSet;
}

void ShaderProperties::EnableKeyword(std::string_view keyword) {
    // Keywords draw ids from the same table as property names but live in their own list, so a
    // keyword and a property with equal names do not clash.
    int id = PropertyToID(keyword);
    // Enabling twice stores the keyword once, so a single DisableKeyword is enough to switch it
    // off.
    if (std::find(keywords_.begin(), keywords_.end(), id) == keywords_.end()) {
        keywords_.push_back(id);
    }
}

void ShaderProperties::DisableKeyword(std::string_view keyword) {
    // Merely asking for the id registers the name, even if the keyword was never enabled.
    int id = PropertyToID(keyword);
    std::erase(keywords_, id);
}

void ShaderProperties::SetKeyword(std::string_view keyword, bool enabled) {
    if (enabled) {
        EnableKeyword(keyword);
    } else {
        DisableKeyword(keyword);
    }
}

bool ShaderProperties::IsKeywordEnabled(std::string_view keyword) const {
    int id = PropertyToID(keyword);
    return std::find(keywords_.begin(), keywords_.end(), id) != keywords_.end();
}

std::vector<std::string> ShaderProperties::Keywords() const {
    std::vector<std::string> out;
    out.reserve(keywords_.size());
    for (int id : keywords_) {
        // Names come out in the order in which the keywords were enabled.
        out.push_back(NameOf(id));
    }
    return out;
}

void ShaderProperties::Clear() {
    floats_.clear();
    vectors_.clear();
    textures_.clear();
    keywords_.clear();
}

// Never returns null: an unknown name gets a new shader that is registered on the spot, and an
// empty name stands for "Hidden/Empty".
std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    if (name.empty()) {
        name = "Hidden/Empty";
    }
    ShaderRegistry& registry = Registry();
    // Covers search and creation together, so simultaneous calls for one name end up with the same
    // shader.
    std::lock_guard lock(registry.mutex);
    auto it = registry.shaders.find(name);
    if (it != registry.shaders.end()) {
        return it->second;
    }
    auto shader = std::make_shared<Shader>(std::string(name));
    // The registry holds its own reference, so a shader stays alive after its last material is
    // gone.
    registry.shaders.emplace(std::string(name), shader);
    return shader;
}

ShaderProperties& Shader::Globals() {
    static ShaderProperties globals;
    return globals;
}

void Shader::ResetGlobals() {
    // Only values and keywords go; property ids stay valid, so cached ones can still be used.
    Globals().Clear();
}

void Shader::SetGlobalFloat(std::string_view name, float value) {
    Globals().SetFloat(PropertyToID(name), value);
}
void Shader::SetGlobalInt(std::string_view name, int value) {
    Globals().SetInt(PropertyToID(name), value);
}
void Shader::SetGlobalVector(std::string_view name, Vector4 value) {
    Globals().SetVector(PropertyToID(name), value);
}
void Shader::SetGlobalColor(std::string_view name, Color value) {
    Globals().SetColor(PropertyToID(name), value);
}
void Shader::SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    Globals().SetTexture(PropertyToID(name), std::move(texture));
}
float Shader::GetGlobalFloat(std::string_view name) {
    // A global that was never set gives the default of the matching getter, here 0, rather than an
    // error.
    return Globals().GetFloat(PropertyToID(name));
}
int Shader::GetGlobalInt(std::string_view name) {
    return Globals().GetInt(PropertyToID(name));
}
Vector4 Shader::GetGlobalVector(std::string_view name) {
    return Globals().GetVector(PropertyToID(name));
}
Color Shader::GetGlobalColor(std::string_view name) {
    return Globals().GetColor(PropertyToID(name));
}
std::shared_ptr<Texture> Shader::GetGlobalTexture(std::string_view name) {
    return Globals().GetTexture(PropertyToID(name));
}
bool Shader::HasGlobal(std::string_view name) {
    // Resolved once for the three lookups, so the name table is locked a single time.
    int id = PropertyToID(name);
    const ShaderProperties& g = Globals();
    return g.HasFloat(id) || g.HasVector(id) || g.HasTexture(id);
}

void Shader::EnableKeyword(std::string_view keyword) {
    // Global keywords sit apart from those enabled on any other ShaderProperties; this list is the
    // only one changed here.
    Globals().EnableKeyword(keyword);
}
void Shader::DisableKeyword(std::string_view keyword) {
    Globals().DisableKeyword(keyword);
}
bool Shader::IsKeywordEnabled(std::string_view keyword) {
    return Globals().IsKeywordEnabled(keyword);
}

}  // namespace engine
