/*
 * Loads a TrueType font, bakes its glyphs into alpha atlases and lays text out as textured quads.
 * Load checks the file and builds the table from code points to slots; AtlasFor bakes an atlas the
 * first time a size needs it and keeps it. MeasureWidth and Layout walk the UTF-8 text with
 * NextCodepoint and add up the same kerning and advances, so measured and drawn widths agree. Slot
 * order is the shared contract: the code point list, the packed glyphs and GlyphSlot must number
 * glyphs alike.
 */
#include <platform/desktop/font.h>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wcast-qual"
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform::desktop {

namespace {

// Sizes atlases are baked at; text is drawn from the smallest one not below its size.
constexpr std::array<float, 7> kBakeSizes = {16, 24, 32, 48, 64, 96, 128};
// Empty texels the packer leaves between glyphs, so filtered sampling at a glyph's edge does not
// pick up its neighbour.
constexpr int kPadding = 2;
// Rows of full alpha added under the glyphs, which let solid shapes be drawn from the same texture
// as text.
constexpr int kWhiteRows = 4;
// Beyond Latin-1: the few symbols a casual game's UI writes.
constexpr std::array<std::uint32_t, 10> kExtraCodepoints = {0x2022, 0x2026, 0x20AC, 0x2190, 0x2191,
                                                            0x2192, 0x2193, 0x2605, 0x2713, 0xFFFD};

// The order defines the slots: 95 ASCII characters, 96 from Latin-1, then the 10 extras, 201 in
// all. The extras must stay last, because GlyphSlot counts them from the end.
std::vector<int> AllCodepoints() {
    std::vector<int> cps;
    for (int c = 32; c <= 126; ++c) {
        cps.push_back(c);
    }
    for (int c = 160; c <= 255; ++c) {
        cps.push_back(c);
    }
    for (auto c : kExtraCodepoints) {
        cps.push_back(static_cast<int>(c));
    }
    return cps;
}

}  // namespace

// Decodes one UTF-8 character at i and moves i past it. The caller guarantees i < s.size(), and i
// grows on every path, so loops over malformed text still end. The bytes E2 82 AC give 2, then
// 0x82, then 0x20AC, the euro sign.
std::uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    std::uint8_t b0 = byte(i);
    int extra = 0;
    std::uint32_t cp = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        // A stray continuation byte or an impossible lead byte costs one byte and shows as the
        // replacement character.
        ++i;
        return 0xFFFD;
    }
    if (i + static_cast<std::size_t>(extra) >= s.size()) {  // truncated sequence
        i = s.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        std::uint8_t b = byte(i + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) {
            // Stops on the offending byte rather than past it, so it is decoded next: C3 41 gives
            // the replacement character and then "A".
            i += static_cast<std::size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

namespace {

// Reads a big-endian number, the byte order of TrueType files: 01 02 gives 258. It does no bounds
// check, so callers first make sure that the bytes exist.
std::uint64_t BigEndian(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) {
        v = (v << 8) | b[at + static_cast<std::size_t>(k)];
    }
    return v;
}

// The font's table directory and every table it lists lie inside the file.
bool TableDirectoryFits(const std::vector<unsigned char>& b, std::size_t offset) {
    const std::uint64_t size = b.size();
    if (offset + 12 > size) {
        return false;
    }
    const std::uint64_t tables = BigEndian(b, offset + 4, 2);
    // The header takes 12 bytes and each record 16, so a font with 10 tables needs 172 bytes from
    // offset before a record may be read.
    if (offset + 12 + 16 * tables > size) {
        return false;
    }
    for (std::uint64_t t = 0; t < tables; ++t) {
        const std::size_t record = offset + 12 + static_cast<std::size_t>(16 * t);
        // A record holds the table's offset at byte 8 and its length at byte 12. Both are 32-bit
        // values added in 64 bits, so huge ones cannot wrap around and seem to fit.
        if (BigEndian(b, record + 8, 4) + BigEndian(b, record + 12, 4) > size) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Holds the file and what is derived from it. info points into bytes, so bytes must not change or
// be reallocated once stbtt_InitFont has run; handing over the unique_ptr in Load leaves both in
// place.
struct Font::Impl {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    std::vector<int> codepoints;          // slot -> code point
    std::array<std::int16_t, 256> low{};  // code point < 256 -> slot, -1 when absent
    // Slot of "?", drawn for code points that have no slot of their own.
    int questionSlot = 0;
    int ascentUnits = 0;
    // Negative for fonts that reach below the baseline, as stb reports it; Descent flips the sign.
    int descentUnits = 0;
    int lineGapUnits = 0;
};

Font::~Font() = default;

// A DRILL_FONT that names no regular file is an error, not a reason to fall back, so a mistyped
// path is noticed. An empty value counts as unset. Otherwise the bold face is preferred to the
// regular one.
std::string Font::FindDefaultPath(std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* env = std::getenv("DRILL_FONT"); env != nullptr && env[0] != '\0') {
        // The error_code overload reports a path that cannot be examined as false instead of
        // throwing.
        if (fs::is_regular_file(env, ec)) {
            return env;
        }
        error = std::string("DRILL_FONT names ") + env + ", which is not a readable file";
        return {};
    }
    const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    for (const char* c : candidates) {
        if (fs::is_regular_file(c, ec)) {
            return c;
        }
    }
    error =
        "no UI font: /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf is missing (install the Debian "
        "package fonts-dejavu-core, or set DRILL_FONT to a .ttf file)";
    return {};
}

// Returns null with the reason in error when the file cannot be opened, is empty or is not a
// usable font. No atlas is baked here; that waits for the first use of a size.
std::unique_ptr<Font> Font::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open font " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (impl->bytes.empty()) {
        error = "cannot load font " + path + ": the file is empty";
        return nullptr;
    }
    // stb trusts every offset in the file: a file cut short must be caught before it reads any of them.
    int offset = impl->bytes.size() < 16 ? -1 : stbtt_GetFontOffsetForIndex(impl->bytes.data(), 0);
    // Order matters: a negative offset has to stop the chain before the cast to an unsigned type,
    // and the directory check has to pass before stbtt_InitFont follows the table offsets.
    if (offset < 0 || !TableDirectoryFits(impl->bytes, static_cast<std::size_t>(offset)) ||
        stbtt_InitFont(&impl->info, impl->bytes.data(), offset) == 0) {
        error = "cannot load font " + path + ": not a TrueType font";
        return nullptr;
    }
    stbtt_GetFontVMetrics(&impl->info, &impl->ascentUnits, &impl->descentUnits, &impl->lineGapUnits);
    impl->codepoints = AllCodepoints();
    // Codes outside the baked ranges, such as control characters and 127 to 159, keep -1, which
    // GlyphSlot turns into the question mark.
    impl->low.fill(-1);
    for (std::size_t s = 0; s < impl->codepoints.size(); ++s) {
        if (impl->codepoints[s] < 256) {
            impl->low[static_cast<std::size_t>(impl->codepoints[s])] = static_cast<std::int16_t>(s);
        }
    }
    impl->questionSlot = impl->low['?'];
    std::unique_ptr<Font> font(new Font());
    font->path_ = path;
    font->impl_ = std::move(impl);
    return font;
}

// Yields a valid slot for whatever code point comes in. The ellipsis 0x2026 is extra number 1, so
// its slot is 201 - 10 + 1 = 192.
int Font::GlyphSlot(std::uint32_t cp) const {
    if (cp < 256) {
        int s = impl_->low[cp];
        return s >= 0 ? s : impl_->questionSlot;
    }
    for (std::size_t k = 0; k < kExtraCodepoints.size(); ++k) {
        if (kExtraCodepoints[k] == cp) {
            return static_cast<int>(impl_->codepoints.size() - kExtraCodepoints.size() + k);
        }
    }
    return impl_->questionSlot;
}

// Picks the smallest baked size not below the request, so glyphs are normally scaled down: 20 uses
// 24. Above 128 the largest is scaled up. Atlases are held by pointer, so references returned
// earlier stay valid when another is added.
const FontAtlas& Font::AtlasFor(float size) {
    float bake = kBakeSizes.back();
    for (float s : kBakeSizes) {
        if (s >= size) {
            bake = s;
            break;
        }
    }
    for (const auto& a : atlases_) {
        // Exact float comparison works because both values come unchanged from kBakeSizes.
        if (a->pixelSize_ == bake) {
            return *a;
        }
    }
    auto atlas = std::make_unique<FontAtlas>();
    atlas->pixelSize_ = bake;
    std::vector<stbtt_packedchar> packed(impl_->codepoints.size());
    int w = 256;
    int h = 256;
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Clears what a failed attempt left behind. The white rows lie below the height the packer
        // is told, so it cannot place glyphs there.
        atlas->alpha_.assign(static_cast<std::size_t>(w) * (h + kWhiteRows), 0);
        stbtt_pack_context ctx;
        if (stbtt_PackBegin(&ctx, atlas->alpha_.data(), w, h, w, kPadding, nullptr) == 0) {
            break;
        }
        stbtt_pack_range range{};
        // Asks stb for the em size rather than the ascent-to-descent height, which matches the em
        // scale that LineHeight, Ascent and KernPixels use.
        range.font_size = STBTT_POINT_SIZE(bake);
        range.array_of_unicode_codepoints = impl_->codepoints.data();
        range.num_chars = static_cast<int>(impl_->codepoints.size());
        range.chardata_for_range = packed.data();
        int ok = stbtt_PackFontRanges(&ctx, impl_->bytes.data(), 0, &range, 1);
        stbtt_PackEnd(&ctx);
        if (ok != 0) {
            break;
        }
        (attempt % 2 == 0 ? h : w) *= 2;
    }
    // Rows below the packed area are the white block.
    std::fill(atlas->alpha_.begin() + static_cast<std::ptrdiff_t>(w) * h, atlas->alpha_.end(),
              std::uint8_t{255});
    atlas->width_ = w;
    atlas->height_ = h + kWhiteRows;
    // The white sample point lies two texels in and halfway down the white rows, away from the
    // glyphs above. For h = 512 the V is 514 / 516.
    atlas->whiteU_ = 2.0f / static_cast<float>(w);
    atlas->whiteV_ = (static_cast<float>(h) + kWhiteRows * 0.5f) / static_cast<float>(atlas->height_);
    atlas->glyphs_.reserve(packed.size());
    // Copied in packing order, so the index here is the slot.
    for (const auto& p : packed) {
        atlas->glyphs_.push_back({p.x0, p.y0, p.x1, p.y1, p.xoff, p.yoff, p.xoff2, p.yoff2, p.xadvance});
    }
    atlases_.push_back(std::move(atlas));
    return *atlases_.back();
}

