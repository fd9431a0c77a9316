/*
 * Exercises the desktop font code from raw UTF-8 bytes to glyph quads, baked atlases and load
 * errors. The layout and atlas tests share a fixture that loads the default font and holds a quad
 * vector that Layout refills on each call, so a quad needed later is copied out first. Y points
 * up, so a lower line of text has smaller y values. Positions are compared with tolerances because
 * the font found can differ between machines. The load tests write broken files into temporary
 * folders and check the error text.
 */
#include <gtest/gtest.h>
#include <platform/desktop/font.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform::desktop {
namespace {

using engine::Rect;

// Starts inside out, so the first quad replaces all four limits; with no quads x0 stays above x1.
struct Box {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
Box Bounds(const std::vector<GlyphQuad>& quads) {
    Box b;
    for (const auto& q : quads) {
        b.x0 = std::min(b.x0, q.x0);
        b.y0 = std::min(b.y0, q.y0);
        b.x1 = std::max(b.x1, q.x1);
        b.y1 = std::max(b.y1, q.y1);
    }
    return b;
}

// A machine without a default font skips the test, but a font that is found and then fails to load
// counts as a failure.
class FontTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        std::string path = Font::FindDefaultPath(error);
        if (path.empty()) {
            GTEST_SKIP() << error;
        }
        font = Font::Load(path, error);
        ASSERT_NE(font, nullptr) << error;
    }
    std::unique_ptr<Font> font;
    std::vector<GlyphQuad> quads;
};

TEST(Utf8, DecodesAndReplacesMalformedSequences) {
    struct Case {
        std::string text;
        std::vector<std::uint32_t> expected;
    };
    // For the euro sign, E2 82 AC carries the bits 2, 02 and 2C, which join to 0x2000 + 0x80 +
    // 0x2C = 0x20AC. A truncated sequence gives one replacement for both of its bytes. In the last
    // case the literal is split because A is a hex digit and would otherwise be read as part of
    // the \xC3 escape.
    const Case cases[] = {
        {"Az", {0x41, 0x7A}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC!", {0x20AC, '!'}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"\xE2\x82", {0xFFFD}},    // truncated at the end
        {"\x80x", {0xFFFD, 'x'}},  // stray continuation byte
        {"\xC3"
         "A",
         {0xFFFD, 'A'}},  // lead byte without its continuation
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> got;
        // NextCodepoint moves i forward itself, so the loop ends only because malformed input
        // consumes at least one byte too.
        for (std::size_t i = 0; i < c.text.size();) {
            got.push_back(NextCodepoint(c.text, i));
        }
        EXPECT_EQ(got, c.expected) << "input bytes: " << c.text.size();
    }
}

TEST_F(FontTest, AlignmentPutsTheTextAgainstTheNamedSides) {
    // The sides lie at x 100 and 500 and at y 200 and 350, with the centre at (300, 275). Text set
    // against the wrong side misses by far more than the slack of 8.
    const Rect rect(100, 200, 400, 150);
    const float size = 32;
    const float slack = size * 0.25f;  // side bearings and the space between the cap height and the ascent
    for (HAlign h : {HAlign::Left, HAlign::Center, HAlign::Right}) {
        for (VAlign v : {VAlign::Top, VAlign::Middle, VAlign::Bottom}) {
            TextStyle style;
            style.size = size;
            style.hAlign = h;
            style.vAlign = v;
            font->Layout("Drill Hg", rect, style, quads);
            ASSERT_EQ(quads.size(), 7u);  // the space has no quad
            Box b = Bounds(quads);
            SCOPED_TRACE(testing::Message() << "h " << static_cast<int>(h) << " v " << static_cast<int>(v));
            if (h == HAlign::Left) {
                EXPECT_NEAR(b.x0, rect.x, slack);
            } else if (h == HAlign::Right) {
                EXPECT_NEAR(b.x1, rect.XMax(), slack);
            } else {
                EXPECT_NEAR((b.x0 + b.x1) * 0.5f, rect.Center().x, slack);
            }
            if (v == VAlign::Top) {
                EXPECT_LE(b.y1, rect.YMax());
                EXPECT_NEAR(b.y1, rect.YMax(), slack);
            } else if (v == VAlign::Bottom) {
                EXPECT_GE(b.y0, rect.y);
                EXPECT_NEAR(b.y0, rect.y, slack);
            } else {
                EXPECT_NEAR((b.y0 + b.y1) * 0.5f, rect.Center().y, slack);
            }
        }
    }
}

TEST_F(FontTest, WrappingBreaksAtSpacesAndNewlinesBreakAlways) {
    TextStyle style;
    style.size = 24;
    // The extra unit keeps rounding from pushing "beta" onto the next line, while " gamma" still
    // cannot fit.
    const float fits = font->MeasureWidth("alpha beta", style.size) + 1.0f;
    const Rect rect(0, 0, fits, 500);
    const float lineHeight = font->LineHeight(style.size);

    font->Layout("alpha beta gamma", rect, style, quads);
    EXPECT_GT(Bounds(quads).x1, rect.XMax()) << "unwrapped text runs past the width";

    style.wrap = true;
    font->Layout("alpha beta gamma", rect, style, quads);
    // Spaces make no quads: "alpha" takes 0 to 4, "beta" 5 to 8 and "gamma" 9 to 13. The test goes
    // on to index 13, so a wrong count has to stop it here.
    ASSERT_EQ(quads.size(), 14u);
    EXPECT_LE(Bounds(quads).x1, rect.XMax());
    // "gamma" starts the second line at the left edge, one line below "alpha".
    EXPECT_NEAR(quads[9].x0, quads[0].x0, 2.0f);
    EXPECT_NEAR(quads[0].y0 - quads[13].y0, lineHeight, 1.0f);  // 'a' of alpha vs last 'a' of gamma

    // A word wider than the rectangle stays whole on its own line.
    font->Layout("incomprehensibilities", Rect(0, 0, 20, 100), style, quads);
    EXPECT_EQ(quads.size(), 21u);
    // One line is about an ascent high, give or take 9.6; a word broken into several lines would
    // be much taller.
    EXPECT_NEAR(Bounds(quads).y1 - Bounds(quads).y0, font->Ascent(24), 24 * 0.4f);

    style.wrap = false;
    font->Layout("one\ntwo", rect, style, quads);
    ASSERT_EQ(quads.size(), 6u);
    EXPECT_NEAR(quads[0].x0, quads[3].x0, 2.0f);
    EXPECT_NEAR(quads[0].y0 - quads[3].y0, lineHeight, 1.0f);
}

TEST_F(FontTest, MissingGlyphsDrawAsQuestionMarks) {
    TextStyle style;
    font->Layout("?", Rect(0, 0, 100, 100), style, quads);
    ASSERT_EQ(quads.size(), 1u);
    // A copy, because the next Layout call overwrites quads. Equal texture corners then mean that
    // both texts use the same atlas glyph.
    GlyphQuad question = quads[0];
    font->Layout("\xE4\xB8\xAD", Rect(0, 0, 100, 100), style, quads);  // a CJK ideograph
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].u0, question.u0);
    EXPECT_FLOAT_EQ(quads[0].v0, question.v0);
}

