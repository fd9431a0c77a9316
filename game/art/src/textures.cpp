/*
 * Paints textures on the CPU as float colours and converts them to 8-bit texture data in
 * ToTexture. Earth and rock are built from periodic noise, sampled into small grids first, so that
 * their opposite edges meet when tiled. Icons and the lever are stacked shapes on a Canvas, each
 * described by a signed distance in pixels that Cover turns into a soft edge. Rows run from the
 * bottom up throughout. The random generator is drawn from in a fixed sequence, so adding or
 * moving a draw changes what a given seed produces.
 */
#include <drill/art/textures.h>

#include <drill/art/palette.h>

#include <engine/log.h>
#include <engine/services/noise.h>
#include <engine/services/random.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace drill::art {

namespace {

using engine::Color;
using engine::Color32;

int ClampSide(int side, const char* texture, const char* what) {
    // A size out of range is reported and replaced by the nearest limit, so callers get a texture
    // in any case and have to use the returned side, not the one they asked for.
    const int clamped = std::clamp(side, kMinTextureSide, engine::kMaxTextureSize);
    if (clamped != side) {
        engine::log::Error(std::string(texture) + ": " + what + " " + std::to_string(side) + " is outside " +
                           std::to_string(kMinTextureSide) + ".." + std::to_string(engine::kMaxTextureSize) +
                           "; using " + std::to_string(clamped));
    }
    return clamped;
}

float Smoothstep(float e0, float e1, float x) {
    // e0 must be below e1. The curve is flat at both ends, so blends built on it start and stop
    // without a visible line.
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Into [0, period): floor rather than fmod, as this runs several times per pixel.
float Wrap(float v, float period) {
    // Negative input works as well: -0.25 with a period of 1 gives 0.75. The period must be
    // positive.
    const float r = v - period * std::floor(v / period);
    // For a tiny negative v, rounding can make r equal to the period. Returning 0 keeps the upper
    // end excluded.
    return r < period ? r : 0.0f;
}

// One octave, periodic in both directions; deviation from 0.5, with the blend's loss of contrast undone
// (a blend of independent samples has a smaller spread than one sample).
float TileOctave(float x, float y, float px, float py, engine::Vector2 offset) {
    x = Wrap(x, px);
    y = Wrap(y, py);
    const float wx = x / px;
    const float wy = y / py;
    const float ox = offset.x;
    const float oy = offset.y;
    // Four samples, shifted by one period in x, y or both, are blended by position. At x = 0 only
    // `a` and `c` count, and close to x = px only `b` and `d`, which by then read the same noise
    // points, so the edges meet. Subtracting 0.5 lets the contrast be scaled without moving the
    // mean.
    const float a = engine::PerlinNoise(x + ox, y + oy) - 0.5f;
    const float b = engine::PerlinNoise(x - px + ox, y + oy) - 0.5f;
    const float c = engine::PerlinNoise(x + ox, y - py + oy) - 0.5f;
    const float d = engine::PerlinNoise(x - px + ox, y - py + oy) - 0.5f;
    const float top = a * (1.0f - wx) + b * wx;
    const float bottom = c * (1.0f - wx) + d * wx;
    const float v = top * (1.0f - wy) + bottom * wy;
    // The root of the summed squares of the four weights. It is 1 at the tile's corners and 0.5 in
    // the middle, where the deviation is therefore doubled. It does not drop below 0.5, so the
    // division is sound.
    const float spread = std::sqrt((wx * wx + (1 - wx) * (1 - wx)) * (wy * wy + (1 - wy) * (1 - wy)));
    return v / spread;
}

Color Scale(Color c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a};
}

std::shared_ptr<engine::Texture2D> ToTexture(const std::vector<Color>& pixels, int width, int height,
                                             const char* name) {
    auto texture = engine::Texture2D::Create(width, height, name);
    std::vector<Color32> bytes;
    bytes.reserve(pixels.size());
    for (const Color& c : pixels) {
        // Pixels are expected row by row, width times height of them.
        bytes.push_back(Color32::FromColor(c));
    }
    texture->SetPixels32(bytes);
    // Repeat suits the tiling ground textures. The sky and the sprites replace it with Clamp after
    // this returns.
    texture->wrapMode = engine::TextureWrapMode::Repeat;
    texture->filterMode = engine::FilterMode::Bilinear;
    texture->Apply();
    return texture;
}

// A band stores no end: it lasts until the next band's start, or to the texture's height for the
// last one. Lookups rely on the starts rising from 0.
struct Band {
    float start;  // depth in pixels from the top
    Color color;
};

}  // namespace

