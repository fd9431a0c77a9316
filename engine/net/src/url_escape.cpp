/*
 * Escapes text for URLs and forms and turns it back. Both escapers share one loop and differ just
 * in what a space becomes; they work on single bytes, so a UTF-8 character of two bytes yields two
 * "%XX" groups.
 */
#include <engine/net/url_escape.h>

namespace engine::net {

namespace {

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

std::string Escape(std::string_view text, std::string_view space) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out.push_back(ch);
        } else if (c == ' ') {
            out.append(space);
        } else {
            out.push_back('%');
            // The high four bits come first: "+" is 0x2B and gives '2', then 'B'.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

int HexValue(char c) {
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

}  // namespace

std::string EscapeUrl(std::string_view text) {
    return Escape(text, "+");
}

std::string EscapeUrlComponent(std::string_view text) {
    return Escape(text, "%20");
}

std::string UnescapeUrl(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
                   HexValue(text[i + 2]) >= 0) {
            // "%2B" gives 2 * 16 + 11 = 43, which is "+". The extra step of 2 passes the digits,
            // the loop's own step the "%".
            out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace engine::net
