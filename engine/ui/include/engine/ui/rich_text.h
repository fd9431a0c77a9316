#pragma once
// Rich text: the markup a Text may carry and its layout, shared by the renderers (which draw the placed
// runs) and the pointer (which asks which link is under it), so both see the same lines.
//
// Tags: <color=#RRGGBB> or <color=#RRGGBBAA> ... </color>, <size=N> ... </size> (N in pixels of the text's
// own space), <link="id"> or <link=id> ... </link>. Tags nest; a closing tag ends the innermost of its kind;
// a tag left open runs to the end. Anything else in angle brackets is shown as written.
//
// Widths come from a text measure: the desktop backend installs one over its font; without one (headless)
// a fixed advance of 0.5 em per character and a line height of 1.2 em stand in, so hit tests work in tests.

#include <engine/math.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::ui {

struct TextRun {
    std::string text;
    Color color;
    float size = 14;
    int link = -1;  // index into RichText::links, -1 for none
    bool colored =
        false;  // inside a <color> tag: the colour replaces the graphic's (its alpha still applies)
};

struct RichText {
    std::vector<TextRun> runs;
    std::vector<std::string> links;  // link ids in order of appearance
    // The text without its tags.
    std::string Plain() const;
};

RichText ParseRichText(std::string_view markup, Color color, float size);

// How wide text is and how tall its lines are, at a size.
struct TextMeasure {
    std::function<float(std::string_view utf8, float size)> width;
    std::function<float(float size)> lineHeight;
    std::function<float(float size)> ascent;
};
// The measure layouts use (the stand-in above until a renderer installs its own). Main thread. A measure
// with an empty function puts the stand-in back (a renderer does so when it goes, with its font).
const TextMeasure& CurrentTextMeasure();
void SetTextMeasure(TextMeasure measure);

enum class TextAnchor : std::uint8_t;

// One piece of one line, placed in the text's rectangle (Y up): `x` its left edge, `baseline` its baseline.
struct PlacedRun {
    std::string_view text;  // into the RichText it was laid out from
    float x = 0;
    float baseline = 0;
    float width = 0;
    float size = 14;
    float ascent = 0;
    float lineHeight = 0;
    Color color;
    int link = -1;
    bool colored = false;
};

// Lays the runs out in `rect`: words wrap at spaces to the width when `wrap`, "\n" breaks a line, lines
// are aligned per `anchor`. `out` is cleared and refilled, keeping its capacity.
void LayoutRichText(const RichText& text, const Rect& rect, TextAnchor anchor, bool wrap,
                    std::vector<PlacedRun>& out);

// The link under a point of the text's space, or -1.
int LinkAt(const std::vector<PlacedRun>& placed, Vector2 point);

}  // namespace engine::ui
