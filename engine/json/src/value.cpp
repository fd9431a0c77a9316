#include <engine/json/value.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

namespace engine::json {

std::string_view KindName(Kind kind) {
    switch (kind) {
        case Kind::Null:
            return "null";
        case Kind::Bool:
            return "bool";
        case Kind::Int:
        case Kind::UInt:
            return "integer";
        case Kind::Float:
            return "number";
        case Kind::String:
            return "string";
        case Kind::Array:
            return "array";
        case Kind::Object:
            return "object";
    }
    return "unknown";
}

double Value::GetDouble() const {
    switch (kind_) {
        case Kind::Int:
            return static_cast<double>(int_);
        case Kind::UInt:
            return static_cast<double>(uint_);
        case Kind::Float:
            return double_;
        default:
            return 0.0;
    }
}

const Value* Value::Find(std::string_view key) const {
    for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
        if (it->key == key) {
            return &it->value;
        }
    }
    return nullptr;
}

Value Value::MakeBool(bool v) {
    Value out;
    out.kind_ = Kind::Bool;
    out.bool_ = v;
    return out;
}
Value Value::MakeInt(std::int64_t v) {
    Value out;
    out.kind_ = Kind::Int;
    out.int_ = v;
    return out;
}
Value Value::MakeUInt(std::uint64_t v) {
    Value out;
    out.kind_ = Kind::UInt;
    out.uint_ = v;
    return out;
}
Value Value::MakeFloat(double v, std::string text) {
    Value out;
    out.kind_ = Kind::Float;
    out.double_ = v;
    out.text_ = std::move(text);
    return out;
}
Value Value::MakeString(std::string v) {
    Value out;
    out.kind_ = Kind::String;
    out.text_ = std::move(v);
    return out;
}
Value Value::MakeArray() {
    Value out;
    out.kind_ = Kind::Array;
    return out;
}
Value Value::MakeObject() {
    Value out;
    out.kind_ = Kind::Object;
    return out;
}

namespace {

// Builds the tree straight from parser events: no intermediate library document, and member order and
// duplicates survive as written.
class TreeBuilder {
  public:
    using Json = nlohmann::json;

    explicit TreeBuilder(Value& root) : root_(root) {}

    bool null() { return Put(Value::MakeNull()); }
    bool boolean(bool v) { return Put(Value::MakeBool(v)); }
    bool number_integer(Json::number_integer_t v) { return Put(Value::MakeInt(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return Put(Value::MakeUInt(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t& text) {
        return Put(Value::MakeFloat(v, text));
    }
    bool string(Json::string_t& v) { return Put(Value::MakeString(std::move(v))); }
    bool binary(Json::binary_t& /*unused*/) { return Fail("binary values are not JSON"); }
    bool start_object(std::size_t /*unused*/) { return Open(Value::MakeObject()); }
    bool key(Json::string_t& k) {
        pendingKey_ = std::move(k);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t /*unused*/) { return Open(Value::MakeArray()); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/,
                     const nlohmann::detail::exception& ex) {
        std::string_view what = ex.what();
        // Drop the library's "[json.exception.parse_error.101] " prefix; the rest names line and column.
        if (auto close = what.find("] ");
            !what.empty() && what.front() == '[' && close != std::string_view::npos) {
            what.remove_prefix(close + 2);
        }
        error_ = std::string(what);
        return false;
    }

    const std::string& Error() const { return error_; }

  private:
    bool Fail(std::string message) {
        error_ = std::move(message);
        return false;
    }
    Value* Put(Value v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Value& top = *stack_.back();
        if (top.IsArray()) {
            top.MutableItems().push_back(std::move(v));
            return &top.MutableItems().back();
        }
        top.MutableMembers().push_back(Value::Member{std::move(pendingKey_), std::move(v)});
        return &top.MutableMembers().back().value;
    }
    bool Open(Value container) {
        if (static_cast<int>(stack_.size()) >= kMaxDepth) {
            return Fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        // Only the innermost open container grows, so the pointers below it on the stack stay valid.
        stack_.push_back(Put(std::move(container)));
        return true;
    }
    bool Close() {
        stack_.pop_back();
        return true;
    }

    Value& root_;
    std::vector<Value*> stack_;
    std::string pendingKey_;
    std::string error_;
};

}  // namespace

ParseResult Parse(std::string_view text) {
    ParseResult result;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // The library takes a NUL byte for the end of the text and would silently ignore whatever follows; no
    // JSON text holds a raw NUL, so it is an error wherever it stands.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        result.error = "unexpected NUL byte at byte " + std::to_string(nul);
        return result;
    }
    TreeBuilder builder(result.value);
    try {
        result.ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& ex) {
        result.ok = false;
        result.error = ex.what();
    }
    if (!result.ok) {
        if (result.error.empty()) {
            result.error = builder.Error().empty() ? "invalid JSON" : builder.Error();
        }
        result.value = Value();
    }
    return result;
}

}  // namespace engine::json
