#include "resources/icon.h"

#include <algorithm>
#include <cmath>

namespace qev_resources {

namespace {

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

std::uint32_t pack(float a, float r, float g, float b)
{
    auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::lround(clamp01(v) * 255.0f));
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Distance from p to the segment a-b.
float segment(float px, float py, float ax, float ay, float bx, float by)
{
    float dx = bx - ax, dy = by - ay;
    float t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(px - ax - dx * t, py - ay - dy * t);
}

} // namespace

std::vector<std::uint32_t> programIcon(int size)
{
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(size) * size, 0);
    if (size <= 0)
        return argb;
    // The design lives in a unit square; one pixel is `pixel` wide, which sets the antialiasing.
    const float pixel = 1.0f / size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = (x + 0.5f) * pixel, v = (y + 0.5f) * pixel;
            // Tile: a rounded square with corner radius 0.2.
            float qx = std::max(std::fabs(u - 0.5f) - 0.3f, 0.0f);
            float qy = std::max(std::fabs(v - 0.5f) - 0.3f, 0.0f);
            float tileDistance = std::hypot(qx, qy) - 0.2f;
            float tile = clamp01(0.5f - tileDistance / pixel);
            if (tile <= 0.0f)
                continue;
            // The Q: a ring and a tail to the lower right, each a stroke 0.09 wide.
            float ring = std::fabs(std::hypot(u - 0.48f, v - 0.46f) - 0.25f);
            float tail = segment(u, v, 0.54f, 0.54f, 0.76f, 0.78f);
            float strokeDistance = std::min(ring, tail) - 0.055f;
            float letter = clamp01(0.5f - strokeDistance / pixel);
            float glow = std::exp(-std::max(strokeDistance, 0.0f) * 14.0f) * 0.6f;
            // Background: deep blue, lighter towards the top. Letter: white into cyan downwards.
            float r = 0.04f + 0.05f * (1.0f - v), g = 0.05f + 0.1f * (1.0f - v),
                  b = 0.2f + 0.2f * (1.0f - v);
            r += 0.1f * glow;
            g += 0.55f * glow;
            b += 0.9f * glow;
            float lr = 1.0f - 0.6f * v, lg = 1.0f - 0.1f * v, lb = 1.0f;
            r += (lr - r) * letter;
            g += (lg - g) * letter;
            b += (lb - b) * letter;
            argb[static_cast<std::size_t>(y) * size + x] = pack(tile, r, g, b);
        }
    return argb;
}

} // namespace qev_resources
