#pragma once
// The project's configuration assets, loaded by name, validated and cached: one service every module reads
// its designer values from.
//
//   const SettingsSO& settings = assets.Get<SettingsSO>("framework/SettingsSO");
//
// reads "<root>/framework/SettingsSO.json" once, through the strict reader (ReadAsset: declared members
// only, right types, the record's Validate), and hands out the same record afterwards. A problem throws
// AssetError naming the file, the member and the reason ("framework/SettingsSO.json: member ...: ...").
// Without a root folder every asset is its record's built-in defaults.
//
// Remote values: a record that declares `template <class V> void RemoteFields(V&)` (a subset of its
// Fields, with the same names) can have those members overlaid at run time by ApplyRemote; the members
// that changed keep their new values for the rest of the session and Changed() tells the consumers the
// asset's name. A bad remote value is reported and leaves its member as it was.
//
// Ownership: the service owns the records; references stay valid for its whole life. Main thread only.

#include <engine/json/asset_reader.h>
#include <engine/json/value.h>
#include <engine/signal.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine::json {

class ConfigAssets {
  public:
    explicit ConfigAssets(std::filesystem::path root = {}) : root_(std::move(root)) {}
    ConfigAssets(const ConfigAssets&) = delete;
    ConfigAssets& operator=(const ConfigAssets&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // "<name>.json", the name an error gives for the asset.
    static std::string FileName(std::string_view name) { return std::string(name) + ".json"; }

    // The asset, loaded on first use. Asking for one name as two record types is a programming error.
    template <Record T>
    const T& Get(std::string_view name) {
        return *GetShared<T>(name);
    }
    template <Record T>
    std::shared_ptr<const T> GetShared(std::string_view name);

    bool IsLoaded(std::string_view name) const { return entries_.contains(std::string(name)); }
    // Names of the loaded assets, in name order.
    std::vector<std::string> LoadedNames() const;

    // Overlays `values` (a JSON object of member name to value) on the loaded asset's remote members.
    // Returns the problems, each `member "<path>": <reason>`; members not declared remote are ignored.
    // Raises Changed(name) once if any member changed.
    std::vector<std::string> ApplyRemote(std::string_view name, const Value& values);

    Sink<const std::string&> Changed() { return changed_; }

  private:
    struct Entry {
        std::type_index type;
        std::shared_ptr<void> record;
        // Present when the record declares remote members.
        std::vector<std::string> (*overlay)(void* record, const Value& values, bool& changed) = nullptr;
    };

    // The asset file's text; throws AssetError naming the file when it cannot be read.
    std::string ReadText(std::string_view name) const;
    [[noreturn]] static void ThrowTypeClash(std::string_view name);

    template <Record T>
    static std::vector<std::string> Overlay(void* record, const Value& values, bool& changed);

    std::filesystem::path root_;
    std::map<std::string, Entry, std::less<>> entries_;
    Signal<const std::string&> changed_;
};

namespace config_detail {

struct ProbeVisitor {
    template <class M>
    void operator()(std::string_view, M&) {}
};
template <class T>
concept HasRemoteFields = requires(T& t, ProbeVisitor& v) {
    t.RemoteFields(v);
};

// A record's remote members seen as a record of their own, so the save merge can read them.
template <class T>
struct RemoteView {
    static constexpr std::string_view kTypeName = T::kTypeName;
    T* target;
    template <class V>
    void Fields(V& v) {
        target->RemoteFields(v);
    }
};

}  // namespace config_detail

template <Record T>
std::shared_ptr<const T> ConfigAssets::GetShared(std::string_view name) {
    if (auto found = entries_.find(name); found != entries_.end()) {
        if (found->second.type != std::type_index(typeid(T))) {
            ThrowTypeClash(name);
        }
        return std::static_pointer_cast<const T>(found->second.record);
    }
    auto record = std::make_shared<T>();
    if (!root_.empty()) {
        *record = ReadAsset<T>(ReadText(name), FileName(name));
    }
    Entry entry{std::type_index(typeid(T)), record};
    if constexpr (config_detail::HasRemoteFields<T>) {
        entry.overlay = &ConfigAssets::Overlay<T>;
    }
    entries_.emplace(std::string(name), std::move(entry));
    return record;
}

template <Record T>
std::vector<std::string> ConfigAssets::Overlay(void* record, const Value& values, bool& changed) {
    T& target = *static_cast<T*>(record);
    const T before = target;
    // Merge into a copy and validate it whole, so a value that breaks the record's rules never reaches
    // the consumers.
    T candidate = target;
    config_detail::RemoteView<T> view{&candidate};
    MergeResult merged = MergeValue(values, view);
    std::vector<std::string> problems = std::move(merged.memberErrors);
    if (!merged.parsed) {
        problems.push_back(merged.parseError);
        return problems;
    }
    if constexpr (requires(const T& t, AssetIssues& i) { t.Validate(i); }) {
        AssetIssues issues;
        candidate.Validate(issues);
        if (!issues.Empty()) {
            problems.insert(problems.end(), issues.All().begin(), issues.All().end());
            return problems;
        }
    }
    target = std::move(candidate);
    changed = Serialize(target) != Serialize(before);
    return problems;
}

}  // namespace engine::json
