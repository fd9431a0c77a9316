#pragma once
// Textures as plain pixel data. The headless backend keeps them as they are; the desktop renderer uploads
// a texture again whenever its Version() changes.

#include <engine/math.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// One RGBA8 pixel.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;

    constexpr bool operator==(const Color32&) const = default;
    // Clamps to [0, 1] and rounds to the nearest byte.
    static Color32 FromColor(Color c);
    constexpr Color ToColor() const { return Color::FromBytes(r, g, b, a); }
};

enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2 };

// Base of every texture: a size, a name and sampling settings. Textures are shared assets: materials and
// components hold them through std::shared_ptr, and a texture lives as long as its last holder.
class Texture {
  public:
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Unique per texture for the process' life, for backend caches.
    std::uint64_t Id() const { return id_; }
    // Changes whenever the pixels do.
    std::uint32_t Version() const { return version_; }

    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
    TextureWrapMode wrapMode = TextureWrapMode::Repeat;

  protected:
    Texture(int width, int height, std::string_view kind);
    void SetSize(int width, int height, std::string_view kind);
    void Touch() { ++version_; }

  private:
    int width_ = 0;
    int height_ = 0;
    std::uint64_t id_;
    std::uint32_t version_ = 0;
};

// Largest side a texture may have; larger (or negative) requests are clamped with an error logged.
inline constexpr int kMaxTextureSize = 8192;

// A CPU-side RGBA8 image, rows bottom to top (y = 0 is the bottom row), starting opaque white.
class Texture2D : public Texture {
  public:
    Texture2D(int width, int height);
    static std::shared_ptr<Texture2D> Create(int width, int height, std::string name = {});

    // Out-of-range coordinates are clamped to the edge on reads and ignored on writes.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    Color32 GetPixel32(int x, int y) const;
    void SetPixel32(int x, int y, Color32 c);
    void Fill(Color c);
    // Replaces all pixels; refused (error logged) when the count is not width × height.
    bool SetPixels32(const std::vector<Color32>& pixels);
    const std::vector<Color32>& Pixels32() const {
        Realize();
        return pixels_;
    }
    // Resizes and clears to opaque white.
    void Reinitialize(int width, int height);
    // Marks the pixels as changed for the renderer (writes already are visible to reads).
    void Apply() { Touch(); }

    // Pixels made on first use: `source` runs once, the first time anything reads or writes the pixels,
    // and fills the texture (it may resize it). A texture nothing draws, as in a headless run, then costs
    // only its description. Until then the texture reports the size it was created with.
    void SetPixelSource(std::function<void(Texture2D&)> source);
    bool PixelsPending() const { return static_cast<bool>(source_); }

  private:
    void Realize() const;

    mutable std::vector<Color32> pixels_;
    mutable std::function<void(Texture2D&)> source_;
};

// A render target. The headless backend keeps its colour buffer on the CPU, so Clear() and what a backend
// draws into it can be read back with GetPixel().
class RenderTexture : public Texture {
  public:
    RenderTexture(int width, int height, int depthBits = 24);
    static std::shared_ptr<RenderTexture> Create(int width, int height, int depthBits = 24,
                                                 std::string name = {});

    int DepthBits() const { return depthBits_; }
    bool IsCreated() const { return created_; }
    // Allocates the buffer (done lazily by every other call too). Release() frees it; contents are lost.
    void Create();
    void Release();

    void Clear(Color background);
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);
    const std::vector<Color32>& Pixels32() const { return pixels_; }

  private:
    int depthBits_;
    bool created_ = false;
    std::vector<Color32> pixels_;
};

}  // namespace engine