// Sums octaves of periodic noise, each with half the strength and twice the frequency of the one
// before. x and y are in noise units, and the pattern repeats after periodX and periodY.
float TileableNoise(float x, float y, float periodX, float periodY, int octaves, engine::Vector2 offset) {
    // A period below 1 is raised to 1, which also keeps zero out of the divisions in TileOctave.
    periodX = std::max(1.0f, periodX);
    periodY = std::max(1.0f, periodY);
    octaves = std::clamp(octaves, 1, 8);
    float sum = 0.0f;
    float weight = 0.0f;
    float amplitude = 1.0f;
    float frequency = 1.0f;
    for (int o = 0; o < octaves; ++o) {
        // The period is scaled together with the coordinates, so each octave still closes on the
        // same tile. Different offsets per octave keep their features from lining up.
        sum += amplitude * TileOctave(x * frequency, y * frequency, periodX * frequency, periodY * frequency,
                                      {offset.x + 17.0f * static_cast<float>(o),
                                       offset.y + 31.0f * static_cast<float>(o)});
        weight += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    // Dividing by the summed strengths (1.5 for two octaves) makes the spread independent of the
    // octave count. The clamp is needed because the restored contrast can push values outside 0 to
    // 1.
    return std::clamp(0.5f + sum / weight, 0.0f, 1.0f);
}

namespace {

// TileableNoise sampled once on a periodic grid over one period and read back bilinearly with wrap-around:
// the same seamless pattern at a fraction of the per-pixel cost.
class NoiseGrid {
  public:
    // Both counts must be at least 1. TileableNoise raises periods below 1, so smaller ones would
    // sample only part of a tile and break the seam.
    NoiseGrid(int columns, int rows, float periodX, float periodY, int octaves, engine::Vector2 offset)
        : columns_(columns),
          rows_(rows),
          values_(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows)) {
        // Samples stop one step before the full period, because the next column or row would
        // repeat the first. At() closes that gap by wrapping its neighbours.
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < columns; ++i) {
                values_[Index(i, j)] =
                    TileableNoise(static_cast<float>(i) / static_cast<float>(columns) * periodX,
                                  static_cast<float>(j) / static_cast<float>(rows) * periodY, periodX,
                                  periodY, octaves, offset);
            }
        }
    }
    // u, v as fractions of the period (any value; wraps).
    float At(float u, float v) const {
        const float x = Wrap(u, 1.0f) * static_cast<float>(columns_);
        const float y = Wrap(v, 1.0f) * static_cast<float>(rows_);
        // The remainder guards against x rounding up to exactly columns_.
        const int i0 = static_cast<int>(x) % columns_;
        const int j0 = static_cast<int>(y) % rows_;
        // The last column blends into the first. With 4 columns, u = 0.875 gives x = 3.5, so
        // columns 3 and 0 are mixed half and half.
        const int i1 = (i0 + 1) % columns_;
        const int j1 = (j0 + 1) % rows_;
        const float fx = x - std::floor(x);
        const float fy = y - std::floor(y);
        const float top = values_[Index(i0, j0)] * (1 - fx) + values_[Index(i1, j0)] * fx;
        const float bottom = values_[Index(i0, j1)] * (1 - fx) + values_[Index(i1, j1)] * fx;
        return top * (1 - fy) + bottom * fy;
    }

  private:
    // Row by row, with no wrapping of its own, so i and j must already be in range.
    std::size_t Index(int i, int j) const {
        return static_cast<std::size_t>(j) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(i);
    }
    int columns_;
    int rows_;
    std::vector<float> values_;
};

}  // namespace

