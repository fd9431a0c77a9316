/*
 * Checks the random generator and the Perlin noise function by properties that can be observed:
 * repeatable sequences, range ends, even spread and smoothness. Drawing moves a generator on, so
 * the order of calls decides which numbers a test sees. Where a test needs one extreme word,
 * StateGiving works out a state that yields it, since waiting for it would take billions of draws.
 */
#include <engine/services/noise.h>
#include <engine/services/random.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<std::uint32_t> Draw(engine::Random& r, int n) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(r.NextUInt());
    }
    return out;
}

TEST(Random, SeedsReplayAndStatesResume) {
    engine::Random a(42);
    engine::Random b(42);
    engine::Random c(43);
    auto first = Draw(a, 64);
    EXPECT_EQ(first, Draw(b, 64));
    EXPECT_NE(first, Draw(c, 64));

    // The state is taken after 64 draws, so the resumed generator has to go on with words 65 to 80
    // and not start over.
    engine::Random::State saved = a.GetState();
    auto next = Draw(a, 16);
    engine::Random resumed;
    resumed.SetState(saved);
    EXPECT_EQ(Draw(resumed, 16), next);

    a.Seed(42);  // reseeding restarts the sequence
    EXPECT_EQ(Draw(a, 64), first);

    engine::Random zero;
    zero.SetState({0, 0, 0, 0});  // the stuck state is refused
    auto zeroDraws = Draw(zero, 4);
    // Four zeros in a row are the failure here; one zero word is a legal draw.
    EXPECT_NE(zeroDraws, std::vector<std::uint32_t>(4, 0u));
}

TEST(Random, IntRangeCoversItsValuesEvenly) {
    engine::Random r(7);
    std::array<int, 6> counts{};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        // The upper end is excluded, so the six values are -2 to 3, and v + 2 turns them into
        // indexes 0 to 5.
        int v = r.Range(-2, 4);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 4);
        ++counts[static_cast<std::size_t>(v + 2)];
    }
    for (int count : counts) {
        // 60000 draws over 6 values give about 10000 each. The tolerance of 1000 is about eleven
        // standard deviations, so an even generator passes easily.
        EXPECT_NEAR(count, draws / 6, draws / 6 / 10);
    }

    struct Case {
        int min, max, expected;
    };
    // Empty and reversed ranges return min, and 9..10 can give only 9 because 10 is excluded.
    for (Case c : {Case{5, 5, 5}, Case{5, 2, 5}, Case{9, 10, 9}}) {
        EXPECT_EQ(r.Range(c.min, c.max), c.expected) << c.min << ".." << c.max;
    }
    // The widest range neither overflows nor sticks to one half.
    bool negative = false;
    bool positive = false;
    for (int i = 0; i < 200; ++i) {
        // The width of this range is 4294967295, too large for an int, so it must be computed in
        // an unsigned or wider type.
        int v = r.Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        negative |= v < 0;
        positive |= v > 0;
        ASSERT_NE(v, std::numeric_limits<int>::max());
    }
    EXPECT_TRUE(negative && positive);
}

// Inverse of an odd number modulo 2^32 (Newton's iteration).
std::uint32_t InverseMod32(std::uint32_t a) {
    // An odd number is its own inverse modulo 8, so x starts with 3 correct low bits. Each round
    // doubles them: 6, 12, 24, 48, so the loop covers all 32. An even number has no inverse.
    std::uint32_t x = a;
    for (int i = 0; i < 5; ++i) {
        x *= 2u - a * x;
    }
    return x;
}

// A state whose next word is `word`: the generator's output is rotl(s[1] * 5, 7) * 9, inverted here.
engine::Random::State StateGiving(std::uint32_t word) {
    // The formula is undone from the outside in: the factor 9 first, then the rotation, here 7
    // bits to the right, and last the factor 5.
    std::uint32_t rotated = word * InverseMod32(9);
    std::uint32_t product = (rotated >> 7) | (rotated << 25);
    // Only the second element shapes the next word. The others are non-zero so that word 0, which
    // makes the second element 0, does not produce the refused all-zero state.
    return {1u, product * InverseMod32(5), 2u, 3u};
}

