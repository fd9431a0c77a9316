/*
 * Turns JSON text into a flat list of nodes and, for Parse, into an owning tree. ParseDocument
 * drops a byte-order mark, refuses NUL bytes and has DocumentBuilder run the Parser, which fills
 * the node list in one pass. Each node stores the index just past its subtree, which lookups and
 * the conversion to Value use to step between siblings. Keys and strings are views into the source
 * text or the document's buffer of unescaped strings, so the source must outlive the document. The
 * conversion copies them and ends that dependency.
 */
#include <engine/json/document.h>
#include <engine/json/value.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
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
    // Reached only by a value outside the enumeration, as each enumerator returns above.
    return "unknown";
}

// An integer beyond 2^53 may be rounded here. Anything that is not a number gives 0.0, so check
// IsNumber where zero has a meaning of its own.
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
    // Walking backwards makes the first hit the last duplicate: in {"a":1,"a":2} the key a gives
    // 2.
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
// Sets int_ alone, so GetUInt on the result returns 0. Readers have to pick the getter by GetKind.
Value Value::MakeInt(std::int64_t v) {
    Value out;
    out.kind_ = Kind::Int;
    out.int_ = v;
    return out;
}
// The parser stores non-negative integers in this kind, so 5 arrives as UInt and -5 as Int.
Value Value::MakeUInt(std::uint64_t v) {
    Value out;
    out.kind_ = Kind::UInt;
    out.uint_ = v;
    return out;
}
// Shares text_ with strings, so GetText has to be read together with the kind.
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

// A strict recursive-descent parser into the flat node list (RFC 8259: no comments, no trailing commas,
// strings in valid UTF-8 with control characters escaped, surrogate escapes in pairs). Members keep
// their order and duplicates. Nodes are appended in document order and a container's end is set when it
// closes, so no node is ever moved but by the list's own growth.
class Parser {
  public:
    // The list and the buffer belong to the caller, so the result outlives the parser. The list
    // has to start empty, because the root is expected at index 0.
    Parser(std::string_view text, std::vector<Document::Node>& nodes, std::unique_ptr<char[]>& decoded)
        : begin_(text.data()),
          p_(text.data()),
          end_(text.data() + text.size()),
          nodes_(nodes),
          decoded_(decoded) {
        // Two bytes of text per node at least ("0," or "[]"): one allocation for any ordinary document.
        nodes_.reserve(text.size() / 4 + 1);
    }

    bool Parse() {
        SkipSpace();
        // ParseValue reads the current byte without a check, so its callers rule out the end of
        // the text first.
        if (p_ == end_) {
            return Fail("unexpected end of input; expected a value");
        }
        if (!ParseValue({})) {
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
    // Records the current position, so p_ must stand at the offending byte before the call. It
    // returns false for callers to pass straight up, which ends the parse at the first error.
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

    // Returns an index and not a reference, because a later append can reallocate the list. The
    // end set here is right for a leaf; Close overwrites it for a container.
    std::uint32_t Append(std::string_view key, Kind kind) {
        const auto at = static_cast<std::uint32_t>(nodes_.size());
        Document::Node& node = nodes_.emplace_back();
        node.key = key;
        node.kind = kind;
        node.u = 0;
        node.end = at + 1;
        return at;
    }

    bool ParseValue(std::string_view key) {
        switch (*p_) {
            case '{':
                return ParseObject(key);
            case '[':
                return ParseArray(key);
            case '"': {
                // Appended before the string is parsed, and reached again by index afterwards. On
                // failure the half-filled node does not matter, as the whole list is cleared.
                const std::uint32_t at = Append(key, Kind::String);
                std::string_view s;
                if (!ParseString(s)) {
                    return false;
                }
                nodes_[at].text = s;
                return true;
            }
            case 't':
                return Literal("true", key, Kind::Bool, true);
            case 'f':
                return Literal("false", key, Kind::Bool, false);
            case 'n':
                return Literal("null", key, Kind::Null, false);
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) {
                    const std::uint32_t at = Append(key, Kind::Null);
                    // Passing a reference is sound here because ParseNumber appends no nodes. The
                    // node stays Null until the number has been accepted.
                    return ParseNumber(nodes_[at]);
                }
                return Fail("unexpected character; expected a value");
        }
    }

    bool Literal(std::string_view word, std::string_view key, Kind kind, bool value) {
        // The remaining length is compared first, so a cut-off "tru" is refused without reading
        // past the end. A longer word such as "truex" passes here and fails in the caller at the
        // x.
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
            return Fail("invalid literal");
        }
        p_ += word.size();
        nodes_[Append(key, kind)].b = value;
        return true;
    }