// Works in three stages: choose random bands of soil, colour every pixel from its warped depth in
// those bands, then draw pebbles on top. Each stage wraps at the edges, so the result tiles both
// ways.
std::shared_ptr<engine::Texture2D> MakeEarthTexture(const EarthTextureOptions& options) {
    const int w = ClampSide(options.width, "EarthTexture", "width");
    const int h = ClampSide(options.height, "EarthTexture", "height");
    const int strata = std::clamp(options.strata, 1, 64);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    // A 512 by 512 texture gives 2, so seams and pebbles keep their size relative to the picture
    // at higher resolutions.
    const float px = std::sqrt(fw * fh) / 256.0f;  // pixel scale against the 256² reference

    engine::Random rng(options.seed);
    // Braced initialisers are evaluated left to right, so x takes the first draw and y the second
    // whatever the compiler. Function arguments would not promise that.
    const engine::Vector2 warpOffset{rng.Range(0.0f, 200.0f), rng.Range(0.0f, 200.0f)};
    const engine::Vector2 streakOffset{rng.Range(0.0f, 200.0f), rng.Range(0.0f, 200.0f)};
    const engine::Vector2 grainOffset{rng.Range(0.0f, 200.0f), rng.Range(0.0f, 200.0f)};

    // Bands of random thickness that fill the height exactly, so the last meets the first on wrapping.
    const Color layers[] = {palette::kTopSoil, palette::kLoam, palette::kClay, palette::kSand,
                            palette::kDeepRock};
    std::vector<float> thickness;
    float total = 0.0f;
    for (int i = 0; i < strata; ++i) {
        // Relative weights only. Dividing by the total later turns 0.6 and 1.4 into 30 and 70
        // percent of the height.
        thickness.push_back(rng.Range(0.6f, 1.4f));
        total += thickness.back();
    }
    std::vector<Band> bands;
    float depth = 0.0f;
    int previous = -1;
    for (int i = 0; i < strata; ++i) {
        int pick = rng.Range(0, 5);
        if (pick == previous) {
            // Adds 1 to 4 modulo 5, which cannot land on the same layer again. With previous 3 and
            // a draw of 2, the result is 1.
            pick = (pick + 1 + rng.Range(0, 4)) % 5;
        }
        previous = pick;
        // A small change in brightness, so that two bands of the same soil do not look identical.
        const float jitter = rng.Range(0.92f, 1.08f);
        bands.push_back({depth, Scale(layers[pick], jitter)});
        depth += thickness[static_cast<std::size_t>(i)] / total * fh;
    }
    const float bandHeight = fh / static_cast<float>(strata);
    // Where the layers start, so the texture's edge is not always a layer boundary.
    const float phase = rng.Range(0.0f, fh);

    // Grid sizes follow the features: the warp is smooth, the streaks are fine only across the layers.
    const NoiseGrid warpNoise(64, 64, 3.0f, 3.0f, 3, warpOffset);
    // Only 2 periods run across the width against 48 down the height, which draws the noise out
    // into long horizontal streaks.
    const NoiseGrid streakNoise(32, std::min(h, 384), 2.0f, 48.0f, 2, streakOffset);
    const NoiseGrid grainNoise(std::min(w, 128), std::min(h, 128), 40.0f, 40.0f, 2, grainOffset);
    std::vector<Color> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        // Row 0 is the bottom of the picture while depth counts from the top, so row h - 1 has
        // depth 0.
        const float depthRow = fh - 1.0f - static_cast<float>(y);
        for (int x = 0; x < w; ++x) {
            const float u = static_cast<float>(x) / fw;
            const float v = depthRow / fh;
            // Shifts a boundary by at most 0.7 of the average band height, up or down.
            const float warp = (warpNoise.At(u, v) - 0.5f) * bandHeight * 1.4f;
            // Warp and phase can push the depth past either end. Wrapping brings it back into the
            // bands and lets the last one continue into the first.
            const float d = Wrap(depthRow + warp + phase, fh);
            // The last band is the default, as the loop only tests starts of following bands and
            // finds none beyond the last.
            std::size_t k = bands.size() - 1;
            for (std::size_t i = 0; i + 1 < bands.size(); ++i) {
                if (d < bands[i + 1].start) {
                    k = i;
                    break;
                }
            }
            const float start = bands[k].start;
            const float end = k + 1 < bands.size() ? bands[k + 1].start : fh;
            // Soft, slightly darkened seams between the layers.
            const float edge = std::min(d - start, end - d);
            // The band on the nearer side, wrapping at the ends. With five bands, the upper
            // neighbour of band 0 is band 4.
            const std::size_t neighbour =
                d - start < end - d ? (k + bands.size() - 1) % bands.size() : (k + 1) % bands.size();
            // Exactly half of each colour at the boundary, fading to none 2 px away. Both sides
            // reach the same mixture there, so no hard line appears.
            const float mix = 0.5f * (1.0f - Smoothstep(0.0f, 2.0f * px, edge));
            Color c = Color::Lerp(bands[k].color, bands[neighbour].color, mix);
            c = Scale(c, 0.82f + 0.18f * Smoothstep(0.0f, 3.0f * px, edge));
            // Streaks along the layers, then fine grain.
            const float streak = streakNoise.At(u, d / fh);
            const float grain = grainNoise.At(u, v);
            // The two factors range over 0.86 to 1.14 and 0.9 to 1.1, both centred on 1, so the
            // noise adds texture without darkening the earth overall.
            c = Scale(c, (0.86f + 0.28f * streak) * (0.9f + 0.2f * grain));
            c.a = 1.0f;
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                c;
        }
    }

    // Pebbles, drawn with wrap-around so the seams stay invisible.
    auto at = [&](int x, int y) -> Color& {
        // In C++ the remainder of a negative number is negative, hence the second step: x = -3
        // with w = 256 gives -3, then 253.
        const int wx = ((x % w) + w) % w;
        const int wy = ((y % h) + h) % h;
        return pixels[static_cast<std::size_t>(wy) * static_cast<std::size_t>(w) +
                      static_cast<std::size_t>(wx)];
    };
    // Points toward the light: left, up and out of the picture. The shadow offset below goes the
    // opposite way, right and down.
    const engine::Vector3 light = engine::Vector3{-0.5f, 0.6f, 0.65f}.Normalized();
    // The option counts pebbles per 256 by 256 pixels, so 40 becomes 160 at 512 by 512. A negative
    // count is taken as none.
    const int pebbles =
        static_cast<int>(std::lround(static_cast<float>(std::max(0, options.pebbles)) * fw * fh / 65536.0f));
    for (int p = 0; p < pebbles; ++p) {
        const float cx = rng.Range(0.0f, fw);
        const float cy = rng.Range(0.0f, fh);
        const float rx = rng.Range(1.8f, 5.5f) * px;
        const float ry = rx * rng.Range(0.55f, 0.9f);
        // Half a turn is enough, since an ellipse looks the same after 180 degrees.
        const float angle = rng.Range(0.0f, engine::mathf::kPi);
        const float cs = std::cos(angle);
        const float sn = std::sin(angle);
        // Mixes in up to 45 percent of the colour now under the centre, so stones pick up the tone
        // of their layer.
        const Color tone = Color::Lerp(palette::kPebble, at(static_cast<int>(cx), static_cast<int>(cy)),
                                       rng.Range(0.0f, 0.45f));
        const float shade = rng.Range(0.85f, 1.1f);
        // ry is at most 0.9 of rx, so rx alone bounds the stone at any angle.
        const int reach = static_cast<int>(std::ceil(rx)) + 2;
        const float shadowShift = std::max(1.0f, 1.2f * px);
        // The whole shadow is laid down first, so the stone covers the part beneath itself.
        for (int pass = 0; pass < 2; ++pass) {
            // Pass 0 darkens a shadow below-right; pass 1 paints the lit stone.
            const float sx = pass == 0 ? shadowShift : 0.0f;
            const float sy = pass == 0 ? -shadowShift : 0.0f;
            for (int dy = -reach; dy <= reach; ++dy) {
                for (int dx = -reach; dx <= reach; ++dx) {
                    // Offset from the pebble's exact centre to this pixel's centre. Keeping the
                    // fractions gives each stone its own edge pattern instead of snapping it to
                    // the grid.
                    const float fx = static_cast<float>(dx) + std::floor(cx) + 0.5f - cx - sx;
                    const float fy = static_cast<float>(dy) + std::floor(cy) + 0.5f - cy - sy;
                    // Rotates the offset into the ellipse's axes and divides by the radii, so q is
                    // 0 at the centre and 1 on the rim whatever the shape.
                    const float lx = (fx * cs + fy * sn) / rx;
                    const float ly = (-fx * sn + fy * cs) / ry;
                    const float q = lx * lx + ly * ly;
                    if (q >= 1.0f) {
                        continue;
                    }
                    // Near the rim along the long axis, 1 - q is about twice the distance to the
                    // edge over rx, so this product is close to that distance in pixels and the
                    // edge fades over about one pixel.
                    const float coverage = std::clamp((1.0f - q) * rx * 0.5f, 0.0f, 1.0f);
                    Color& dst =
                        at(static_cast<int>(std::floor(cx)) + dx, static_cast<int>(std::floor(cy)) + dy);
                    if (pass == 0) {
                        dst = Scale(dst, 1.0f - 0.35f * coverage);
                        continue;
                    }
                    // A dome over the ellipse, lit from the upper left.
                    const float hz = std::sqrt(1.0f - q);
                    // Rotated back from the ellipse's axes to the picture's, since the light is
                    // given in the latter.
                    const engine::Vector3 n =
                        engine::Vector3{lx * cs - ly * sn, lx * sn + ly * cs, hz}.Normalized();
                    // Between 0.5 on sides facing away and 1.1 facing the light, so no part of a
                    // stone turns black.
                    const float lit = 0.5f + 0.6f * std::max(0.0f, engine::Vector3::Dot(n, light));
                    Color stone = Scale(tone, lit * shade);
                    stone.a = 1.0f;
                    dst = Color::Lerp(dst, stone, coverage);
                }
            }
        }
    }
    return ToTexture(pixels, w, h, "EarthTexture");
}

