#include <engine/services/random.h>

#include <chrono>

namespace engine {
namespace {

constexpr std::uint32_t Rotl(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

// Spreads one seed word over the state, so nearby seeds give unrelated sequences.
std::uint32_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
}

}  // namespace

Random& Random::Default() {
    static Random instance(
        static_cast<std::uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return instance;
}

void Random::Seed(std::uint32_t seed) {
    std::uint64_t x = seed;
    for (auto& word : s_) {
        word = SplitMix(x);
    }
}

void Random::SetState(const State& state) {
    if (state[0] == 0 && state[1] == 0 && state[2] == 0 && state[3] == 0) {
        Seed(0);  // the all-zero state would only ever produce zeros
        return;
    }
    s_ = state;
}

std::uint32_t Random::NextUInt() {
    const std::uint32_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 11);
    return result;
}

float Random::Value() {
    // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 puts both 0 and 1 in reach.
    return static_cast<float>(NextUInt() >> 8) * (1.0f / 16777215.0f);
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) {
        return min;
    }
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Lemire's multiply-shift with rejection: unbiased without a division in the common case.
    std::uint64_t m = static_cast<std::uint64_t>(NextUInt()) * span;
    std::uint32_t low = static_cast<std::uint32_t>(m);
    if (low < span) {
        const std::uint32_t threshold = static_cast<std::uint32_t>((0x100000000ull - span) % span);
        while (low < threshold) {
            m = static_cast<std::uint64_t>(NextUInt()) * span;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(m >> 32));
}

float Random::Range(float min, float max) {
    if (max < min) {
        std::swap(min, max);
    }
    const float t = Value();
    // This form lands exactly on min at t = 0 and on max at t = 1.
    const float v = min * (1.0f - t) + max * t;
    return v < min ? min : (v > max ? max : v);
}

}  // namespace engine
