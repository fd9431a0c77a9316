#pragma once
// Generated RGBA8 textures. Every generator is a pure function of its options: the same seed gives the
// same pixels on every run and platform.

#include <drill/art/palette.h>

#include <engine/math.h>
#include <engine/render/texture.h>

#include <cstdint>
#include <memory>

namespace drill::art {

// Sizes outside [kMinTextureSide, engine::kMaxTextureSize] are clamped with an error naming the texture.
inline constexpr int kMinTextureSide = 4;

// fBm of the engine's Perlin noise that repeats every `periodX` × `periodY` noise units (each at least
// 1), in [0, 1]. Four lattice-shifted samples are blended by position, so opposite edges meet exactly.
// `offset` shifts where in the noise plane the pattern is read (a seed's worth of variety).
float TileableNoise(float x, float y, float periodX, float periodY, int octaves = 4,
                    engine::Vector2 offset = {});

struct EarthTextureOptions {
    int width = 256;
    int height = 256;
    std::uint32_t seed = 1;
    int strata = 7;    // soil bands from the top of the texture down
    int pebbles = 70;  // per 256 × 256 pixels, scaled with the area
};

// Soil strata with wavy boundaries, grain and shaded pebbles. Wraps seamlessly left to right (the
// earth cylinder scrolls it along U) and top to bottom, so any texture scale tiles.
std::shared_ptr<engine::Texture2D> MakeEarthTexture(const EarthTextureOptions& options = {});

// Grey-brown rock with cracks and speckles, seamless both ways.
std::shared_ptr<engine::Texture2D> MakeRockTexture(std::uint32_t seed = 1, int size = 128);

// A vertical gradient (row 0 at the bottom): a warm glow at the bottom, the horizon haze, the zenith
// colour at the top. Narrow, as only the rows matter.
std::shared_ptr<engine::Texture2D> MakeSkyGradientTexture(int height = 128,
                                                          engine::Color top = palette::kSkyTop,
                                                          engine::Color horizon = palette::kSkyHorizon,
                                                          engine::Color glow = palette::kSkyGlow);

// UI sprites: straight (not premultiplied) alpha, transparent around the shape, colours from the palette
// so a white image tint shows them as painted.

// The speed lever seen from the front, `height` tall and a quarter as wide: a steel stick standing on a
// hub at the bottom centre (rotate the image about its bottom-centre pivot) with a round knob on top.
std::shared_ptr<engine::Texture2D> MakeLeverTexture(int height = 256);
// A drill-bit icon pointing down (spiral-striped cone under a collar), for the drill button.
std::shared_ptr<engine::Texture2D> MakeDrillIconTexture(int size = 128);
// The currency icons of the coin and key counters: a gold coin with a raised rim and a star, and a key
// lying diagonally (bow top left, bit bottom right).
std::shared_ptr<engine::Texture2D> MakeCoinIconTexture(int size = 96);
std::shared_ptr<engine::Texture2D> MakeKeyIconTexture(int size = 96);

}  // namespace drill::art