    // Runs before the bracket is consumed, so the error points at it. 256 open containers are
    // accepted and the 257th is refused, which also bounds the recursion of the parser and of
    // ToValue.
    bool Open() {
        if (depth_ >= kMaxDepth) {
            return Fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
        }
        ++depth_;
        return true;
    }

    // Must run after the last child was appended, since the list size at that moment is the
    // container's end. For [7,[8]] the outer array is node 0 with end 4 and count 2, the 7 is node
    // 1 with end 2, the inner array is node 2 with end 4, and the 8 is node 3 with end 4.
    void Close(std::uint32_t at, std::uint32_t count) {
        nodes_[at].end = static_cast<std::uint32_t>(nodes_.size());
        nodes_[at].count = count;
        --depth_;
    }

    bool ParseArray(std::string_view key) {
        if (!Open()) {
            return false;
        }
        ++p_;  // '['
        const std::uint32_t at = Append(key, Kind::Array);
        std::uint32_t count = 0;
        SkipSpace();
        // The closing bracket is accepted only here or after a value. After a comma the loop
        // demands another value, so [1,] fails at the bracket.
        if (p_ != end_ && *p_ == ']') {
            ++p_;
        } else {
            for (;;) {
                SkipSpace();
                if (p_ == end_) {
                    return Fail("unexpected end of input; expected a value");
                }
                if (!ParseValue({})) {
                    return false;
                }
                ++count;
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
        Close(at, count);
        return true;
    }

    bool ParseObject(std::string_view key) {
        if (!Open()) {
            return false;
        }
        ++p_;  // '{'
        const std::uint32_t at = Append(key, Kind::Object);
        std::uint32_t count = 0;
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
                // The name gets no node of its own; it becomes the key of the value's node. The
                // view stays valid while the value is parsed, because neither the source nor the
                // decode buffer moves.
                std::string_view name;
                if (!ParseString(name)) {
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
                if (!ParseValue(name)) {
                    return false;
                }
                ++count;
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
        Close(at, count);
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

    // Writes one to four bytes and returns the position after them. For 0xE9 the second branch
    // gives 0xC3 and 0xA9. Escape has already joined or refused surrogates, so none gets here.
    static char* AppendUtf8(char* out, long code) {
        if (code < 0x80) {
            *out++ = static_cast<char>(code);
        } else if (code < 0x800) {
            *out++ = static_cast<char>(0xC0 | (code >> 6));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *out++ = static_cast<char>(0xE0 | (code >> 12));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *out++ = static_cast<char>(0xF0 | (code >> 18));
            *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        }
        return out;
    }

    // Length of the well-formed UTF-8 sequence at p_ (its lead byte at least 0x80), 0 when ill-formed:
    // no overlong forms, no encoded surrogates, nothing above U+10FFFF.
    std::size_t Utf8Length() const {
        // The cast matters where char is signed, as bytes from 0x80 up would otherwise compare as
        // negative.
        const auto at = [this](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
        const std::ptrdiff_t left = end_ - p_;
        const unsigned char c = at(0);
        // Tests the remaining length before the byte, so a sequence cut off by the end of the text
        // counts as ill-formed without being read.
        const auto cont = [&](std::ptrdiff_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
            return i < left && at(i) >= lo && at(i) <= hi;
        };
        if (c >= 0xC2 && c <= 0xDF) {
            return cont(1) ? 2 : 0;
        }
        // The narrower second-byte ranges do the exclusions: after E0 a byte below A0 would be
        // overlong, after ED one above 9F would be a surrogate, after F0 one below 90 would be
        // overlong, and after F4 one above 8F would pass U+10FFFF.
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
        // Stray continuation bytes, the overlong leads C0 and C1, and F5 and above end here.
        return 0;
    }

    // Where the next unescaped string goes. A string decodes to no more bytes than it spans in the
    // source and spans do not overlap, so one buffer the size of the text holds them all.
    char* DecodeTarget() {
        // Allocated at the first escape, so a document without escapes needs no buffer. It never
        // grows, which keeps views handed out earlier valid.
        if (!decoded_) {
            decoded_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(end_ - begin_));
        }
        return decoded_.get() + decodedUsed_;
    }

    // Skips eight bytes at a time while none of them is '"', '\\', a control character or non-ASCII: the
    // bulk of a save's keys and strings. A byte that needs a look stops it; the loop in ParseString
    // then takes it one at a time.
    void SkipPlainAscii() {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kHigh = 0x8080808080808080u;
        while (end_ - p_ >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p_, 8);
            // The XOR turns a matching byte into zero, and subtracting one from zero sets its high
            // bit. A quote becomes 0x00 and then 0xFF, which stops the skip. The letter a becomes
            // 0x43, and 0x42 & 0xBC leaves the high bit clear.
            const std::uint64_t quote = w ^ (kOnes * '"');
            const std::uint64_t backslash = w ^ (kOnes * '\\');
            // Each term is non-zero when some byte is zero (a match) or below 0x20; exact as to "any".
            const std::uint64_t stop = ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) |
                                       ((w - kOnes * 0x20) & ~w) | w;
            if ((stop & kHigh) != 0) {
                return;
            }
            p_ += 8;
        }
    }

    // A string with no escape is viewed in the source; one with escapes is copied out unescaped.
    bool ParseString(std::string_view& out) {
        ++p_;  // '"'
        // Start of the stretch not yet copied. For a\nb the escape first copies the a and then
        // writes a newline, run moves to the b, and the closing quote copies that, giving three
        // bytes.
        const char* run = p_;
        char* first = nullptr;  // the copy's start, once an escape was met
        char* w = nullptr;
        while (p_ != end_) {
            SkipPlainAscii();
            // The skip may have consumed the rest of the text, so the end is tested again before
            // the byte is read.
            if (p_ == end_) {
                break;
            }
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                if (first == nullptr) {
                    out = std::string_view(run, static_cast<std::size_t>(p_ - run));
                } else {
                    w = std::copy(run, p_, w);
                    out = std::string_view(first, static_cast<std::size_t>(w - first));
                    // The space is claimed only when the string closes. The next string with an
                    // escape then starts right behind this one.
                    decodedUsed_ += static_cast<std::size_t>(w - first);
                }
                ++p_;
                return true;
            }
            if (c == '\\') {
                if (first == nullptr) {
                    first = w = DecodeTarget();
                }
                w = std::copy(run, p_, w);
                if (!Escape(w)) {
                    return false;
                }
                // Continues behind the escape, so its source bytes are not copied along with the
                // following text.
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

    // Expects p_ at the backslash and room at out. It advances both, so ParseString can carry on
    // from where they stand.
    bool Escape(char*& out) {
        ++p_;  // '\\'
        if (p_ == end_) {
            return Fail("unexpected end of input in an escape");
        }
        const char e = *p_++;
        switch (e) {
            case '"':
            case '\\':
            case '/':
                *out++ = e;
                return true;
            case 'b':
                *out++ = '\b';
                return true;
            case 'f':
                *out++ = '\f';
                return true;
            case 'n':
                *out++ = '\n';
                return true;
            case 'r':
                *out++ = '\r';
                return true;
            case 't':
                *out++ = '\t';
                return true;
            case 'u': {
                long code = Unicode();
                if (code < 0) {
                    return Fail("'\\u' must be followed by four hex digits");
                }
                // Tested before the high half, so a low surrogate is accepted only as the second
                // part of a pair, which is read below.
                if (code >= 0xDC00 && code <= 0xDFFF) {
                    return Fail("a low surrogate escape without its high surrogate");
                }
                if (code >= 0xD800 && code <= 0xDBFF) {
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                        return Fail("a high surrogate escape must be followed by a low one");
                    }
                    p_ += 2;
                    const long low = Unicode();
                    // Malformed hex digits give -1, which is below 0xDC00 and so fails here too.
                    if (low < 0xDC00 || low > 0xDFFF) {
                        return Fail("a high surrogate escape must be followed by a low one");
                    }
                    // Each half carries ten bits. For D83D and DE00 this is 0x10000 + 0xF400 +
                    // 0x200 = 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                out = AppendUtf8(out, code);
                return true;
            }
            default:
                // Steps back so that the error points at the unknown letter and not at the byte
                // after it.
                --p_;
                return Fail("invalid escape in a string");
        }
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // Checks the JSON grammar by hand first and converts only the token found. The conversion
    // functions follow other rules and would, for instance, take leading zeros.
    bool ParseNumber(Document::Node& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) {
            ++p_;
        }
        if (p_ == end_ || !Digit(*p_)) {
            return Fail("invalid number; expected a digit");
        }
        // A leading zero ends the integer part, so in 012 the 1 is left over and the caller
        // refuses it.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && Digit(*p_)) {
                ++p_;
            }
        }
        // A fraction or an exponent makes the number a Float even when its value is whole, as with
        // 1.0 or 1e3.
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
                // A failed conversion is no error here. An integer outside 64 bits, such as
                // 18446744073709551616 on the unsigned side, falls through and is read as a
                // double.
                if (auto [ptr, ec] = std::from_chars(start, p_, v); ec == std::errc{} && ptr == p_) {
                    out.kind = Kind::Int;
                    out.i = v;
                    return true;
                }
            } else {
                std::uint64_t v = 0;
                if (auto [ptr, ec] = std::from_chars(start, p_, v); ec == std::errc{} && ptr == p_) {
                    out.kind = Kind::UInt;
                    out.u = v;
                    return true;
                }
            }
        }
        double d = 0.0;
        auto [ptr, ec] = std::from_chars(start, p_, d);
        // from_chars reports too large and too small alike and leaves d unchanged. strtod tells
        // them apart: 1e999 gives infinity and is refused, 1e-999 gives zero and is kept. It needs
        // a terminated string, hence the copy.
        if (ec == std::errc::result_out_of_range) {
            // Past the double range: an error when too large; a tiny magnitude reads as its nearest
            // value (zero or a subnormal), as strtod gives it.
            const std::string token(start, p_);
            d = std::strtod(token.c_str(), nullptr);
            if (!std::isfinite(d)) {
                // Moves the error from the end of the number to its start.
                p_ = start;
                return Fail("number out of the range of a double");
            }
        } else if (ec != std::errc{} || ptr != p_) {
            p_ = start;
            return Fail("invalid number");
        }
        out.kind = Kind::Float;
        out.d = d;
        // Keeps the exact spelling, which ToValue copies for readers that need more than the
        // rounded double.
        out.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
        return true;
    }