// Layers three independent noises over one tile: broad light and dark patches, thin dark cracks
// and small bright specks.
std::shared_ptr<engine::Texture2D> MakeRockTexture(std::uint32_t seed, int size) {
    const int s = ClampSide(size, "RockTexture", "size");
    const float fs = static_cast<float>(s);
    engine::Random rng(seed);
    const engine::Vector2 baseOffset{rng.Range(0.0f, 200.0f), rng.Range(0.0f, 200.0f)};
    const engine::Vector2 crackOffset{rng.Range(0.0f, 200.0f), rng.Range(0.0f, 200.0f)};
    const engine::Vector2 speckOffset{rng.Range(0.0f, 200.0f), rng.Range(0.0f, 200.0f)};
    const Color dark = Scale(palette::kRock, 0.72f);
    const Color light = Color::Lerp(palette::kRock, palette::kPebble, 0.6f);
    // Patches are broad enough for a coarse grid. Cracks and specks get up to 128 cells, as they
    // need finer detail.
    const int grid = std::min(s, 64);
    const NoiseGrid baseNoise(grid, grid, 4.0f, 4.0f, 4, baseOffset);
    const NoiseGrid crackNoise(std::min(s, 128), std::min(s, 128), 3.0f, 3.0f, 3, crackOffset);
    const NoiseGrid speckNoise(std::min(s, 128), std::min(s, 128), 48.0f, 48.0f, 1, speckOffset);
    std::vector<Color> pixels(static_cast<std::size_t>(s) * static_cast<std::size_t>(s));
    for (int y = 0; y < s; ++y) {
        for (int x = 0; x < s; ++x) {
            const float u = static_cast<float>(x) / fs;
            const float v = static_cast<float>(y) / fs;
            const float base = baseNoise.At(u, v);
            // Peaks at 1 where the noise passes through 0.5. Those crossings form long thin
            // curves, which serve as cracks.
            const float ridge = 1.0f - std::fabs(2.0f * crackNoise.At(u, v) - 1.0f);
            const float speck = speckNoise.At(u, v);
            Color c = Color::Lerp(dark, light, Smoothstep(0.25f, 0.75f, base));
            // Darkening begins where the noise is within 0.025 of 0.5 and reaches its full 45
            // percent within 0.005, so cracks are narrow with soft sides.
            c = Scale(c, 1.0f - 0.45f * Smoothstep(0.95f, 0.99f, ridge));
            // Brightens only the noise's high peaks, from 0.68 up, by at most 18 percent.
            c = Scale(c, 1.0f + 0.18f * Smoothstep(0.68f, 0.8f, speck));
            c.a = 1.0f;
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s) + static_cast<std::size_t>(x)] =
                c;
        }
    }
    return ToTexture(pixels, s, s, "RockTexture");
}

