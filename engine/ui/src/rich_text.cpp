/*
 * Turns text with colour, size and link tags into styled runs, and places those runs in a
 * rectangle. ParseRichText cuts the markup wherever the style changes; LayoutRichText splits the
 * runs into words, breaks them into lines, and then aligns each line and gives it a baseline.
 * LinkAt takes the placed pieces and finds the link under a point. Widths and heights come from
 * one shared TextMeasure, which is a rough estimate until SetTextMeasure installs another, so a
 * layout made before that call keeps the old metrics.
 */
#include <engine/ui/graphic.h>
#include <engine/ui/rich_text.h>

#include <algorithm>
#include <charconv>

namespace engine::ui {

namespace {

// Takes '#' and 6 digits, or 8 with alpha last, and leaves out untouched on failure. "#FF8000"
// gives red 1, green 128 / 255, blue 0 and alpha 1.
bool ParseHexColor(std::string_view hex, Color& out) {
    if (hex.empty() || hex.front() != '#' || (hex.size() != 7 && hex.size() != 9)) {
        return false;
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(hex.data() + 1, hex.data() + hex.size(), value, 16);
    // from_chars stops at the first character that isn't a hex digit and still reports success, so
    // the end has to be checked: "#12345G" would otherwise pass as 12345.
    if (error != std::errc() || end != hex.data() + hex.size()) {
        return false;
    }
    if (hex.size() == 7) {
        out = Color(static_cast<float>((value >> 16) & 0xFF) / 255.0f,
                    static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                    static_cast<float>(value & 0xFF) / 255.0f, 1.0f);
    } else {
        out = Color(static_cast<float>((value >> 24) & 0xFF) / 255.0f,
                    static_cast<float>((value >> 16) & 0xFF) / 255.0f,
                    static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                    static_cast<float>(value & 0xFF) / 255.0f);
    }
    return true;
}

std::string_view Unquote(std::string_view value) {
    // Strips a matching pair only; a lone quote or two different ones stay part of the value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

TextMeasure StandInMeasure() {
    return {
        [](std::string_view utf8, float size) {
            std::size_t chars = 0;
            for (const char c : utf8) {
                // Counts every byte that isn't a UTF-8 continuation byte, so a two-byte letter is
                // one character. Each character is half the font size wide: "né" at size 20
                // measures 20.
                chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
            }
            return static_cast<float>(chars) * size * 0.5f;
        },
        [](float size) { return size * 1.2f; },
        [](float size) { return size * 0.9f; },
    };
}

TextMeasure& Measure() {
    // Built on first use, so it is ready even if called while other globals are still being
    // initialized.
    static TextMeasure measure = StandInMeasure();
    return measure;
}

}  // namespace

// Tags that were recognized are gone from the runs; unknown ones were kept as text and show up
// here too.
std::string RichText::Plain() const {
    std::string plain;
    for (const TextRun& run : runs) {
        plain += run.text;
    }
    return plain;
}

RichText ParseRichText(std::string_view markup, Color color, float size) {
    RichText out;
    // Each stack starts with the default style, and closing tags pop only while something lies
    // above it, so back() is valid throughout. A link of -1 means no link.
    std::vector<Color> colors{color};
    std::vector<float> sizes{size};
    std::vector<int> links{-1};
    std::string pending;
    // Must run before a stack changes, so that the text gathered so far gets the style it was
    // written under. Adjacent tags give no empty runs.
    auto flush = [&] {
        if (pending.empty()) {
            return;
        }
        TextRun& last = out.runs.emplace_back();
        last.text = std::move(pending);
        last.color = colors.back();
        last.size = sizes.back();
        last.link = links.back();
        last.colored = colors.size() > 1;
        // A moved-from string has unspecified contents, so it is cleared before reuse.
        pending.clear();
    };
    std::size_t i = 0;
    while (i < markup.size()) {
        if (markup[i] == '<') {
            const std::size_t close = markup.find('>', i + 1);
            if (close != std::string_view::npos) {
                const std::string_view tag = markup.substr(i + 1, close - i - 1);
                bool known = true;
                Color newColor;
                float newSize = 0;
                // A colour that doesn't parse falls through to the unknown case, and the tag shows
                // up as plain text.
                if (tag.starts_with("color=") && ParseHexColor(Unquote(tag.substr(6)), newColor)) {
                    flush();
                    colors.push_back(newColor);
                } else if (tag == "/color" && colors.size() > 1) {
                    flush();
                    colors.pop_back();
                } else if (tag.starts_with("size=")) {
                    const std::string_view number = Unquote(tag.substr(5));
                    const auto [end, error] =
                        std::from_chars(number.data(), number.data() + number.size(), newSize);
                    // The whole value must be a number above zero; "12px" is rejected because
                    // parsing stops before the end.
                    known = error == std::errc() && end == number.data() + number.size() && newSize > 0;
                    if (known) {
                        flush();
                        sizes.push_back(newSize);
                    }
                } else if (tag == "/size" && sizes.size() > 1) {
                    flush();
                    sizes.pop_back();
                } else if (tag.starts_with("link=")) {
                    flush();
                    out.links.emplace_back(Unquote(tag.substr(5)));
                    // Index of the entry just added. Two links with the same target get separate
                    // entries, so their indices differ.
                    links.push_back(static_cast<int>(out.links.size()) - 1);
                } else if (tag == "/link" && links.size() > 1) {
                    flush();
                    links.pop_back();
                } else {
                    known = false;
                }
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // Takes just one character, so after an unknown tag scanning resumes right behind its '<'.
        // In "a < b <color=#FF0000>c" the first '<' becomes text and the colour tag still works.
        pending.push_back(markup[i]);
        ++i;
    }
    flush();
    return out;
}

const TextMeasure& CurrentTextMeasure() {
    return Measure();
}

void SetTextMeasure(TextMeasure measure) {
    // All three functions are needed. If one is empty the whole set falls back to the estimate, so
    // metrics from two sources don't mix.
    if (!measure.width || !measure.lineHeight || !measure.ascent) {
        measure = StandInMeasure();
    }
    Measure() = std::move(measure);
}

void LayoutRichText(const RichText& text, const Rect& rect, TextAnchor anchor, bool wrap,
                    std::vector<PlacedRun>& out) {
    out.clear();
    const TextMeasure& measure = Measure();
    // First pass: pieces on lines, x from 0; a piece is a word (with its trailing spaces) of one run.
    std::size_t lineStart = 0;
    float x = 0;
    // Holds the index of each line's first piece. As it is shared between calls, the measure
    // functions must not call back into this layout.
    static std::vector<std::size_t> lineStarts;  // scratch, so a steady frame does not allocate
    lineStarts.clear();
    lineStarts.push_back(0);
    auto newLine = [&] {
        // Two line breaks in a row store the same index twice, which is how an empty line is
        // recorded.
        lineStarts.push_back(out.size());
        lineStart = out.size();
        x = 0;
    };
    for (const TextRun& run : text.runs) {
        std::string_view rest = run.text;
        while (!rest.empty()) {
            if (rest.front() == '\n') {
                newLine();
                rest.remove_prefix(1);
                continue;
            }
            // A piece that starts with a space consists of spaces only, since the search stops at
            // once and the loop below takes the rest.
            std::size_t end = rest.find_first_of(" \n");
            if (end == std::string_view::npos) {
                end = rest.size();
            } else {
                while (end < rest.size() && rest[end] == ' ') {
                    ++end;
                }
            }
            const std::string_view piece = rest.substr(0, end);
            std::size_t trimmed = piece.size();
            while (trimmed > 0 && piece[trimmed - 1] == ' ') {
                --trimmed;
            }
            // Trailing spaces don't count for wrapping: at x 60 in a width of 100, a word of 40
            // plus a space of 5 still fits, and the next word wraps.
            const float wordWidth = measure.width(piece.substr(0, trimmed), run.size);
            // The first piece of a line stays there even when it is wider than the rectangle; it
            // overflows rather than leaving an empty line above it.
            if (wrap && x > 0 && x + wordWidth > rect.width && out.size() > lineStart) {
                newLine();
            }
            PlacedRun placed;
            placed.text = piece;
            placed.x = x;
            placed.width = measure.width(piece, run.size);
            placed.size = run.size;
            placed.ascent = measure.ascent(run.size);
            placed.lineHeight = measure.lineHeight(run.size);
            placed.color = run.color;
            placed.link = run.link;
            placed.colored = run.colored;
            out.push_back(placed);
            x += placed.width;
            rest.remove_prefix(end);
        }
    }
    // Closing entry, so line l covers the pieces from lineStarts[l] up to lineStarts[l + 1], the
    // last line included.
    lineStarts.push_back(out.size());
    // Second pass: each line's height and alignment. Lines run downward from the top (or are centred).
    const bool right = anchor == TextAnchor::UpperRight || anchor == TextAnchor::MiddleRight ||
                       anchor == TextAnchor::LowerRight;
    const bool centerH = anchor == TextAnchor::UpperCenter || anchor == TextAnchor::MiddleCenter ||
                         anchor == TextAnchor::LowerCenter;
    const bool middle = anchor == TextAnchor::MiddleLeft || anchor == TextAnchor::MiddleCenter ||
                        anchor == TextAnchor::MiddleRight;
    const bool bottom = anchor == TextAnchor::LowerLeft || anchor == TextAnchor::LowerCenter ||
                        anchor == TextAnchor::LowerRight;
    // A line without pieces has no height of its own and borrows that of the first run's size.
    const float emptyLine = measure.lineHeight(text.runs.empty() ? 14.0f : text.runs.front().size);
    float total = 0;
    for (std::size_t l = 0; l + 1 < lineStarts.size(); ++l) {
        float height = 0;
        for (std::size_t r = lineStarts[l]; r < lineStarts[l + 1]; ++r) {
            height = std::max(height, out[r].lineHeight);
        }
        total += height > 0 ? height : emptyLine;
    }
    // y points up, so lines start at the top and subtract. For y 0, height 100 and lines totalling
    // 40, top is 100 for upper, 70 for middle and 40 for lower anchors.
    float top = rect.y + rect.height;
    if (middle) {
        top = rect.y + (rect.height + total) * 0.5f;
    } else if (bottom) {
        top = rect.y + total;
    }
    for (std::size_t l = 0; l + 1 < lineStarts.size(); ++l) {
        float height = 0;
        float ascent = 0;
        float width = 0;
        for (std::size_t r = lineStarts[l]; r < lineStarts[l + 1]; ++r) {
            height = std::max(height, out[r].lineHeight);
            ascent = std::max(ascent, out[r].ascent);
            // Ends at the right edge of the last piece, trailing spaces included, and these
            // therefore shift centred and right-aligned lines.
            width = out[r].x + out[r].width;
        }
        if (height <= 0) {
            top -= emptyLine;
            continue;
        }
        const float shift = right ? rect.width - width : centerH ? (rect.width - width) * 0.5f : 0.0f;
        for (std::size_t r = lineStarts[l]; r < lineStarts[l + 1]; ++r) {
            out[r].x += rect.x + shift;
            // All pieces of a line share the baseline set by the tallest ascent: ascents of 9 and
            // 18 both sit at top - 18.
            out[r].baseline = top - ascent;
        }
        top -= height;
    }
}

// Returns the index of the first linked piece that holds the point, or -1. The box uses the
// piece's own ascent and line height, not those of its line, and its width includes trailing
// spaces.
int LinkAt(const std::vector<PlacedRun>& placed, Vector2 point) {
    for (const PlacedRun& run : placed) {
        if (run.link < 0) {
            continue;
        }
        const float top = run.baseline + run.ascent;
        const float bottomEdge = top - run.lineHeight;
        if (point.x >= run.x && point.x <= run.x + run.width && point.y <= top && point.y >= bottomEdge) {
            return run.link;
        }
    }
    return -1;
}

}  // namespace engine::ui
