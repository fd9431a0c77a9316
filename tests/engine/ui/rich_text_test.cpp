/*
 * Takes markup through parsing, layout and hit testing. The parser cuts a string into runs that
 * carry size, colour and a link index, and keeps the link targets in a separate list. Layout
 * places the runs in a rectangle, and a label maps a screen point back to a link target.
 */
#include "ui_fixture.h"

#include <engine/ui/rich_text.h>

namespace {

using engine::Color;
using engine::ui::ParseRichText;
using engine::ui::RichText;

TEST(RichText, ParsesColourSizeAndLinkTagsAndKeepsTheRestAsText) {
    const RichText text = ParseRichText(
        "Hi\n<color=#4CD964><size=80>Drill</size> Run</color> <link=\"https://a.example/p\">A</link>"
        " <b>x</b> 1<2 <size=oops>y",
        Color::White(), 20);
    // A run ends wherever the style or link changes, so the lone space between the closing colour
    // tag and the link is a run of its own.
    ASSERT_EQ(text.runs.size(), 6u);
    EXPECT_EQ(text.runs[0].text, "Hi\n");
    EXPECT_EQ(text.runs[1].text, "Drill");
    EXPECT_FLOAT_EQ(text.runs[1].size, 80);
    EXPECT_NEAR(text.runs[1].color.g, 0xD9 / 255.0f, 1e-6);
    EXPECT_EQ(text.runs[2].text, " Run");
    // Closing the inner size tag restores the default 20 while the enclosing colour still applies.
    EXPECT_FLOAT_EQ(text.runs[2].size, 20);
    EXPECT_NEAR(text.runs[2].color.r, 0x4C / 255.0f, 1e-6);
    EXPECT_EQ(text.runs[3].text, " ");
    EXPECT_EQ(text.runs[4].text, "A");
    // The link is an index into the links list; -1 marks a run without one.
    EXPECT_EQ(text.runs[4].link, 0);
    // An unknown tag, a bare "<" and a size that is no number neither open a style nor split the
    // run.
    EXPECT_EQ(text.runs[5].text, " <b>x</b> 1<2 <size=oops>y");
    EXPECT_EQ(text.runs[5].link, -1);
    ASSERT_EQ(text.links.size(), 1u);
    EXPECT_EQ(text.links[0], "https://a.example/p");
    EXPECT_EQ(text.Plain(), "Hi\nDrill Run A <b>x</b> 1<2 <size=oops>y");
}

TEST(RichText, UnclosedTagsRunToTheEndAndStrayClosersAreText) {
    const RichText text = ParseRichText("</color>a<color=#FF000080>b", Color::White(), 10);
    ASSERT_EQ(text.runs.size(), 2u);
    EXPECT_EQ(text.runs[0].text, "</color>a");
    EXPECT_EQ(text.runs[1].text, "b");
    // With eight hex digits the last two are alpha: 0x80 = 128.
    EXPECT_NEAR(text.runs[1].color.a, 128 / 255.0f, 1e-6);
}

using RichTextWorld = engine::ui::testing::UiWorld;

// Two partner lines as the consent dialog shows them; the pointer finds each link on its own line and
// nothing beside them.
TEST_F(RichTextWorld, HitTestFindsTheLinkUnderThePointer) {
    engine::ui::Canvas& canvas = MakeCanvas("Canvas");
    engine::ui::RectTransform& rect = MakeRect(canvas.transform(), "Links", {100, 1000, 600, 300});
    auto& label = rect.gameObject().AddComponent<engine::ui::Text>();
    label.SetFontSize(40);
    label.SetRichText(true);
    label.SetText(
        "<link=\"https://one.example\">One</link> \n<link=\"https://two.example\">Second</link> \n");
    // Default measure: 0.5 em per character (20 px), lines 1.2 em (48 px) from the top at y = 1300.
    EXPECT_EQ(label.LinkAtScreenPoint({130, 1280}), "https://one.example");
    // "One" covers x = 100 to 160 and the space after it ends at 180.
    EXPECT_EQ(label.LinkAtScreenPoint({210, 1280}), "") << "past the end of \"One\"";
    // The second line spans y = 1204 to 1252, and "Second" covers x = 100 to 220.
    EXPECT_EQ(label.LinkAtScreenPoint({200, 1230}), "https://two.example");
    // Even an empty third line after the last newline would end at y = 1156.
    EXPECT_EQ(label.LinkAtScreenPoint({130, 1150}), "") << "below the lines";
    label.SetRichText(false);
    EXPECT_EQ(label.LinkAtScreenPoint({130, 1280}), "");
}

TEST(RichTextLayout, WrapsWordsAndAlignsLines) {
    const RichText text = ParseRichText("aaaa bbbb cccc", Color::White(), 10);  // 5 px a character
    std::vector<engine::ui::PlacedRun> placed;
    engine::ui::LayoutRichText(text, engine::Rect(0, 0, 50, 100), engine::ui::TextAnchor::UpperCenter, true,
                               placed);
    // The parser gives one run here, but layout places each word separately.
    ASSERT_EQ(placed.size(), 3u);
    // "aaaa bbbb " fits in 50; "cccc" wraps to a centred second line.
    EXPECT_FLOAT_EQ(placed[0].x, 0);
    EXPECT_FLOAT_EQ(placed[1].x, 25);
    EXPECT_FLOAT_EQ(placed[0].baseline, placed[1].baseline);
    EXPECT_LT(placed[2].baseline, placed[0].baseline);
    // Four characters take 20 px, so centring leaves 15 px on the left. The first line fills all
    // 50 px, its trailing space included, and so starts at 0.
    EXPECT_FLOAT_EQ(placed[2].x, (50 - 20) / 2.0f);
}

}  // namespace