// `glow` is the colour of the bottom row and `top` that of the highest. The colour depends on the
// row alone, so a few columns are enough.
std::shared_ptr<engine::Texture2D> MakeSkyGradientTexture(int height, Color top, Color horizon, Color glow) {
    const int h = ClampSide(height, "SkyGradient", "height");
    constexpr int kWidth = 4;
    std::vector<Color> pixels(static_cast<std::size_t>(kWidth) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        // Dividing by h - 1 lets the last row reach exactly 1. It needs a height above 1, for
        // which it relies on ClampSide's minimum.
        const float t = static_cast<float>(y) / static_cast<float>(h - 1);
        // Both branches give the horizon colour at t = 0.15, so they join without a step. The
        // power of 0.8 moves toward the top colour sooner: halfway up its range the mix is already
        // about 0.57.
        Color c = t < 0.15f ? Color::Lerp(glow, horizon, Smoothstep(0.0f, 0.15f, t))
                            : Color::Lerp(horizon, top, std::pow((t - 0.15f) / 0.85f, 0.8f));
        c.a = 1.0f;
        for (int x = 0; x < kWidth; ++x) {
            pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] = c;
        }
    }
    auto texture = ToTexture(pixels, kWidth, h, "SkyGradient");
    // With Repeat, bilinear filtering would mix the glow of the bottom row into the sky's top
    // edge.
    texture->wrapMode = engine::TextureWrapMode::Clamp;
    return texture;
}

