#pragma once
// The save-file text writer: two spaces per level, `"key": value`, one member or item per line, "{}" and
// "[]" for empty containers, "\n" line ends, no final newline, no byte-order mark.
//
// Numbers: integers in plain decimal. Floating-point values in the shortest form that reads back to the
// same value of their own type (a float member is printed as a float, not widened to a double): plain
// decimal with ".0" when integral while 1e-6 <= |v| < 1e21 (so 5.0, 7.6, 0.1, 100000000000000000000.0),
// exponent form outside that range (1e-07, 1e+21). NaN and infinities are not JSON: they are written as
// 0.0 and an error naming the member is logged, so the file always reads back.
//
// Ownership: the writer owns the text it builds; Take() hands it over.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine::json {

// The module name every type tag ends with: "<Namespace.Class>, DrillRun".
inline constexpr std::string_view kModuleName = "DrillRun";

// Appends the number as described above; false (and "0.0" appended) when it is not finite.
bool AppendDouble(std::string& out, double value);
bool AppendFloat(std::string& out, float value);
// Appends the text as a quoted JSON string. Bytes that are not valid UTF-8 become U+FFFD.
void AppendQuoted(std::string& out, std::string_view text);

class Writer {
  public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // Starts a member of the open object; the next call writes its value.
    void Key(std::string_view key);
    // Writes the "$type" member with the value "<typeName>, DrillRun".
    void TypeTag(std::string_view typeName);

    void Null();
    void Bool(bool v);
    void Int(std::int64_t v);
    void UInt(std::uint64_t v);
    void Double(double v);
    void Float(float v);
    void String(std::string_view v);

    const std::string& Text() const { return out_; }
    std::string Take();

  private:
    void BeforeValue();
    void NewLine(std::size_t depth);
    void ReportNonFinite();

    struct Frame {
        bool array;
        bool empty;
    };
    std::string out_;
    std::vector<Frame> frames_;
    bool afterKey_ = false;
    std::string lastKey_;
};

}  // namespace engine::json
