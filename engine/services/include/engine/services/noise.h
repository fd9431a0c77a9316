#pragma once
// Gradient noise for procedural jitter and idle motion.

namespace engine {

// Improved Perlin noise over the plane, mapped to [0, 1]: 0.5 at every integer lattice point, smooth in
// between, repeating every 256 units, the same values on every run and platform.
float PerlinNoise(float x, float y);

}  // namespace engine