TEST_F(FontTest, AtlasesAreBakedOncePerSizeWithAWhiteBlock) {
    // The reference is used again after other sizes have been baked, so AtlasFor must not move or
    // drop an atlas it has handed out.
    const FontAtlas& a = font->AtlasFor(20);
    EXPECT_EQ(&font->AtlasFor(22), &a) << "nearby sizes share one baked size";
    EXPECT_NE(&font->AtlasFor(60), &a);
    EXPECT_GE(font->AtlasFor(500).PixelSize(), 100.0f);
    // Texture coordinates run from 0 to 1; scaled by the atlas size they give the texel, found in
    // the row-by-row alpha bytes at y * width + x.
    const int x = static_cast<int>(a.WhiteU() * a.Width());
    const int y = static_cast<int>(a.WhiteV() * a.Height());
    EXPECT_EQ(a.Alpha()[static_cast<std::size_t>(y * a.Width() + x)], 255);
    // Glyph coverage is really there: the atlas is neither empty nor all white.
    auto lit = std::count_if(a.Alpha().begin(), a.Alpha().end(), [](std::uint8_t v) { return v > 128; });
    EXPECT_GT(lit, 1000);
    EXPECT_LT(static_cast<std::size_t>(lit), a.Alpha().size() / 2);
}

TEST(FontLoad, ErrorsNameTheFileAndTheReason) {
    const auto dir = std::filesystem::temp_directory_path() / "drill_font_test";
    std::filesystem::create_directories(dir);
    const std::string notFont = (dir / "notes.ttf").string();
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // Load opens it.
    std::ofstream(notFont) << "these are not the glyphs you are looking for";
    const std::string empty = (dir / "empty.ttf").string();
    std::ofstream(empty).flush();
    struct Case {
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {(dir / "missing.ttf").string(), "No such file"}, {notFont, "not a TrueType font"}, {empty, "empty"}};
    for (const auto& c : cases) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the checks.
        std::string error;
        EXPECT_EQ(Font::Load(c.path, error), nullptr);
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::filesystem::remove_all(dir);
}

// A font cut short (a partial copy or download) is refused, not read past its end.
TEST(FontLoad, TruncatedFilesAreRefused) {
    std::string error;
    const std::string fontPath = Font::FindDefaultPath(error);
    if (fontPath.empty()) {
        GTEST_SKIP() << error;
    }
    std::ifstream in(fontPath, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes half the file longer than 2047 bytes, so the four cuts below differ and each really
    // removes something.
    ASSERT_GT(whole.size(), 4096u);
    const auto dir = std::filesystem::temp_directory_path() / "drill_font_truncated_test";
    std::filesystem::create_directories(dir);
    // A TrueType file opens with a 12-byte header: 2 and 11 end inside it, while 64 leaves room
    // for at most three 16-byte table records after it. Half the file cuts into the data behind
    // them.
    for (std::size_t keep : {std::size_t{2}, std::size_t{11}, std::size_t{64}, whole.size() / 2}) {
        SCOPED_TRACE(keep);
        const std::string path = (dir / ("cut" + std::to_string(keep) + ".ttf")).string();
        std::ofstream(path, std::ios::binary) << whole.substr(0, keep);
        error.clear();
        EXPECT_EQ(Font::Load(path, error), nullptr);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform::desktop
