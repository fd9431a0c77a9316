#pragma once
// Reads a configuration asset (a designer-set JSON document) into a record that declares its members
// with Fields, as the save records do (see <engine/json/serializer.h>).
//
// Stricter than a save-file merge, because a typo in an asset is a designer's mistake to report, not an
// old file to tolerate: a member the record does not declare is an error, a member of the wrong type is
// an error, and a record may add its own checks with `void Validate(AssetIssues&) const`. Members left
// out keep their defaults. Every problem is collected, then one AssetError lists them all, each naming
// the source and the member path ("LevelReward.json: member \"Multiplier\": must be at least 1").

#include <engine/json/serializer.h>
#include <engine/json/value.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine::json {

class AssetError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Problems found in one asset, each as `member "<path>": <reason>`.
class AssetIssues {
  public:
    void Add(std::string_view path, std::string_view reason) {
        issues_.push_back("member \"" + std::string(path) + "\": " + std::string(reason));
    }
    void AddRaw(std::string text) { issues_.push_back(std::move(text)); }
    bool Empty() const { return issues_.empty(); }
    const std::vector<std::string>& All() const { return issues_; }

  private:
    std::vector<std::string> issues_;
};

namespace asset_detail {

template <class T>
inline constexpr bool kIsVector = false;
template <class T, class A>
inline constexpr bool kIsVector<std::vector<T, A>> = true;
template <class T>
struct Nullable : std::false_type {};
template <class T>
struct Nullable<std::shared_ptr<T>> : std::true_type {
    using Inner = T;
};
template <class T>
struct Nullable<std::optional<T>> : std::true_type {
    using Inner = T;
};

inline std::string Join(std::string_view path, std::string_view name) {
    return path.empty() ? std::string(name) : std::string(path) + "." + std::string(name);
}

template <class M>
void CheckMembers(const engine::json::Value& value, const std::string& path, AssetIssues& issues);

// Visits a record's declared members: marks each JSON member found as known and descends into it.
struct DeclaredVisitor {
    const engine::json::Value& object;
    const std::string& path;
    AssetIssues& issues;
    std::vector<std::string_view>& declared;
    bool required;

    template <class M>
    void operator()(std::string_view name, M&) {
        declared.push_back(name);
        if (const engine::json::Value* found = object.Find(name)) {
            CheckMembers<M>(*found, Join(path, name), issues);
        } else if (required) {
            issues.Add(Join(path, name), "is missing");
        }
    }
};

// A record that sets `static constexpr bool kAllMembersRequired = true` refuses a document that leaves
// any of its members out, so a misspelt member cannot pass as a default.
template <class M>
constexpr bool AllMembersRequired() {
    if constexpr (requires { M::kAllMembersRequired; }) {
        return M::kAllMembersRequired;
    } else {
        return false;
    }
}

// Reports members of the document that the declared type does not have, at any depth. Type mismatches
// are left to the merge, which reports them with the same paths.
template <class M>
void CheckMembers(const engine::json::Value& value, const std::string& path, AssetIssues& issues) {
    if constexpr (engine::json::Record<M>) {
        if (!value.IsObject()) {
            return;
        }
        M probe{};
        std::vector<std::string_view> declared;
        DeclaredVisitor visitor{value, path, issues, declared, AllMembersRequired<M>()};
        probe.Fields(visitor);
        for (const auto& member : value.Members()) {
            if (member.key == "$type") {
                continue;
            }
            bool known = false;
            for (std::string_view name : declared) {
                known = known || name == member.key;
            }
            if (!known) {
                issues.Add(Join(path, member.key), "is not a member of " + std::string(M::kTypeName));
            }
        }
    } else if constexpr (Nullable<M>::value) {
        if (!value.IsNull()) {
            CheckMembers<typename Nullable<M>::Inner>(value, path, issues);
        }
    } else if constexpr (kIsVector<M>) {
        const engine::json::Value* items = value.IsObject() ? value.Find("$values") : &value;
        if (items == nullptr || !items->IsArray()) {
            return;
        }
        for (std::size_t i = 0; i < items->Items().size(); ++i) {
            CheckMembers<typename M::value_type>(items->Items()[i], path + "[" + std::to_string(i) + "]",
                                                 issues);
        }
    }
}

}  // namespace asset_detail

// The asset read from the JSON text over T's defaults, or AssetError naming `source` and every problem.
template <engine::json::Record T>
T ReadAsset(std::string_view text, std::string_view source) {
    T asset{};
    engine::json::ParseResult parsed = engine::json::Parse(text);
    if (!parsed) {
        throw AssetError(std::string(source) + ": not valid JSON: " + parsed.error);
    }
    AssetIssues issues;
    asset_detail::CheckMembers<T>(parsed.value, {}, issues);
    engine::json::MergeResult merged = engine::json::MergeValue(parsed.value, asset);
    if (!merged.parsed) {
        throw AssetError(std::string(source) + ": " + merged.parseError);
    }
    for (std::string& error : merged.memberErrors) {
        issues.AddRaw(std::move(error));
    }
    if constexpr (requires(const T& t, AssetIssues& i) { t.Validate(i); }) {
        if (issues.Empty()) {
            asset.Validate(issues);
        }
    }
    if (!issues.Empty()) {
        std::string message = std::string(source) + ": ";
        for (std::size_t i = 0; i < issues.All().size(); ++i) {
            message += (i == 0 ? "" : "; ") + issues.All()[i];
        }
        throw AssetError(message);
    }
    return asset;
}

}  // namespace engine::json
