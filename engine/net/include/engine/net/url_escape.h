#pragma once
// URL and form escaping (UTF-8 in, ASCII out).

#include <string>
#include <string_view>

namespace engine::net {

// Form escaping: letters, digits and "-_.~" stay, a space becomes "+", every other byte "%XX" (upper-case
// hex). A "+" in the text becomes "%2B", so replacing "+" by "%20" afterwards turns only the spaces.
std::string EscapeUrl(std::string_view text);
// Percent escaping for a URL's path or query: like EscapeUrl, with a space as "%20".
std::string EscapeUrlComponent(std::string_view text);
// The reverse of both ("+" reads as a space); a malformed "%" sequence is kept as it is.
std::string UnescapeUrl(std::string_view text);

}  // namespace engine::net