// descentUnits is negative, so subtracting it adds the depth. With ascent 1900, descent -500, no
// gap and 2048 units per em, size 16 gives 2400 * 16 / 2048 = 18.75.
float Font::LineHeight(float size) const {
    float s = stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
    return static_cast<float>(impl_->ascentUnits - impl_->descentUnits + impl_->lineGapUnits) * s;
}
float Font::Ascent(float size) const {
    return static_cast<float>(impl_->ascentUnits) * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}
float Font::Descent(float size) const {
    return static_cast<float>(-impl_->descentUnits) * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

// A previous code point of 0 marks the start of a run, where there is no pair to kern.
float Font::KernPixels(std::uint32_t a, std::uint32_t b, float size) const {
    if (a == 0) {
        return 0;
    }
    int k = stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b));
    return k == 0 ? 0.0f : static_cast<float>(k) * stbtt_ScaleForMappingEmToPixels(&impl_->info, size);
}

// Advances are stored at the baked size: 12 pixels at 24 become 10 when drawn at 20.
float Font::AdvancePixels(const FontAtlas& atlas, int slot, float size) const {
    return atlas.glyphs_[static_cast<std::size_t>(slot)].xadvance * (size / atlas.pixelSize_);
}

// Line breaks add no width, so text of several lines is measured as one run. May bake an atlas on
// first use of a size, which is why it is not const.
float Font::MeasureWidth(std::string_view utf8, float size) {
    const FontAtlas& atlas = AtlasFor(size);
    float width = 0;
    std::uint32_t prev = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t cp = NextCodepoint(utf8, i);
        if (cp == '\n' || cp == '\r') {
            continue;
        }
        width += KernPixels(prev, cp, size) + AdvancePixels(atlas, GlyphSlot(cp), size);
        prev = cp;
    }
    return width;
}

