#pragma once
// A parsed JSON document as a plain tree, the input of the merge reader (serializer.h).
//
// Ownership: a Value owns its children by value. Object members keep the document's order, duplicates
// included (Find returns the last one, as a later member overrides an earlier one). Numbers keep the
// kind the text had (integer or not); a non-integer number also keeps its source text so that a 32-bit
// float member reads the exact decimal rather than a double rounded a second time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::json {

enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };

// "null", "bool", "integer", "number", "string", "array", "object": used in error messages.
std::string_view KindName(Kind kind);

class Value {
  public:
    struct Member;

    Value() = default;

    Kind GetKind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsObject() const { return kind_ == Kind::Object; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsNumber() const { return kind_ == Kind::Int || kind_ == Kind::UInt || kind_ == Kind::Float; }

    bool GetBool() const { return bool_; }
    std::int64_t GetInt() const { return int_; }
    std::uint64_t GetUInt() const { return uint_; }
    double GetDouble() const;  // any number kind as a double
    // String content, or the source text of a Float number.
    const std::string& GetText() const { return text_; }

    const std::vector<Value>& Items() const { return items_; }
    const std::vector<Member>& Members() const { return members_; }
    // The last member with that key, or nullptr (also when this is not an object).
    const Value* Find(std::string_view key) const;

    static Value MakeNull();
    static Value MakeBool(bool v);
    static Value MakeInt(std::int64_t v);
    static Value MakeUInt(std::uint64_t v);
    static Value MakeFloat(double v, std::string text);
    static Value MakeString(std::string v);
    static Value MakeArray();
    static Value MakeObject();

    std::vector<Value>& MutableItems() { return items_; }
    std::vector<Member>& MutableMembers() { return members_; }

  private:
    Kind kind_ = Kind::Null;
    bool bool_ = false;
    std::int64_t int_ = 0;
    std::uint64_t uint_ = 0;
    double double_ = 0.0;
    std::string text_;
    std::vector<Value> items_;
    std::vector<Member> members_;
};

struct Value::Member {
    std::string key;
    Value value;
};

// Out of the class: building a Value needs Member complete (clang checks it where the body stands).
inline Value Value::MakeNull() {
    return Value();
}

struct ParseResult {
    bool ok = false;
    Value value;
    std::string error;  // "<reason> at line <l>, column <c> (byte <n>)" when !ok

    explicit operator bool() const { return ok; }
};

// Deepest nesting the parser accepts; deeper input is an error rather than a stack risk later.
inline constexpr int kMaxDepth = 256;

// Parses one strict JSON document (a leading UTF-8 byte-order mark is skipped): anything but white space
// after the value, a NUL byte included, is an error. Never throws on bad input.
ParseResult Parse(std::string_view text);

}  // namespace engine::json
