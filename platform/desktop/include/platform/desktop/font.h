#pragma once
// TrueType text: a font file, glyph atlases baked with stb_truetype at a few pixel sizes, and the layout
// of a string inside a rectangle. Nothing here touches OpenGL, so layout can be tested without a context.
//
// Ownership: a Font owns the file's bytes and every atlas it baked; atlases live as long as the font and
// keep their address (the renderer keys its texture cache on it). Main thread only.

#include <engine/math.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

// One glyph placed on screen: a rectangle (Y up) and its part of the atlas.
struct GlyphQuad {
    float x0, y0, x1, y1;  // bottom-left and top-right
    float u0, v0, u1, v1;  // atlas coordinates of the same corners
};

// Glyphs of one pixel size, as an alpha atlas. A small white block at the bottom lets untextured UI
// quads share the atlas texture, so text and plain quads batch into one draw.
class FontAtlas {
  public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    float PixelSize() const { return pixelSize_; }
    // Coverage, one byte per pixel, row 0 first (atlas v = row / height).
    const std::vector<std::uint8_t>& Alpha() const { return alpha_; }
    // Atlas coordinates inside the white block.
    float WhiteU() const { return whiteU_; }
    float WhiteV() const { return whiteV_; }

  private:
    friend class Font;
    struct Glyph {
        std::uint16_t x0, y0, x1, y1;
        float xoff, yoff, xoff2, yoff2, xadvance;
    };
    int width_ = 0;
    int height_ = 0;
    float pixelSize_ = 0;
    float whiteU_ = 0;
    float whiteV_ = 0;
    std::vector<std::uint8_t> alpha_;
    std::vector<Glyph> glyphs_;  // indexed through Font's code point table
};

struct TextStyle {
    float size = 24;  // pixels per em
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wrap = false;         // break lines at spaces to fit the rectangle's width
    float lineSpacing = 1.0f;  // multiple of the font's line height
};

class Font {
  public:
    // Loads a .ttf file. Null with `error` naming the file and the reason.
    static std::unique_ptr<Font> Load(const std::string& path, std::string& error);
    // The font the UI uses when none is given: $DRILL_FONT if set, else DejaVu Sans from the Debian package
    // fonts-dejavu-core. Empty with `error` saying where it looked when nothing is there.
    static std::string FindDefaultPath(std::string& error);

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& Path() const { return path_; }

    // The atlas text of this size is drawn from (baked on first use, then kept).
    const FontAtlas& AtlasFor(float size);

    // Line height, ascent (above the baseline) and descent (below it, positive) at `size`.
    float LineHeight(float size) const;
    float Ascent(float size) const;
    float Descent(float size) const;
    // Advance width of a UTF-8 string on one line, kerning included (newlines are ignored).
    float MeasureWidth(std::string_view utf8, float size);

    // Places the glyphs of `utf8` inside `rect` (Y up). `out` is cleared first and reused, so a steady
    // frame does not allocate. Returns the atlas the quads refer to. Characters the font lacks draw as '?'.
    // `pixelsPerUnit` (rect units to screen pixels) picks the atlas baked nearest the size shown.
    const FontAtlas& Layout(std::string_view utf8, const engine::Rect& rect, const TextStyle& style,
                            std::vector<GlyphQuad>& out, float pixelsPerUnit = 1.0f);

  private:
    Font() = default;
    struct Impl;
    int GlyphSlot(std::uint32_t codepoint) const;
    float KernPixels(std::uint32_t a, std::uint32_t b, float size) const;
    float AdvancePixels(const FontAtlas& atlas, int slot, float size) const;

    std::string path_;
    std::unique_ptr<Impl> impl_;
    std::vector<std::unique_ptr<FontAtlas>> atlases_;  // one per baked size, ascending
    struct Line {
        std::size_t begin, end;
        float width;
    };
    std::vector<Line> lines_;  // scratch of Layout
};

// Decodes one UTF-8 code point at `i` and moves `i` past it; malformed bytes give U+FFFD.
std::uint32_t NextCodepoint(std::string_view s, std::size_t& i);

}  // namespace platform::desktop
