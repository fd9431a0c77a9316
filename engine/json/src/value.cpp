#include <engine/json/value.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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

// A strict recursive-descent parser straight into the tree (RFC 8259: no comments, no trailing commas,
// strings in valid UTF-8 with control characters escaped, surrogate escapes in pairs). Members keep
// their order and duplicates. A container's children are gathered in a scratch list kept per depth and
// moved once into a list of the exact size, so no value is moved again as a list grows.
class Parser {
  public:
    explicit Parser(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    bool Document(Value& out) {
        SkipSpace();
        if (p_ == end_) {
            return Fail("unexpected end of input; expected a value");
        }
        if (!ParseValue(out)) {
            return false;
        }
        SkipSpace();
        if (p_ != end_) {
            return Fail("unexpected content after the value");
        }
        return true;
    }

    // "<reason> at line <l>, column <c> (byte <n>)".
    std::string Error() const {
        std::size_t line = 1;
        const char* lineStart = begin_;
        for (const char* q = begin_; q < errorAt_; ++q) {
            if (*q == '\n') {
                ++line;
                lineStart = q + 1;
            }
        }
        return error_ + " at line " + std::to_string(line) + ", column " +
               std::to_string(errorAt_ - lineStart + 1) + " (byte " + std::to_string(errorAt_ - begin_) + ")";
    }

  private:
    bool Fail(std::string_view reason) {
        error_ = std::string(reason);
        errorAt_ = p_;
        return false;
    }

    void SkipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) {
            ++p_;
        }
    }

    bool ParseValue(Value& out) {
        switch (*p_) {
            case '{':
                return ParseObject(out);
            case '[':
                return ParseArray(out);
            case '"': {
                std::string s;
                if (!ParseString(s)) {
                    return false;
                }
                out = Value::MakeString(std::move(s));
                return true;
            }
            case 't':
                return Literal("true", Value::MakeBool(true), out);
            case 'f':
                return Literal("false", Value::MakeBool(false), out);
            case 'n':
                return Literal("null", Value::MakeNull(), out);
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) {
                    return ParseNumber(out);
                }
                return Fail("unexpected character; expected a value");
        }
    }

    bool Literal(std::string_view word, Value value, Value& out) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
            return Fail("invalid literal");
        }
        p_ += word.size();
        out = std::move(value);
        return true;
    }

    bool Open() {
        if (depth_ >= kMaxDepth) {
            return Fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        ++depth_;
        if (scratch_.size() < static_cast<std::size_t>(depth_)) {
            scratch_.emplace_back();
        }
        return true;
    }

    bool ParseArray(Value& out) {
        if (!Open()) {
            return false;
        }
        ++p_;  // '['
        Scratch& scratch = scratch_[static_cast<std::size_t>(depth_ - 1)];
        const std::size_t first = scratch.items.size();
        SkipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
        } else {
            for (;;) {
                SkipSpace();
                if (p_ == end_) {
                    return Fail("unexpected end of input; expected a value");
                }
                // A deeper level has a scratch list of its own, so this one does not move meanwhile.
                scratch.items.emplace_back();
                if (!ParseValue(scratch.items.back())) {
                    return false;
                }
                SkipSpace();
                if (p_ == end_) {
                    return Fail("unexpected end of input; expected ',' or ']'");
                }
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ == ']') {
                    ++p_;
                    break;
                }
                return Fail("unexpected character; expected ',' or ']'");
            }
        }
        out = Value::MakeArray();
        auto& items = out.MutableItems();
        items.reserve(scratch.items.size() - first);
        for (std::size_t i = first; i < scratch.items.size(); ++i) {
            items.push_back(std::move(scratch.items[i]));
        }
        scratch.items.resize(first);
        --depth_;
        return true;
    }

    bool ParseObject(Value& out) {
        if (!Open()) {
            return false;
        }
        ++p_;  // '{'
        Scratch& scratch = scratch_[static_cast<std::size_t>(depth_ - 1)];
        const std::size_t first = scratch.members.size();
        SkipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
        } else {
            for (;;) {
                SkipSpace();
                if (p_ == end_) {
                    return Fail("unexpected end of input; expected a member name");
                }
                if (*p_ != '"') {
                    return Fail("unexpected character; expected a member name");
                }
                scratch.members.emplace_back();
                if (!ParseString(scratch.members.back().key)) {
                    return false;
                }
                SkipSpace();
                if (p_ == end_ || *p_ != ':') {
                    return Fail(p_ == end_ ? "unexpected end of input; expected ':'"
                                           : "unexpected character; expected ':'");
                }
                ++p_;
                SkipSpace();
                if (p_ == end_) {
                    return Fail("unexpected end of input; expected a value");
                }
                if (!ParseValue(scratch.members.back().value)) {
                    return false;
                }
                SkipSpace();
                if (p_ == end_) {
                    return Fail("unexpected end of input; expected ',' or '}'");
                }
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ == '}') {
                    ++p_;
                    break;
                }
                return Fail("unexpected character; expected ',' or '}'");
            }
        }
        out = Value::MakeObject();
        auto& members = out.MutableMembers();
        members.reserve(scratch.members.size() - first);
        for (std::size_t i = first; i < scratch.members.size(); ++i) {
            members.push_back(std::move(scratch.members[i]));
        }
        scratch.members.resize(first);
        --depth_;
        return true;
    }

    static int Hex(char c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        return -1;
    }

    // Four hex digits after "\u"; -1 when malformed.
    long Unicode() {
        if (end_ - p_ < 4) {
            return -1;
        }
        long code = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = Hex(p_[i]);
            if (h < 0) {
                return -1;
            }
            code = code * 16 + h;
        }
        p_ += 4;
        return code;
    }

    static void AppendUtf8(std::string& out, long code) {
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }

    // Length of the well-formed UTF-8 sequence at p_ (its lead byte at least 0x80), 0 when ill-formed:
    // no overlong forms, no encoded surrogates, nothing above U+10FFFF.
    std::size_t Utf8Length() const {
        const auto at = [this](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
        const std::ptrdiff_t left = end_ - p_;
        const unsigned char c = at(0);
        const auto cont = [&](std::ptrdiff_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return i < left && at(i) >= lo && at(i) <= hi;
        };
        if (c >= 0xC2 && c <= 0xDF) {
            return cont(1) ? 2 : 0;
        }
        if (c == 0xE0) {
            return cont(1, 0xA0) && cont(2) ? 3 : 0;
        }
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            return cont(1) && cont(2) ? 3 : 0;
        }
        if (c == 0xED) {
            return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        }
        if (c == 0xF0) {
            return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
        }
        if (c >= 0xF1 && c <= 0xF3) {
            return cont(1) && cont(2) && cont(3) ? 4 : 0;
        }
        if (c == 0xF4) {
            return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        }
        return 0;
    }

    bool ParseString(std::string& out) {
        ++p_;  // '"'
        out.clear();
        const char* run = p_;
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c == '\\') {
                out.append(run, p_);
                if (!Escape(out)) {
                    return false;
                }
                run = p_;
                continue;
            }
            if (c < 0x20) {
                return Fail("control character in a string; it must be escaped");
            }
            if (c < 0x80) {
                ++p_;
                continue;
            }
            const std::size_t length = Utf8Length();
            if (length == 0) {
                return Fail("invalid UTF-8 byte in a string");
            }
            p_ += length;
        }
        return Fail("unexpected end of input; expected '\"'");
    }

    bool Escape(std::string& out) {
        ++p_;  // '\\'
        if (p_ == end_) {
            return Fail("unexpected end of input in an escape");
        }
        const char e = *p_++;
        switch (e) {
            case '"':
            case '\\':
            case '/':
                out.push_back(e);
                return true;
            case 'b':
                out.push_back('\b');
                return true;
            case 'f':
                out.push_back('\f');
                return true;
            case 'n':
                out.push_back('\n');
                return true;
            case 'r':
                out.push_back('\r');
                return true;
            case 't':
                out.push_back('\t');
                return true;
            case 'u': {
                long code = Unicode();
                if (code < 0) {
                    return Fail("'\\u' must be followed by four hex digits");
                }
                if (code >= 0xDC00 && code <= 0xDFFF) {
                    return Fail("a low surrogate escape without its high surrogate");
                }
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                        return Fail("a high surrogate escape must be followed by a low one");
                    }
                    p_ += 2;
                    const long low = Unicode();
                    if (low < 0xDC00 || low > 0xDFFF) {
                        return Fail("a high surrogate escape must be followed by a low one");
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, code);
                return true;
            }
            default:
                --p_;
                return Fail("invalid escape in a string");
        }
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    bool ParseNumber(Value& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) {
            ++p_;
        }
        if (p_ == end_ || !Digit(*p_)) {
            return Fail("invalid number; expected a digit");
        }
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && Digit(*p_)) {
                ++p_;
            }
        }
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (p_ == end_ || !Digit(*p_)) {
                return Fail("invalid number; expected a digit after '.'");
            }
            while (p_ != end_ && Digit(*p_)) {
                ++p_;
            }
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            if (p_ == end_ || !Digit(*p_)) {
                return Fail("invalid number; expected a digit in the exponent");
            }
            while (p_ != end_ && Digit(*p_)) {
                ++p_;
            }
        }
        if (integer) {
            // Non-negative integers are unsigned, negative ones signed; either out of range is a number.
            if (negative) {
                std::int64_t v = 0;
                if (auto [ptr, ec] = std::from_chars(start, p_, v); ec == std::errc{} && ptr == p_) {
                    out = Value::MakeInt(v);
                    return true;
                }
            } else {
                std::uint64_t v = 0;
                if (auto [ptr, ec] = std::from_chars(start, p_, v); ec == std::errc{} && ptr == p_) {
                    out = Value::MakeUInt(v);
                    return true;
                }
            }
        }
        double d = 0.0;
        auto [ptr, ec] = std::from_chars(start, p_, d);
        if (ec == std::errc::result_out_of_range) {
            // Past the double range: an error when too large; a tiny magnitude reads as its nearest
            // value (zero or a subnormal), as strtod gives it.
            const std::string token(start, p_);
            d = std::strtod(token.c_str(), nullptr);
            if (!std::isfinite(d)) {
                p_ = start;
                return Fail("number out of the range of a double");
            }
        } else if (ec != std::errc{} || ptr != p_) {
            p_ = start;
            return Fail("invalid number");
        }
        out = Value::MakeFloat(d, std::string(start, p_));
        return true;
    }

    struct Scratch {
        std::vector<Value> items;
        std::vector<Value::Member> members;
    };

    const char* begin_;
    const char* p_;
    const char* end_;
    int depth_ = 0;
    std::deque<Scratch> scratch_;  // one per open depth; a deque, so a deeper level never moves them
    std::string error_;
    const char* errorAt_ = nullptr;
};

}  // namespace

ParseResult Parse(std::string_view text) {
    ParseResult result;
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // No JSON text holds a raw NUL; reported where it stands rather than as a stray character.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        result.error = "unexpected NUL byte at byte " + std::to_string(nul);
        return result;
    }
    Parser parser(text);
    result.ok = parser.Document(result.value);
    if (!result.ok) {
        result.error = parser.Error();
        result.value = Value();
    }
    return result;
}

}  // namespace engine::json