TEST(Random, FloatRangeIncludesBothEnds) {
    struct Case {
        float min, max;
    };
    for (Case c : {Case{0.0f, 1.0f}, Case{-0.1f, 0.3f}, Case{1.0f, 1.0e6f}, Case{-3.5f, -3.25f}}) {
        engine::Random r;
        r.SetState(StateGiving(0xFFFFFFFFu));
        EXPECT_EQ(r.Range(c.min, c.max), c.max);
        r.SetState(StateGiving(0u));
        EXPECT_EQ(r.Range(c.min, c.max), c.min);
        // Range moved the generator on, so the state is set again before each check that needs a
        // known word.
        r.SetState(StateGiving(0xFFFFFFFFu));
        EXPECT_EQ(r.Range(c.max, c.min), c.max);  // ends given in reverse
        for (int i = 0; i < 2000; ++i) {
            float v = r.Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LE(v, c.max);
        }
    }
    engine::Random r;
    r.SetState(StateGiving(0xFFFFFFFFu));
    EXPECT_EQ(r.Value(), 1.0f);

    engine::Random spread(3);
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        sum += spread.Value();
    }
    EXPECT_NEAR(sum / 20000, 0.5, 0.01);
}

TEST(Random, DefaultInstanceIsSeedable) {
    // Default must hand out the same generator on each call; with a fresh one the seed would be
    // lost before Draw.
    engine::Random::Default().Seed(99);
    auto a = Draw(engine::Random::Default(), 8);
    engine::Random::Default().Seed(99);
    EXPECT_EQ(Draw(engine::Random::Default(), 8), a);
}

TEST(PerlinNoise, SmoothDeterministicAndInsideTheUnitRange) {
    double sum = 0;
    double sumSq = 0;
    int n = 0;
    for (float y = -20.0f; y < 20.0f; y += 0.37f) {
        for (float x = -20.0f; x < 20.0f; x += 0.29f) {
            float v = engine::PerlinNoise(x, y);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            ASSERT_EQ(v, engine::PerlinNoise(x, y));
            // Continuity: a tiny step gives a tiny change.
            ASSERT_NEAR(engine::PerlinNoise(x + 0.001f, y), v, 0.01f) << x << "," << y;
            sum += v;
            sumSq += double(v) * v;
            ++n;
        }
    }
    double mean = sum / n;
    double spread = std::sqrt(sumSq / n - mean * mean);
    EXPECT_NEAR(mean, 0.5, 0.05);
    EXPECT_GT(spread, 0.05);  // real variation, not a constant

    // Gradient noise is zero at whole coordinates, which becomes 0.5 once it is shifted into 0..1.
    for (float lattice : {-3.0f, 0.0f, 7.0f, 300.0f}) {
        EXPECT_FLOAT_EQ(engine::PerlinNoise(lattice, 2.0f), 0.5f);
    }
    EXPECT_FLOAT_EQ(engine::PerlinNoise(0.25f, 1.75f), engine::PerlinNoise(256.25f, 1.75f));
    // The pattern repeats after 256, and -0.75 + 256 = 255.25. This holds across zero only if the
    // cell is found by rounding down, not by cutting towards zero.
    EXPECT_FLOAT_EQ(engine::PerlinNoise(-0.75f, 1.75f), engine::PerlinNoise(255.25f, 1.75f));
    EXPECT_EQ(engine::PerlinNoise(std::nanf(""), 1.0f), 0.5f);
    // 3.0e9 is beyond the largest int, so a direct conversion of the coordinate would be
    // undefined.
    float huge = engine::PerlinNoise(3.0e9f, -3.0e9f);
    EXPECT_TRUE(huge >= 0.0f && huge <= 1.0f);
}

}  // namespace