    const char* begin_;
    const char* p_;
    // One past the last byte. The text need not be NUL-terminated, so this bound is what stops the
    // reads.
    const char* end_;
    std::vector<Document::Node>& nodes_;
    std::unique_ptr<char[]>& decoded_;
    // Bytes of the decode buffer taken by finished strings.
    std::size_t decodedUsed_ = 0;
    int depth_ = 0;
    std::string error_;
    // Null until Fail has run, so Error makes sense only after a failure.
    const char* errorAt_ = nullptr;
};

}  // namespace

class DocumentBuilder {
  public:
    static bool Run(std::string_view text, Document& doc, std::string& error) {
        Parser parser(text, doc.nodes_, doc.decoded_);
        if (!parser.Parse()) {
            error = parser.Error();
            // Drops the partial result, so a document that failed to parse is empty and not cut
            // short.
            doc.nodes_.clear();
            doc.decoded_.reset();
            return false;
        }
        return true;
    }
};

double Document::Ref::GetDouble() const {
    const Node& n = node();
    switch (n.kind) {
        case Kind::Int:
            return static_cast<double>(n.i);
        case Kind::UInt:
            return static_cast<double>(n.u);
        case Kind::Float:
            return n.d;
        default:
            return 0.0;
    }
}

// The flat list can only be walked forwards, so each match replaces the one before and the last
// duplicate wins. In {"a":{"b":1},"c":2} the walk goes from node 1 to node 3, so the nested b is
// never compared.
std::optional<Document::Ref> Document::Ref::Find(std::string_view key) const {
    const Node& n = node();
    if (n.kind != Kind::Object) {
        return std::nullopt;
    }
    std::optional<Ref> found;
    for (std::uint32_t at = at_ + 1; at < n.end; at = doc_->nodes_[at].end) {
        if (doc_->nodes_[at].key == key) {
            found = Ref(doc_, at);
        }
    }
    return found;
}