namespace {

// A straight-alpha canvas for UI sprites: shapes are painted "over" with anti-aliased coverage.
class Canvas {
  public:
    // Starts fully transparent, so pixels that no shape touches stay see-through.
    Canvas(int w, int h)
        : w_(w),
          h_(h),
          pixels_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), Color{0, 0, 0, 0}) {}

    // `shape(x, y)` returns (coverage 0..1, colour) for the pixel centre at (x, y), y up.
    template <typename Shape>
    void Paint(const Shape& shape) {
        // Asks the shape about every pixel and lays the answer over what is there, so the order of
        // Paint calls is the stacking order, with the last one on top.
        for (int y = 0; y < h_; ++y) {
            for (int x = 0; x < w_; ++x) {
                float coverage = 0.0f;
                Color c;
                shape(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, coverage, c);
                const float a = std::clamp(coverage, 0.0f, 1.0f) * c.a;
                // Skipping empty pixels saves work and also keeps outA above zero for the division
                // below.
                if (a <= 0.0f) {
                    continue;
                }
                Color& d = pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) +
                                   static_cast<std::size_t>(x)];
                // Half coverage over an opaque pixel stays opaque. Over one with alpha 0.5 it
                // gives 0.5 + 0.5 * 0.5 = 0.75.
                const float outA = a + d.a * (1.0f - a);
                // Weights each colour by its share of the alpha, then divides by the total because
                // colours are stored unmultiplied. Without the division, soft edges would come out
                // too dark.
                const auto blend = [&](float s, float t) { return (s * a + t * d.a * (1.0f - a)) / outA; };
                d = {blend(c.r, d.r), blend(c.g, d.g), blend(c.b, d.b), outA};
            }
        }
    }
    std::shared_ptr<engine::Texture2D> Finish(const char* name) const {
        auto t = ToTexture(pixels_, w_, h_, name);
        // Stops filtering from pulling in pixels of the opposite edge.
        t->wrapMode = engine::TextureWrapMode::Clamp;
        return t;
    }

  private:
    int w_, h_;
    std::vector<Color> pixels_;
};

// Coverage of a signed distance (negative inside), one pixel of anti-aliasing.
float Cover(float distance) {
    // Full coverage from half a pixel inside, 0.5 on the edge itself and none from half a pixel
    // outside. Distances must be in pixels, or the edge gets too soft or too hard.
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

float SegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    // Nearest point on the segment, as a fraction of its length. The clamp keeps it between the
    // ends, which gives round caps once a radius is subtracted. The two ends must differ, or this
    // divides zero by zero.
    const float t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

}  // namespace

