#pragma once
// One serializer over a per-record field declaration. A record states each JSON name once:
//
//     struct SettingsData {
//         static constexpr std::string_view kTypeName = "UI.Windows.Settings.SettingsData";
//         bool sound = true;
//         template <class V> void Fields(V& v) { v("sound", sound); }
//     };
//
// and the same Fields drives Serialize (the save-file format, see writer.h) and Merge (reading into an
// existing object). Supported members: bool, integers, float, double, std::string, enums (as their
// integer), nested records, std::vector (an object {"$type", "$values": [...]}), std::map and any map type
// with key_type/mapped_type, ordered iteration and operator[] or Set (an object: "$type", then one member
// per entry, keys as strings, integer keys in plain decimal), and std::optional / std::shared_ptr /
// std::unique_ptr as nullable (null when empty).
//
// Type tags are "<name>, DrillRun". A record's name is its kTypeName; a type that provides a static
// JsonTypeName() uses that; built-in names are bool, int32, int64, uint32, ..., float, double, string,
// Engine.Json.List<T> and Engine.Json.Map<K,V>, so generic tags carry their arguments. The reader accepts
// any "$type" value and does not use it: no member is polymorphic, the declared type decides.
//
// Merge rules: a member present in the text overwrites the object's value; an absent one keeps it; a
// member the record does not declare is ignored; nested records (and records behind a non-null pointer)
// are filled in place; map entries are set by key over the existing entries (each entry read from a fresh
// value); lists are replaced. A member of the wrong JSON type, a number out of its member's range or a
// bad map key is reported by path and leaves that member (or list item, or map entry) as it was; the
// rest of the document still merges. A document that does not parse, or is not an object, changes nothing.