Value Document::ToValue() const {
    // The root is the first node appended. An empty list, as left by a failed parse, gives a null
    // value.
    return nodes_.empty() ? Value() : ToValue(0);
}

// Builds the subtree at this index by recursion, whose depth is bounded by the nesting limit
// applied while parsing.
Value Document::ToValue(std::uint32_t at) const {
    const Node& n = nodes_[at];
    switch (n.kind) {
        case Kind::Null:
            return Value::MakeNull();
        case Kind::Bool:
            return Value::MakeBool(n.b);
        case Kind::Int:
            return Value::MakeInt(n.i);
        case Kind::UInt:
            return Value::MakeUInt(n.u);
        case Kind::Float:
            return Value::MakeFloat(n.d, std::string(n.text));
        case Kind::String:
            return Value::MakeString(std::string(n.text));
        case Kind::Array: {
            Value out = Value::MakeArray();
            auto& items = out.MutableItems();
            // The count covers direct children only, while the index range up to end also holds
            // their descendants.
            items.reserve(n.count);
            for (std::uint32_t child = at + 1; child < n.end; child = nodes_[child].end) {
                items.push_back(ToValue(child));
            }
            return out;
        }
        case Kind::Object: {
            Value out = Value::MakeObject();
            auto& members = out.MutableMembers();
            members.reserve(n.count);
            for (std::uint32_t child = at + 1; child < n.end; child = nodes_[child].end) {
                members.push_back(Value::Member{std::string(nodes_[child].key), ToValue(child)});
            }
            return out;
        }
    }
    return Value();
}

DocumentResult ParseDocument(std::string_view text) {
    DocumentResult result;
    // Removed before parsing, so positions in errors are counted from the byte after the mark.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // No JSON text holds a raw NUL; reported where it stands rather than as a stray character.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) {
        result.error = "unexpected NUL byte at byte " + std::to_string(nul);
        return result;
    }
    result.ok = DocumentBuilder::Run(text, result.document, result.error);
    return result;
}

ParseResult Parse(std::string_view text) {
    ParseResult result;
    DocumentResult parsed = ParseDocument(text);
    result.ok = parsed.ok;
    if (parsed.ok) {
        // The document is local to this call, but the tree holds its own copies and can be
        // returned safely.
        result.value = parsed.document.ToValue();
    } else {
        result.error = std::move(parsed.error);
    }
    return result;
}

}  // namespace engine::json
