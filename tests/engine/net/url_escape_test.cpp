/*
 * Checks percent-escaping for URLs in a form style and a component style, and that one decoder
 * undoes both. Malformed input is part of the contract: decoding passes it through as it stands.
 */
#include <engine/net/url_escape.h>

#include <gtest/gtest.h>

namespace {

using engine::net::EscapeUrl;
using engine::net::EscapeUrlComponent;
using engine::net::UnescapeUrl;

TEST(UrlEscape, FormEscapingKeepsUnreservedAndTurnsTheRest) {
    struct Case {
        std::string_view in;
        std::string_view form;
        std::string_view component;
    };
    // The styles differ on the space. A literal plus must become %2B in both, or the shared
    // decoder would turn it into a space.
    const Case cases[] = {
        {"Drill Run", "Drill+Run", "Drill%20Run"},
        {"a+b&c=d?e#f/g", "a%2Bb%26c%3Dd%3Fe%23f%2Fg", "a%2Bb%26c%3Dd%3Fe%23f%2Fg"},
        {"\n\nDevice: X", "%0A%0ADevice%3A+X", "%0A%0ADevice%3A%20X"},
        {"-_.~AZaz09", "-_.~AZaz09", "-_.~AZaz09"},
        {"\xC3\xA9", "%C3%A9", "%C3%A9"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeUrl(c.in), c.form) << c.in;
        EXPECT_EQ(EscapeUrlComponent(c.in), c.component) << c.in;
        EXPECT_EQ(UnescapeUrl(EscapeUrl(c.in)), c.in);
        EXPECT_EQ(UnescapeUrl(EscapeUrlComponent(c.in)), c.in);
    }
}

TEST(UrlEscape, MalformedPercentSequencesAreKept) {
    EXPECT_EQ(UnescapeUrl("100%"), "100%");
    // G is no hex digit, and %4 lacks its second one.
    EXPECT_EQ(UnescapeUrl("%G1%4"), "%G1%4");
    EXPECT_EQ(UnescapeUrl("%41"), "A");
}

}  // namespace
