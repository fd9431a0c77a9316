#include <drill/art/textures.h>

#include <engine/log.h>

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using drill::art::EarthTextureOptions;
using drill::art::TileableNoise;

TEST(TileableNoise, RepeatsOverItsPeriodsAndStillVaries) {
    struct Case {
        float px, py;
        int octaves;
    };
    const Case cases[] = {{3, 3, 1}, {5, 2, 4}, {8, 40, 2}};
    for (const Case& c : cases) {
        float lo = 1, hi = 0;
        for (float x = 0.13f; x < c.px; x += 0.37f) {
            for (float y = 0.07f; y < c.py; y += 0.41f) {
                const float v = TileableNoise(x, y, c.px, c.py, c.octaves);
                EXPECT_NEAR(v, TileableNoise(x + c.px, y, c.px, c.py, c.octaves), 1e-4f);
                EXPECT_NEAR(v, TileableNoise(x, y - c.py, c.px, c.py, c.octaves), 1e-4f);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        EXPECT_GE(lo, 0.0f);
        EXPECT_LE(hi, 1.0f);
        EXPECT_GT(hi - lo, 0.2f) << "flat noise for period " << c.px << "x" << c.py;
    }
    // Approaching the period from below meets the start: no step at the seam.
    EXPECT_NEAR(TileableNoise(2.9999f, 0.5f, 3, 3), TileableNoise(0.0f, 0.5f, 3, 3), 1e-3f);
}

int Diff(engine::Color32 a, engine::Color32 b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Mean colour difference between column a and column b (or rows, when `rows`).
double LineDiff(const engine::Texture2D& t, int a, int b, bool rows) {
    const int n = rows ? t.Width() : t.Height();
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += rows ? Diff(t.GetPixel32(i, a), t.GetPixel32(i, b))
                    : Diff(t.GetPixel32(a, i), t.GetPixel32(b, i));
    }
    return sum / n;
}

// The step across the wrap seam must look like any step between neighbouring lines inside (no larger
// than the largest of them). Across the layers, unrelated columns differ clearly (what a visible seam
// would look like); down the texture the layers repeat their colours, so that check is for columns only.
void ExpectSeamless(const engine::Texture2D& t, bool rows, bool checkMeasure = true) {
    const int n = rows ? t.Height() : t.Width();
    double largest = 0;
    for (int i = 0; i + 1 < n; ++i) {
        largest = std::max(largest, LineDiff(t, i, i + 1, rows));
    }
    const double seam = LineDiff(t, n - 1, 0, rows);
    const double unrelated = LineDiff(t, 0, n / 2, rows);
    EXPECT_LE(seam, 1.1 * largest + 0.5) << t.name << (rows ? " top/bottom" : " left/right");
    if (checkMeasure) {
        EXPECT_GT(unrelated, 2.0 * seam) << t.name << ": the measure cannot tell a seam";
    }
}

TEST(EarthTexture, TilesSeamlesslyBothWays) {
    for (std::uint32_t seed : {1u, 5u, 9u}) {
        EarthTextureOptions o;
        o.width = 128;
        o.height = 96;
        o.seed = seed;
        auto t = drill::art::MakeEarthTexture(o);
        ASSERT_EQ(t->Width(), 128);
        ASSERT_EQ(t->Height(), 96);
        EXPECT_EQ(t->wrapMode, engine::TextureWrapMode::Repeat);
        ExpectSeamless(*t, false);
        ExpectSeamless(*t, true, false);
    }
}

TEST(EarthTexture, IsDeterministicForASeedAndVariesBetweenSeeds) {
    EarthTextureOptions o;
    o.width = 64;
    o.height = 64;
    o.seed = 11;
    const auto a = drill::art::MakeEarthTexture(o);
    const auto b = drill::art::MakeEarthTexture(o);
    o.seed = 12;
    const auto c = drill::art::MakeEarthTexture(o);
    EXPECT_EQ(a->Pixels32(), b->Pixels32());
    EXPECT_NE(a->Pixels32(), c->Pixels32());
}

TEST(EarthTexture, LooksLikeSoilInHorizontalLayers) {
    EarthTextureOptions o;
    o.seed = 2;
    auto t = drill::art::MakeEarthTexture(o);
    double r = 0, g = 0, b = 0;
    for (const auto& p : t->Pixels32()) {
        r += p.r;
        g += p.g;
        b += p.b;
        ASSERT_EQ(p.a, 255);
    }
    EXPECT_GT(r, g);
    EXPECT_GT(g, b);
    // Strata: colours change faster going down than going across.
    double across = 0, down = 0;
    for (int i = 0; i + 8 < 256; i += 8) {
        across += LineDiff(*t, i, i + 8, false);
        down += LineDiff(*t, i, i + 8, true);
    }
    EXPECT_GT(down, 1.3 * across);
}

TEST(EarthTexture, BadSizesAreClampedWithAnError) {
    engine::LogCapture capture;
    EarthTextureOptions o;
    o.width = -3;
    o.height = 1 << 20;
    o.strata = 0;
    o.pebbles = -10;
    auto t = drill::art::MakeEarthTexture(o);
    EXPECT_EQ(t->Width(), drill::art::kMinTextureSide);
    EXPECT_EQ(t->Height(), engine::kMaxTextureSize);
    EXPECT_TRUE(capture.Contains("EarthTexture: width -3", engine::LogLevel::Error));
    EXPECT_TRUE(capture.Contains("EarthTexture: height 1048576", engine::LogLevel::Error));
}

TEST(RockTexture, TilesSeamlesslyAndRepeatsForASeed) {
    auto a = drill::art::MakeRockTexture(3, 64);
    ExpectSeamless(*a, false);
    ExpectSeamless(*a, true);
    EXPECT_EQ(a->Pixels32(), drill::art::MakeRockTexture(3, 64)->Pixels32());
    EXPECT_NE(a->Pixels32(), drill::art::MakeRockTexture(4, 64)->Pixels32());
}

TEST(SkyGradient, RunsFromTheGlowAtTheBottomToTheZenithAtTheTop) {
    const engine::Color top{0.2f, 0.4f, 0.9f};
    const engine::Color horizon{0.7f, 0.85f, 1.0f};
    const engine::Color glow{1.0f, 0.8f, 0.6f};
    auto t = drill::art::MakeSkyGradientTexture(64, top, horizon, glow);
    EXPECT_EQ(t->wrapMode, engine::TextureWrapMode::Clamp);
    EXPECT_EQ(t->GetPixel32(0, 0), engine::Color32::FromColor(glow));
    EXPECT_EQ(t->GetPixel32(0, 63), engine::Color32::FromColor(top));
    // Redness only falls going up: glow, then haze, then blue.
    for (int y = 1; y < 64; ++y) {
        EXPECT_LE(t->GetPixel32(0, y).r, t->GetPixel32(0, y - 1).r) << y;
        EXPECT_EQ(t->GetPixel32(0, y), t->GetPixel32(t->Width() - 1, y));
    }
}

}  // namespace

namespace {

// Straight alpha: transparent around the shape, opaque inside, and edge pixels keep the shape's colour
// (a sprite composed onto black would show dark fringes when drawn).
void ExpectCleanSprite(const engine::Texture2D& t, std::initializer_list<std::pair<int, int>> solid,
                       std::initializer_list<std::pair<int, int>> clear) {
    for (auto [x, y] : solid) {
        EXPECT_EQ(t.GetPixel32(x, y).a, 255) << t.name << " at " << x << "," << y;
    }
    for (auto [x, y] : clear) {
        EXPECT_EQ(t.GetPixel32(x, y).a, 0) << t.name << " at " << x << "," << y;
    }
    int edges = 0;
    for (const auto& p : t.Pixels32()) {
        if (p.a > 0 && p.a < 255) {
            ++edges;
            EXPECT_GT(std::max({p.r, p.g, p.b}), 70) << t.name << ": dark fringe";
        }
    }
    EXPECT_GT(edges, 0) << t.name << " has hard, aliased edges";
}

TEST(UiSprites, LeverAndDrillIconAreCleanCutOuts) {
    auto lever = drill::art::MakeLeverTexture(128);
    ASSERT_EQ(lever->Width(), 32);
    ASSERT_EQ(lever->Height(), 128);
    EXPECT_EQ(lever->wrapMode, engine::TextureWrapMode::Clamp);
    // Pivot hub at the bottom centre, the stick in the middle, the knob on top; corners empty.
    ExpectCleanSprite(*lever, {{16, 1}, {16, 64}, {16, 114}}, {{0, 127}, {31, 127}, {0, 64}, {31, 64}});
    // The knob wears the accent colour, the stick steel.
    EXPECT_GT(lever->GetPixel32(16, 114).r, lever->GetPixel32(16, 114).b + 60);
    EXPECT_NEAR(lever->GetPixel32(16, 64).r, lever->GetPixel32(16, 64).b, 40);

    auto icon = drill::art::MakeDrillIconTexture(64);
    ExpectCleanSprite(*icon, {{32, 20}, {32, 52}}, {{0, 0}, {63, 0}, {0, 63}, {63, 63}, {4, 20}});
}

}  // namespace
