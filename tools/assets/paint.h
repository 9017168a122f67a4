// Small painting helpers shared by the image painters: smooth steps, hashed value noise, and
// antialiased coverage from signed distances.
#pragma once

#include <cstdint>

namespace qev_assets {

float smoothstep(float edge0, float edge1, float x);

// Deterministic hash of a lattice point to 0..1.
float hash01(int x, int y, std::uint32_t seed);

// Smooth value noise in 0..1 at (x, y) in lattice units; with period > 0 it tiles every `period`
// units along x and y.
float valueNoise(float x, float y, std::uint32_t seed, int period = 0);
// Sum of octaves of value noise, each twice the frequency and `gain` times the amplitude, scaled
// back into 0..1.
float fractalNoise(float x, float y, std::uint32_t seed, int octaves, float gain = 0.5f,
                   int period = 0);

// Coverage of a shape whose signed distance (negative inside) is d, for pixels of size `pixel`
// in the same units: 1 inside, 0 outside, a one-pixel ramp across the edge.
float coverage(float d, float pixel);

// Signed distances of simple shapes, centred at (cx, cy).
float ellipseDistance(float x, float y, float cx, float cy, float rx, float ry);
float segmentDistance(float x, float y, float ax, float ay, float bx, float by, float radius);

// Uniform deterministic numbers for scattering things (xorshift32, fixed seed).
class scatter {
public:
    explicit scatter(std::uint32_t seed) : state(seed ? seed : 1u) {}
    float next(); // 0..1
    float range(float low, float high) { return low + (high - low) * next(); }

private:
    std::uint32_t state;
};

} // namespace qev_assets
