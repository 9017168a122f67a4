/*
 * Supplies the arithmetic behind the painters: hashed lattice noise, signed distances with their
 * conversion to coverage, and a small random sequence. Fractal noise sums value noise, which
 * blends hashed lattice corners. Only scatter carries state; the other functions depend on their
 * arguments alone.
 */
#include "tools/assets/paint.h"

#include <algorithm>
#include <cmath>

namespace qev_assets {

float smoothstep(float edge0, float edge1, float x)
{
    // The edges may be given in reverse for a falling step: with edges 1 and 0.75, x = 0.75 gives
    // 1 and x = 1 gives 0. They must differ, as their difference divides.
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float hash01(int x, int y, std::uint32_t seed)
{
    std::uint32_t h = seed * 0x9E3779B9u ^ static_cast<std::uint32_t>(x) * 0x85EBCA6Bu ^
                      static_cast<std::uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Keeps the top 24 bits, which a float holds exactly, so the result stays below 1.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

float valueNoise(float x, float y, std::uint32_t seed, int period)
{
    // floor, unlike a bare cast, rounds negatives down: -0.25 lies in cell -1 at fraction 0.75.
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // The % operator keeps the sign, hence the second step: -1 with period 4 becomes 3.
    auto wrap = [&](int v) { return period > 0 ? ((v % period) + period) % period : v; };
    auto corner = [&](int dx, int dy) { return hash01(wrap(x0 + dx), wrap(y0 + dy), seed); };
    float sx = fx * fx * (3.0f - 2.0f * fx), sy = fy * fy * (3.0f - 2.0f * fy);
    float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * sx;
    float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

float fractalNoise(float x, float y, std::uint32_t seed, int octaves, float gain, int period)
{
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += valueNoise(x, y, seed + i * 101u, period) * amplitude;
        total += amplitude;
        amplitude *= gain;
        x *= 2.0f;
        y *= 2.0f;
        // The period doubles along with the coordinates, so every octave repeats over the same
        // distance; 0 stays 0, meaning no tiling.
        period *= 2;
    }
    return sum / total;
}

float coverage(float d, float pixel)
{
    // A pixel centred on the edge (d = 0) gets 0.5, and half a pixel inwards gets 1.
    return std::clamp(0.5f - d / pixel, 0.0f, 1.0f);
}

float ellipseDistance(float x, float y, float cx, float cy, float rx, float ry)
{
    // Distance in the circle the ellipse is stretched from, scaled back by the smaller radius:
    // exact for circles and close enough near the edge of a moderate ellipse for antialiasing.
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    return (std::sqrt(nx * nx + ny * ny) - 1.0f) * std::min(rx, ry);
}

float segmentDistance(float x, float y, float ax, float ay, float bx, float by, float radius)
{
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    // Clamping t to the segment gives rounded ends. The end points must differ, as the squared
    // length divides.
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - dx * t, py - dy * t) - radius;
}

float scatter::next()
{
    // These shifts never turn a nonzero state into zero, where the sequence would stick; the
    // constructor replaces a zero seed.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state >> 8) / 16777216.0f;
}

} // namespace qev_assets