// Paints from back to front: stick, hub, knob. The hub sits at the bottom edge's midpoint, so that
// is the point the sprite should turn about.
std::shared_ptr<engine::Texture2D> MakeLeverTexture(int height) {
    const int h = ClampSide(height, "LeverTexture", "height");
    const int w = std::max(kMinTextureSide, h / 4);
    const float fw = static_cast<float>(w);
    const float fh = static_cast<float>(h);
    const float cx = fw * 0.5f;
    // Sizes are fractions of the width. At a height of 256 and a width of 64, the knob's radius is
    // about 28 and the stick's half width 6.4.
    const float knob = fw * 0.44f;
    const float stick = fw * 0.1f;
    const float hub = fw * 0.34f;
    Canvas canvas(w, h);
    // Stick: steel, lit from the left.
    canvas.Paint([&](float x, float y, float& coverage, Color& c) {
        // Both ends of the stick lie under the hub and the knob, which are painted later, so its
        // round caps do not show.
        coverage = Cover(SegmentDistance(x, y, cx, hub * 0.5f, cx, fh - knob) - stick);
        const float side = std::clamp((x - cx) / stick, -1.0f, 1.0f);
        // Brightness runs from 1.05 at the left edge to 0.70 at the right, which makes the flat
        // bar look round.
        c = Scale(palette::kDrillSteel, 1.05f - 0.35f * (side + 1.0f) * 0.5f);
    });
    // Hub at the pivot: a dark half disc with a rim.
    canvas.Paint([&](float x, float y, float& coverage, Color& c) {
        // The centre is on y = 0, so the lower half of the disc falls outside the canvas.
        const float d = std::hypot(x - cx, y);
        coverage = Cover(d - hub);
        c = d > hub * 0.75f ? palette::kRigMetal : Scale(palette::kRigMetal, 0.7f);
    });
    // Knob: a glossy ball.
    canvas.Paint([&](float x, float y, float& coverage, Color& c) {
        const float kx = cx;
        // One pixel below the top, to leave room for the knob's soft edge.
        const float ky = fh - knob - 1.0f;
        const float d = std::hypot(x - kx, y - ky);
        coverage = Cover(d - knob);
        // Shading is measured from a point up and left of the centre, not from the centre itself.
        // It falls from 1 there to 0.55 at 1.6 radii, which makes the disc read as a ball.
        const float shade =
            1.0f -
            0.45f * std::clamp(std::hypot(x - (kx - knob * 0.35f), y - (ky + knob * 0.35f)) / (1.6f * knob),
                               0.0f, 1.0f);
        c = Scale(palette::kRigAccent, 0.55f + 0.6f * shade);
        const float spot = std::hypot(x - (kx - knob * 0.35f), y - (ky + knob * 0.4f));
        c = Color::Lerp(c, Color::White(), 0.8f * Cover(spot - knob * 0.18f));
    });
    return canvas.Finish("LeverTexture");
}

std::shared_ptr<engine::Texture2D> MakeDrillIconTexture(int size) {
    const int s = ClampSide(size, "DrillIconTexture", "size");
    const float fs = static_cast<float>(s);
    const float cx = fs * 0.5f;
    const float top = fs * 0.74f;  // the cone's base line
    const float tip = fs * 0.06f;
    const float half = fs * 0.3f;  // half width of the cone's base
    Canvas canvas(s, s);
    // Collar above the cone.
    canvas.Paint([&](float x, float y, float& coverage, Color& c) {
        const float dx = std::fabs(x - cx) - half * 0.8f;
        const float dy = std::fabs(y - (top + fs * 0.1f)) - fs * 0.08f;
        // The larger of the two distances is negative only inside both spans, so the shape is a
        // rectangle.
        coverage = Cover(std::max(dx, dy));
        c = Scale(palette::kRigPaint, y > top + fs * 0.12f ? 1.05f : 0.85f);
    });
    // The cone with spiral stripes.
    canvas.Paint([&](float x, float y, float& coverage, Color& c) {
        const float t = std::clamp((y - tip) / (top - tip), 0.0f, 1.0f);
        const float w = half * t;
        // Negative only between the two slanted sides and between the tip and the base line.
        const float inside = std::max(std::fabs(x - cx) - w, std::max(tip - y, y - top));
        // The sideways distance to a slanted edge is longer than the true one. For this slope the
        // ratio is about 0.91, so 0.9 brings the soft edge back to about one pixel.
        coverage = Cover(inside * 0.9f);
        // Height is divided by the icon's size, so the cone has a little over four stripe cycles
        // at any resolution. The x term tilts them like a thread, and the floor of 1 avoids
        // dividing by zero at the tip.
        const float stripe =
            std::sin((y - tip) * 0.55f * 12.0f / fs * 6.0f + (x - cx) / std::max(1.0f, w) * 1.4f);
        const float side = w > 0.0f ? (x - cx) / w : 0.0f;
        c = Scale(palette::kDrillSteel,
                  (stripe > 0.0f ? 1.0f : 0.7f) * (1.0f - 0.25f * (side + 1.0f) * 0.5f));
    });
    return canvas.Finish("DrillIconTexture");
}

