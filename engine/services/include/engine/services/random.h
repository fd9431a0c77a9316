#pragma once
// Seedable pseudo-random numbers, identical on every platform for the same seed (xoshiro128**), so a
// seeded run of the game replays exactly.

#include <array>
#include <cstdint>

namespace engine {

// A value type: copy it to fork a sequence. Random::Default() is the process-wide source that game code
// uses when it has no instance of its own; it is seeded from the clock until Seed() is called on it.
// Not thread-safe: the default instance belongs to the main thread.
class Random {
  public:
    using State = std::array<std::uint32_t, 4>;

    explicit Random(std::uint32_t seed = 0) { Seed(seed); }

    static Random& Default();

    void Seed(std::uint32_t seed);
    // The whole generator state, to save and resume a sequence. An all-zero state is replaced by Seed(0).
    State GetState() const { return s_; }
    void SetState(const State& state);

    // The next 32 random bits.
    std::uint32_t NextUInt();
    // Uniform in [0, 1], both ends included.
    float Value();
    // Uniform integer in [min, maxExclusive); min when the range is empty.
    int Range(int min, int maxExclusive);
    // Uniform in [min, max], both ends included (either order of the ends).
    float Range(float min, float max);

  private:
    State s_{};
};

}  // namespace engine
