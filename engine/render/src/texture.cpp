/*
 * Holds texture pixels in ordinary memory, row by row. Both texture kinds take their size from
 * SetSize(), which limits the sides, and size their pixel vector from the stored result. Texture2D
 * allocates at once and may leave its contents to a source function, which Realize() runs before
 * pixels are read or changed; RenderTexture allocates in Create(), which its write paths call
 * first. Reads clamp coordinates to the edge, while writes outside are dropped.
 */
#include <engine/log.h>
#include <engine/render/texture.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace engine {
namespace {

std::uint8_t ToByte(float v) {
    if (!(v > 0.0f)) {  // also catches NaN
        return 0;
    }
    // Rounds to nearest, so 0.5 gives 127.5 and then 128. Values from 1 up, infinity included, are
    // caught first because they would not fit the byte.
    return v >= 1.0f ? 255 : static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

std::uint64_t NextTextureId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

int CheckedSide(int side, std::string_view kind, std::string_view axis) {
    if (side < 0 || side > kMaxTextureSize) {
        // A bad side is logged and limited rather than refused: -5 becomes 0, which gives a
        // texture without pixels.
        int fixed = std::clamp(side, 0, kMaxTextureSize);
        log::Error(std::string(kind) + " " + std::string(axis) + " " + std::to_string(side) +
                   " is outside 0.." + std::to_string(kMaxTextureSize) + "; using " + std::to_string(fixed));
        return fixed;
    }
    return side;
}

std::size_t PixelCount(const Texture& t) {
    return static_cast<std::size_t>(t.Width()) * static_cast<std::size_t>(t.Height());
}

}  // namespace

Color32 Color32::FromColor(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Texture::Texture(int width, int height, std::string_view kind) : id_(NextTextureId()) {
    SetSize(width, height, kind);
}

void Texture::SetSize(int width, int height, std::string_view kind) {
    width_ = CheckedSide(width, kind, "width");
    height_ = CheckedSide(height, kind, "height");
    Touch();
}

Texture2D::Texture2D(int width, int height) : Texture(width, height, "Texture2D") {
    pixels_.assign(PixelCount(*this), Color32{255, 255, 255, 255});
}

std::shared_ptr<Texture2D> Texture2D::Create(int width, int height, std::string textureName) {
    auto texture = std::make_shared<Texture2D>(width, height);
    texture->name = std::move(textureName);
    return texture;
}

// Replaces an earlier source that has not run yet. The current pixels stay until Realize() runs
// the new one, which writes over them.
void Texture2D::SetPixelSource(std::function<void(Texture2D&)> source) {
    source_ = std::move(source);
    Touch();
}

void Texture2D::Realize() const {
    if (source_) {
        // Taken out first: the source writes through the ordinary setters, which realize too.
        std::function<void(Texture2D&)> source = std::move(source_);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly;
        // otherwise the source's own setter calls could enter it again.
        source_ = nullptr;
        source(const_cast<Texture2D&>(*this));
    }
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    Realize();
    // Also guards the clamps below: with a side of 0 the upper bound would be -1, which std::clamp
    // does not allow.
    if (pixels_.empty()) {
        return {};
    }
    x = std::clamp(x, 0, Width() - 1);
    y = std::clamp(y, 0, Height() - 1);
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width()) +
                   static_cast<std::size_t>(x)];
}

Color Texture2D::GetPixel(int x, int y) const {
    return GetPixel32(x, y).ToColor();
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
    // A pending source must run before the write, or it would later paint over it.
    Realize();
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
        return;
    }
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width()) + static_cast<std::size_t>(x)] =
        c;
}

void Texture2D::SetPixel(int x, int y, Color c) {
    SetPixel32(x, y, Color32::FromColor(c));
}

void Texture2D::Fill(Color c) {
    // Needed although every pixel is overwritten: a source left pending would later undo the fill.
    Realize();
    std::fill(pixels_.begin(), pixels_.end(), Color32::FromColor(c));
}

bool Texture2D::SetPixels32(const std::vector<Color32>& pixels) {
    Realize();
    // The index arithmetic relies on pixels_ holding width times height entries, so another length
    // is refused and the old pixels stay.
    if (pixels.size() != pixels_.size()) {
        log::Error("Texture2D '" + name + "': " + std::to_string(pixels.size()) + " pixels given for a " +
                   std::to_string(Width()) + "x" + std::to_string(Height()) + " texture; ignored");
        return false;
    }
    pixels_ = pixels;
    return true;
}

void Texture2D::Reinitialize(int width, int height) {
    source_ = nullptr;  // new contents replace whatever was still to be made
    // The size goes first because PixelCount() reads the stored, limited sides.
    SetSize(width, height, "Texture2D");
    pixels_.assign(PixelCount(*this), Color32{255, 255, 255, 255});
}

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : Texture(width, height, "RenderTexture"), depthBits_(std::max(0, depthBits)) {}

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, int depthBits,
                                                     std::string textureName) {
    auto texture = std::make_shared<RenderTexture>(width, height, depthBits);
    texture->name = std::move(textureName);
    return texture;
}

void RenderTexture::Create() {
    if (!created_) {
        pixels_.assign(PixelCount(*this), Color32{0, 0, 0, 0});
        created_ = true;
        Touch();
    }
}

void RenderTexture::Release() {
    // The sides are kept, so a later Create(), Clear() or SetPixel() allocates the same size
    // again, starting from transparent black.
    pixels_.clear();
    pixels_.shrink_to_fit();
    created_ = false;
    Touch();
}

void RenderTexture::Clear(Color background) {
    Create();
    std::fill(pixels_.begin(), pixels_.end(), Color32::FromColor(background));
    Touch();
}

Color RenderTexture::GetPixel(int x, int y) const {
    if (pixels_.empty()) {
        return Color::Clear();
    }
    x = std::clamp(x, 0, Width() - 1);
    y = std::clamp(y, 0, Height() - 1);
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width()) +
                   static_cast<std::size_t>(x)]
        .ToColor();
}

void RenderTexture::SetPixel(int x, int y, Color c) {
    // Runs before the bounds check, so even a dropped write allocates the pixels.
    Create();
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) {
        return;
    }
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width()) + static_cast<std::size_t>(x)] =
        Color32::FromColor(c);
    Touch();
}

}  // namespace engine