std::shared_ptr<engine::Texture2D> MakeCoinIconTexture(int size) {
    const int s = ClampSide(size, "CoinIconTexture", "size");
    const float fs = static_cast<float>(s);
    const float c = fs * 0.5f;
    const float r = fs * 0.46f;
    Canvas canvas(s, s);
    // The disc, shaded from a light at the top left; the rim a darker band.
    canvas.Paint([&](float x, float y, float& coverage, Color& col) {
        const float d = std::hypot(x - c, y - c);
        coverage = Cover(d - r);
        // Projects the position onto the direction of the light: positive toward the top left,
        // negative toward the bottom right.
        const float light = std::clamp(((x - c) * -0.5f + (y - c) * 0.7f) / r, -1.0f, 1.0f);
        col = d > r * 0.8f ? Scale(palette::kCoinRim, 1.0f + 0.2f * light)
                           : Scale(palette::kCoinGold, 0.95f + 0.12f * light);
    });
    // A five-pointed star struck in the face, a shade darker than the gold.
    canvas.Paint([&](float x, float y, float& coverage, Color& col) {
        const float px = x - c;
        const float py = y - c;
        const float angle = std::atan2(px, py);  // 0 at the top
        const float sector = 2.0f * 3.14159265f / 5.0f;
        // Folds the full circle into one of five equal sectors, with 0 on a point and ±36 degrees
        // on the notches. An angle of 72 degrees folds to 0, the next point.
        const float a = std::fmod(std::fabs(angle) + sector * 0.5f, sector) - sector * 0.5f;
        const float outer = r * 0.5f;
        const float inner = outer * 0.45f;
        // Radius of the star's edge at this angle: straight lines from a point to the next notch.
        const float t = std::fabs(a) / (sector * 0.5f);
        // At t = 0 this gives `outer`, and at t = 1 it reduces to `inner`, so neighbouring sectors
        // meet at the notches.
        const float edge = outer * inner / (inner + (outer - inner) * t);
        coverage = Cover(std::hypot(px, py) - edge);
        col = Scale(palette::kCoinRim, 1.08f);
    });
    // A glint near the top left.
    canvas.Paint([&](float x, float y, float& coverage, Color& col) {
        const float d = std::hypot(x - (c - r * 0.45f), y - (c + r * 0.5f));
        // Staying at 0.85 lets a little of the gold show through the glint.
        coverage = Cover(d - r * 0.12f) * 0.85f;
        col = Color::White();
    });
    return canvas.Finish("CoinIconTexture");
}

std::shared_ptr<engine::Texture2D> MakeKeyIconTexture(int size) {
    const int s = ClampSide(size, "KeyIconTexture", "size");
    const float fs = static_cast<float>(s);
    // Bow centre, shaft end: a diagonal from the top left to the bottom right (y up).
    const float bx = fs * 0.3f;
    const float by = fs * 0.7f;
    const float ex = fs * 0.82f;
    const float ey = fs * 0.18f;
    const float bow = fs * 0.2f;
    const float shaft = fs * 0.065f;
    Canvas canvas(s, s);
    // Shared by the shaft and the bow, so the light runs evenly over both and they read as one
    // piece. The clamp keeps the far ends from getting too dark or too bright.
    const auto shade = [&](float x, float y) {
        return std::clamp(((x - bx) * -0.6f + (y - by) * 0.8f) / fs * 2.0f + 1.0f, 0.7f, 1.15f);
    };
    // The shaft and two teeth of the bit, at right angles to it.
    canvas.Paint([&](float x, float y, float& coverage, Color& col) {
        // Taking the smallest distance merges the shaft and teeth into a single shape, so there
        // are no soft seams where they join.
        float d = SegmentDistance(x, y, bx, by, ex, ey) - shaft;
        const float nx = fs * 0.11f;  // the teeth point down-left of the shaft
        for (const float along : {0.78f, 0.94f}) {
            const float tx = bx + (ex - bx) * along;
            const float ty = by + (ey - by) * along;
            // The step of (-nx, -nx) is at right angles to the shaft, which runs equally far right
            // and down. Both would need changing if the key's angle did.
            d = std::min(d, SegmentDistance(x, y, tx, ty, tx - nx, ty - nx) - shaft * 0.9f);
        }
        coverage = Cover(d);
        col = Scale(palette::kKeyBlue, shade(x, y));
    });
    // The bow: a ring.
    canvas.Paint([&](float x, float y, float& coverage, Color& col) {
        const float d = std::hypot(x - bx, y - by);
        // The distance from a circle at 0.68 of the bow's radius, less 0.32, leaves a band from
        // 0.36 to 1.0 of it.
        coverage = Cover(std::fabs(d - bow * 0.68f) - bow * 0.32f);
        col = Scale(palette::kKeyBlue, shade(x, y));
    });
    return canvas.Finish("KeyIconTexture");
}

}  // namespace drill::art