// Works in two passes: first it splits the text into lines_ with their widths, then it places
// quads, since alignment needs the widths and the line count beforehand. out is replaced, not
// appended to, and its texture coordinates are valid only for the returned atlas. y grows upwards.
const FontAtlas& Font::Layout(std::string_view text, const engine::Rect& rect, const TextStyle& style,
                              std::vector<GlyphQuad>& out, float pixelsPerUnit) {
    out.clear();
    lines_.clear();
    const float size = std::max(style.size, 1.0f);
    // The atlas follows the size in real pixels while positions stay in layout units: size 20 at 2
    // pixels per unit is drawn from the 48 atlas.
    const FontAtlas& atlas = AtlasFor(size * std::max(pixelsPerUnit, 0.01f));

    // Break into lines: at newlines, and at the last space that keeps a wrapped line inside the width.
    std::size_t begin = 0;
    float width = 0;
    std::size_t lastSpace = std::string_view::npos;
    float widthAtSpace = 0;
    float widthAfterSpace = 0;
    std::uint32_t prev = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        std::uint32_t cp = NextCodepoint(text, i);
        if (cp == '\n') {
            lines_.push_back({begin, at, width});
            begin = i;
            width = 0;
            lastSpace = std::string_view::npos;
            prev = 0;
            continue;
        }
        if (cp == '\r') {
            continue;
        }
        float adv = KernPixels(prev, cp, size) + AdvancePixels(atlas, GlyphSlot(cp), size);
        // Breaks at the last space once a visible character would cross the edge. With width 100,
        // a space from 40 to 45 and 95 used so far, a 10-wide letter ends the line at width 40 and
        // the new one carries on with 95 - 45 = 50. A word with no space before it runs over the
        // edge instead of being split.
        if (style.wrap && cp != ' ' && width + adv > rect.width && lastSpace != std::string_view::npos) {
            lines_.push_back({begin, lastSpace, widthAtSpace});
            begin = lastSpace + 1;
            width -= widthAfterSpace;
            // The recorded space belongs to the finished line, so the new line must find its own
            // before it can break.
            lastSpace = std::string_view::npos;
        }
        if (cp == ' ') {
            lastSpace = at;
            widthAtSpace = width;
            widthAfterSpace = width + adv;
        }
        width += adv;
        prev = cp;
    }
    // The last line is pushed even when the text is empty, so lines_.size() - 1 below cannot wrap
    // around.
    lines_.push_back({begin, text.size(), width});

    const float ascent = Ascent(size);
    const float descent = Descent(size);
    const float lineStep = LineHeight(size) * style.lineSpacing;
    const float blockHeight = ascent + descent + lineStep * static_cast<float>(lines_.size() - 1);
    float top = rect.YMax();
    if (style.vAlign == VAlign::Middle) {
        // For a rect from 0 to 100 and a block 40 high, the top is 50 + 20 = 70, leaving 30 free
        // on either side.
        top = rect.y + rect.height * 0.5f + blockHeight * 0.5f;
    } else if (style.vAlign == VAlign::Bottom) {
        top = rect.y + blockHeight;
    }
    const float scale = size / atlas.pixelSize_;
    const float invW = 1.0f / static_cast<float>(atlas.width_);
    const float invH = 1.0f / static_cast<float>(atlas.height_);
    float baseline = top - ascent;
    for (const Line& line : lines_) {
        float x = rect.x;
        if (style.hAlign == HAlign::Center) {
            x = rect.x + (rect.width - line.width) * 0.5f;
        } else if (style.hAlign == HAlign::Right) {
            x = rect.XMax() - line.width;
        }
        prev = 0;
        for (std::size_t i = line.begin; i < line.end;) {
            std::uint32_t cp = NextCodepoint(text, i);
            if (cp == '\r') {
                continue;
            }
            x += KernPixels(prev, cp, size);
            prev = cp;
            const auto& g = atlas.glyphs_[static_cast<std::size_t>(GlyphSlot(cp))];
            // Glyphs without ink, such as the space, produce no quad but still move x on.
            if (g.x1 > g.x0 && g.y1 > g.y0) {
                // stb's offsets grow downwards from the baseline, so they are subtracted, and the
                // glyph's bottom row y1 goes with the quad's lower edge.
                out.push_back({x + g.xoff * scale, baseline - g.yoff2 * scale, x + g.xoff2 * scale,
                               baseline - g.yoff * scale, g.x0 * invW, g.y1 * invH, g.x1 * invW,
                               g.y0 * invH});
            }
            x += g.xadvance * scale;
        }
        baseline -= lineStep;
    }
    return atlas;
}

}  // namespace platform::desktop