#include <engine/json/document.h>
#include <engine/json/value.h>
#include <engine/json/writer.h>

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine::json {

template <class T>
concept Record = requires {
    { T::kTypeName } -> std::convertible_to<std::string_view>;
};

namespace detail {

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
inline constexpr bool kIsSharedPtr = false;
template <class T>
inline constexpr bool kIsSharedPtr<std::shared_ptr<T>> = true;

template <class T>
inline constexpr bool kIsUniquePtr = false;
template <class T, class D>
inline constexpr bool kIsUniquePtr<std::unique_ptr<T, D>> = true;

template <class T>
inline constexpr bool kIsVector = false;
template <class T, class A>
inline constexpr bool kIsVector<std::vector<T, A>> = true;

template <class T>
inline constexpr bool kIsStdMap = false;
template <class K, class V, class C, class A>
inline constexpr bool kIsStdMap<std::map<K, V, C, A>> = true;

template <class>
inline constexpr bool kUnsupported = false;

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

}  // namespace detail

template <class T>
concept MapLike = !Record<T> && requires(const T& m) {
    typename T::key_type;
    typename T::mapped_type;
    m.begin();
    m.end();
};

// The name a type goes by inside a type tag (without the module).
template <class T>
std::string TypeArgName() {
    if constexpr (std::same_as<T, bool>) {
        return "bool";
    } else if constexpr (detail::Integer<T>) {
        return std::string(std::is_signed_v<T> ? "int" : "uint") + std::to_string(sizeof(T) * 8);
    } else if constexpr (std::same_as<T, float>) {
        return "float";
    } else if constexpr (std::same_as<T, double>) {
        return "double";
    } else if constexpr (std::same_as<T, std::string>) {
        return "string";
    } else if constexpr (std::is_enum_v<T>) {
        return TypeArgName<std::underlying_type_t<T>>();
    } else if constexpr (Record<T>) {
        return std::string(T::kTypeName);
    } else if constexpr (requires { T::JsonTypeName(); }) {
        return std::string(T::JsonTypeName());
    } else if constexpr (detail::kIsOptional<T> || detail::kIsSharedPtr<T> || detail::kIsUniquePtr<T>) {
        return TypeArgName<std::remove_cv_t<typename T::value_type>>();
    } else if constexpr (detail::kIsVector<T>) {
        return "Engine.Json.List<" + TypeArgName<typename T::value_type>() + ">";
    } else if constexpr (detail::kIsStdMap<T>) {
        return "Engine.Json.Map<" + TypeArgName<typename T::key_type>() + "," +
               TypeArgName<typename T::mapped_type>() + ">";
    } else {
        static_assert(detail::kUnsupported<T>, "type has no JSON type name");
    }
}

// ---------------------------------------------------------------------------------------------------
// Writing

template <class T>
void WriteValue(Writer& w, const T& value);

namespace detail {

struct FieldWriter {
    Writer& w;
    template <class M>
    void operator()(std::string_view name, const M& member) {
        w.Key(name);
        WriteValue(w, member);
    }
};

template <class K>
void WriteKey(Writer& w, const K& key) {
    if constexpr (std::same_as<K, std::string>) {
        w.Key(key);
    } else if constexpr (Integer<K> || std::is_enum_v<K>) {
        char buffer[24];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(key));
        w.Key(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    } else {
        static_assert(kUnsupported<K>, "map keys must be strings, integers or enums");
    }
}

}  // namespace detail

template <class T>
void WriteValue(Writer& w, const T& value) {
    if constexpr (std::same_as<T, bool>) {
        w.Bool(value);
    } else if constexpr (detail::Integer<T>) {
        if constexpr (std::is_signed_v<T>) {
            w.Int(value);
        } else {
            w.UInt(value);
        }
    } else if constexpr (std::same_as<T, float>) {
        w.Float(value);
    } else if constexpr (std::same_as<T, double>) {
        w.Double(value);
    } else if constexpr (std::convertible_to<const T&, std::string_view>) {
        w.String(std::string_view(value));
    } else if constexpr (std::is_enum_v<T>) {
        WriteValue(w, static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (Record<T>) {
        w.BeginObject();
        w.TypeTag(T::kTypeName);
        detail::FieldWriter fields{w};
        // Fields only reads through the writer; one declaration serves reading and writing.
        const_cast<T&>(value).Fields(fields);
        w.EndObject();
    } else if constexpr (detail::kIsOptional<T> || detail::kIsSharedPtr<T> || detail::kIsUniquePtr<T>) {
        if (value) {
            WriteValue(w, *value);
        } else {
            w.Null();
        }
    } else if constexpr (detail::kIsVector<T>) {
        using Item = typename T::value_type;
        w.BeginObject();
        w.TypeTag(TypeArgName<T>());
        w.Key("$values");
        w.BeginArray();
        for (const Item& item : value) {
            WriteValue(w, item);
        }
        w.EndArray();
        w.EndObject();
    } else if constexpr (MapLike<T>) {
        w.BeginObject();
        w.TypeTag(TypeArgName<T>());
        for (const auto& [key, item] : value) {
            detail::WriteKey(w, key);
            WriteValue(w, item);
        }
        w.EndObject();
    } else {
        static_assert(detail::kUnsupported<T>, "type cannot be written as JSON");
    }
}

// The record as a save-file document.
template <Record T>
std::string Serialize(const T& record) {
    Writer w;
    WriteValue(w, record);
    return w.Take();
}

// ---------------------------------------------------------------------------------------------------
// Reading

// Tracks the member path for messages and collects the problems of one merge.
class ReadContext {
  public:
    void PushMember(std::string_view name) { path_.push_back({Segment::Member, name, 0}); }
    void PushKey(std::string_view key) { path_.push_back({Segment::Key, key, 0}); }
    void PushIndex(std::size_t index) { path_.push_back({Segment::Index, {}, index}); }
    void Pop() { path_.pop_back(); }

    // Records `member "<path>": <reason>`.
    void Fail(std::string_view reason);
    void Mismatch(std::string_view expected, Kind got);

    std::vector<std::string>& Errors() { return errors_; }

  private:
    struct Segment {
        enum Kind { Member, Key, Index } kind;
        std::string_view name;
        std::size_t index;
    };
    std::vector<Segment> path_;
    std::vector<std::string> errors_;
};

// V is a node of either document form: Value (an owning tree) or Document::Ref (a flat parse).
template <class T, class V>
bool ReadValue(const V& v, T& out, ReadContext& ctx);

namespace detail {

template <class V>
struct FieldReader {
    const V& object;
    ReadContext& ctx;
    template <class M>
    void operator()(std::string_view name, M& member) {
        if (auto found = object.Find(name)) {
            ctx.PushMember(name);
            ReadValue(*found, member, ctx);
            ctx.Pop();
        }
    }
};

template <class T, class V>
bool ReadInteger(const V& v, T& out, ReadContext& ctx) {
    bool fits = false;
    T result{};
    switch (v.GetKind()) {
        case Kind::Int:
            fits = std::in_range<T>(v.GetInt());
            result = static_cast<T>(v.GetInt());
            break;
        case Kind::UInt:
            fits = std::in_range<T>(v.GetUInt());
            result = static_cast<T>(v.GetUInt());
            break;
        case Kind::Float: {
            // An integral value written with a fraction part ("5.0") is still that integer.
            const double d = v.GetDouble();
            if (std::trunc(d) != d) {
                ctx.Fail("expected an integer, got " + std::string(v.GetText()));
                return false;
            }
            fits = d >= -9.2e18 && d <= 9.2e18 && std::in_range<T>(static_cast<std::int64_t>(d));
            result = fits ? static_cast<T>(static_cast<std::int64_t>(d)) : T{};
            break;
        }
        default:
            ctx.Mismatch("integer", v.GetKind());
            return false;
    }
    if (!fits) {
        ctx.Fail("value is out of range for " + TypeArgName<T>());
        return false;
    }
    out = result;
    return true;
}

template <class T, class V>
bool ReadFloating(const V& v, T& out, ReadContext& ctx) {
    if (v.GetKind() == Kind::Int || v.GetKind() == Kind::UInt) {
        out = static_cast<T>(v.GetDouble());
        return true;
    }
    if (v.GetKind() != Kind::Float) {
        ctx.Mismatch("number", v.GetKind());
        return false;
    }
    // Read the decimal straight into T: going through double first could round twice.
    const std::string_view text = v.GetText();
    T result{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (ec == std::errc::result_out_of_range || !std::isfinite(result)) {
        ctx.Fail("value " + std::string(text) + " is out of range for " + TypeArgName<T>());
        return false;
    }
    if (ec != std::errc() || end != text.data() + text.size()) {
        ctx.Fail("malformed number " + std::string(text));
        return false;
    }
    out = result;
    return true;
}

template <class K>
bool ParseKey(std::string_view text, K& out, ReadContext& ctx) {
    if constexpr (std::same_as<K, std::string>) {
        out.assign(text);
        return true;
    } else if constexpr (Integer<K> || std::is_enum_v<K>) {
        using Raw = std::conditional_t<std::is_enum_v<K>, std::underlying_type<K>, std::type_identity<K>>;
        typename Raw::type raw{};
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), raw);
        if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
            ctx.Fail("key \"" + std::string(text) + "\" is not a " + TypeArgName<typename Raw::type>());
            return false;
        }
        out = static_cast<K>(raw);
        return true;
    } else {
        static_assert(kUnsupported<K>, "map keys must be strings, integers or enums");
    }
}

template <class Map, class K, class V>
void SetEntry(Map& map, K&& key, V&& value) {
    if constexpr (requires { map.Set(std::forward<K>(key), std::forward<V>(value)); }) {
        map.Set(std::forward<K>(key), std::forward<V>(value));
    } else {
        map[std::forward<K>(key)] = std::forward<V>(value);
    }
}

template <class Ptr, class V>
bool ReadPointee(const V& v, Ptr& out, ReadContext& ctx) {
    using Pointee = typename Ptr::element_type;
    if (v.IsNull()) {
        out.reset();
        return true;
    }
    const bool fresh = !out;
    if (fresh) {
        out.reset(new Pointee());
    }
    if (!ReadValue(v, *out, ctx) && fresh) {
        out.reset();
        return false;
    }
    return true;
}

template <class T, class V>
bool ReadList(const V& items, T& out, ReadContext& ctx) {
    using Item = typename T::value_type;
    if (!items.IsArray()) {
        ctx.Mismatch("list", items.GetKind());
        return false;
    }
    T result;
    result.reserve(items.Items().size());
    std::size_t i = 0;
    for (const auto& node : items.Items()) {
        Item item{};
        ctx.PushIndex(i++);
        if (ReadValue(node, item, ctx)) {
            result.push_back(std::move(item));
        }
        ctx.Pop();
    }
    out = std::move(result);
    return true;
}

}  // namespace detail

template <class T, class V>
bool ReadValue(const V& v, T& out, ReadContext& ctx) {
    if constexpr (std::same_as<T, bool>) {
        if (v.GetKind() != Kind::Bool) {
            ctx.Mismatch("bool", v.GetKind());
            return false;
        }
        out = v.GetBool();
        return true;
    } else if constexpr (detail::Integer<T>) {
        return detail::ReadInteger(v, out, ctx);
    } else if constexpr (std::floating_point<T>) {
        return detail::ReadFloating(v, out, ctx);
    } else if constexpr (std::same_as<T, std::string>) {
        if (v.GetKind() != Kind::String) {
            ctx.Mismatch("string", v.GetKind());
            return false;
        }
        out.assign(v.GetText());
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        if (!ReadValue(v, raw, ctx)) {
            return false;
        }
        out = static_cast<T>(raw);
        return true;
    } else if constexpr (Record<T>) {
        if (!v.IsObject()) {
            ctx.Mismatch("object", v.GetKind());
            return false;
        }
        detail::FieldReader<V> fields{v, ctx};
        out.Fields(fields);
        return true;
    } else if constexpr (detail::kIsOptional<T>) {
        if (v.IsNull()) {
            out.reset();
            return true;
        }
        const bool fresh = !out.has_value();
        if (fresh) {
            out.emplace();
        }
        if (!ReadValue(v, *out, ctx) && fresh) {
            out.reset();
            return false;
        }
        return true;
    } else if constexpr (detail::kIsSharedPtr<T> || detail::kIsUniquePtr<T>) {
        return detail::ReadPointee(v, out, ctx);
    } else if constexpr (detail::kIsVector<T>) {
        if (v.IsObject()) {
            auto items = v.Find("$values");
            if (!items) {
                ctx.Fail("list object has no \"$values\"");
                return false;
            }
            return detail::ReadList(*items, out, ctx);
        }
        return detail::ReadList(v, out, ctx);
    } else if constexpr (MapLike<T>) {
        using Key = typename T::key_type;
        using Item = typename T::mapped_type;
        if (!v.IsObject()) {
            ctx.Mismatch("object", v.GetKind());
            return false;
        }
        for (const auto& member : v.Members()) {
            if (member.key == "$type") {
                continue;
            }
            ctx.PushKey(member.key);
            Key key{};
            Item item{};
            if (detail::ParseKey(member.key, key, ctx) && ReadValue(member.value, item, ctx)) {
                detail::SetEntry(out, std::move(key), std::move(item));
            }
            ctx.Pop();
        }
        return true;
    } else {
        static_assert(detail::kUnsupported<T>, "type cannot be read from JSON");
    }
}

struct MergeResult {
    bool parsed = false;                    // false: the text is not a JSON object; nothing changed
    std::string parseError;                 // why, when !parsed
    std::vector<std::string> memberErrors;  // members that kept their value, each naming its path

    bool Ok() const { return parsed && memberErrors.empty(); }
    // Every problem on one line, "; "-separated.
    std::string Describe() const;
};

// Merges an already parsed document (a Value or a Document::Ref) into the record (see the rules at the top).
template <Record T, class V>
MergeResult MergeValue(const V& document, T& record) {
    MergeResult result;
    if (!document.IsObject()) {
        result.parseError =
            "the document is " + std::string(KindName(document.GetKind())) + ", not an object";
        return result;
    }
    result.parsed = true;
    ReadContext ctx;
    ReadValue(document, record, ctx);
    result.memberErrors = std::move(ctx.Errors());
    return result;
}

// Parses the text and merges it into the record. The document is only read once, so it is parsed flat.
template <Record T>
MergeResult Merge(std::string_view text, T& record) {
    DocumentResult parsed = ParseDocument(text);
    if (!parsed) {
        MergeResult result;
        result.parseError = std::move(parsed.error);
        return result;
    }
    return MergeValue(parsed.document.Root(), record);
}

}  // namespace engine::json
