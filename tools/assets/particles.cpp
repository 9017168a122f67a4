// Particles and the small images the demo loads without drawing.
#include "tools/assets/images.h"
#include "tools/assets/paint.h"

#include "texgen/texgen.h"

#include <algorithm>
#include <cmath>

namespace qev_assets {

namespace {

struct glowShape {
    colour tint;            // colour of the halo; the core turns white
    float core = 0.9f;      // tight bright centre
    float halo = 0.45f;     // wide exponential falloff
    float rays = 0.0f;      // horizontal and vertical streaks
    float diagonals = 0.0f; // streaks at 45 degrees
    float ring = 0.0f;      // strength of a ring at radius 0.55
};

// A particle on black whose colour is already weighted by its intensity and whose alpha is that
// intensity, so it reads the same drawn opaque on black, added, or blended by its alpha. It
// fades to exactly zero before the square's edge.
canvas glowSprite(int size, const glowShape& s)
{
    canvas out(size, size);
    out.shade([&](float x, float y, colour& pixel) {
        float u = 2.0f * x - 1.0f, v = 2.0f * y - 1.0f;
        float r = std::hypot(u, v);
        float intensity = s.core * std::exp(-r * r * 18.0f) + s.halo * std::exp(-r * 4.5f);
        auto streak = [](float along, float across) {
            return std::exp(-across * across * 600.0f) * std::exp(-std::fabs(along) * 3.0f);
        };
        intensity += s.rays * (streak(u, v) + streak(v, u));
        float d1 = (u + v) * 0.70710678f, d2 = (u - v) * 0.70710678f;
        intensity += s.diagonals * (streak(d1, d2) + streak(d2, d1));
        intensity += s.ring * std::exp(-(r - 0.55f) * (r - 0.55f) * 300.0f);
        intensity *= smoothstep(1.0f, 0.75f, r);
        float level = std::min(intensity, 1.0f);
        colour c = mix(s.tint, colour{1, 1, 1, 1}, std::exp(-r * r * 25.0f));
        pixel = {c.r * level, c.g * level, c.b * level, level};
    });
    return out;
}

// A round shrub: overlapping leaf discs lit from the upper left on a short trunk.
canvas paintShrub(float hueLow, float hueHigh, std::uint32_t seed)
{
    const int size = 64;
    canvas out(size, size);
    const float pixel = 1.0f / size;
    out.shade([&](float x, float y, colour& pixel_) {
        float trunk = coverage(segmentDistance(x, y, 0.5f, 0.95f, 0.5f, 0.6f, 0.05f), pixel);
        if (trunk > 0.0f)
            pixel_ = {0.35f, 0.22f, 0.1f, trunk};
    });
    scatter rng(seed);
    for (int i = 0; i < 70; ++i) {
        float angle = rng.range(0.0f, 6.2831853f), reach = std::sqrt(rng.next());
        float cx = 0.5f + 0.36f * reach * std::cos(angle);
        float cy = 0.45f + 0.3f * reach * std::sin(angle);
        float radius = rng.range(0.06f, 0.11f);
        colour leaf = hsv(rng.range(hueLow, hueHigh), 0.75f, rng.range(0.45f, 0.85f));
        out.shade([&](float x, float y, colour& p) {
            float c = coverage(ellipseDistance(x, y, cx, cy, radius, radius), pixel);
            if (c <= 0.0f)
                return;
            float light = 0.75f + 0.5f * std::clamp((cx - x + cy - y) / radius, -0.5f, 0.5f);
            colour lit = leaf * light;
            float a = c + p.a * (1.0f - c);
            p = {(lit.r * c + p.r * p.a * (1 - c)) / a, (lit.g * c + p.g * p.a * (1 - c)) / a,
                 (lit.b * c + p.b * p.a * (1 - c)) / a, a};
        });
    }
    return out;
}

// One 256 x 256 channel of the texture generator, as 0..1 values.
mask generatedChannel(const unsigned char* program)
{
    std::vector<std::uint32_t> pixels(256 * 256);
    buildTexture(program, pixels.data(), 1024);
    mask out(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            out.at(x, y) = ((pixels[y * 256 + x] >> 16) & 0xFF) / 255.0f;
    return out;
}

} // namespace

canvas paintSprite()
{
    return glowSprite(64 * detail, {{1.0f, 0.55f, 0.2f, 1}, 0.9f, 0.5f, 0.45f, 0.0f, 0.0f});
}
canvas paintSpriteBlue()
{
    return glowSprite(32, {{0.3f, 0.55f, 1.0f, 1}, 0.9f, 0.5f});
}
canvas paintSpriteGreen()
{
    return glowSprite(32, {{0.3f, 1.0f, 0.4f, 1}, 0.8f, 0.3f, 0.6f});
}
canvas paintSpriteRing()
{
    return glowSprite(32, {{1.0f, 0.3f, 0.8f, 1}, 0.5f, 0.2f, 0.0f, 0.0f, 0.9f});
}
canvas paintSpriteStar()
{
    return glowSprite(32, {{0.9f, 0.9f, 0.6f, 1}, 0.8f, 0.3f, 0.5f, 0.35f});
}

canvas paintBush()
{
    return paintShrub(0.22f, 0.36f, 11u);
}
canvas paintBushAutumn()
{
    return paintShrub(0.0f, 0.12f, 12u);
}

// Clouds from the texture generator's fractal noise, over a sky that darkens upwards.
canvas paintCloud()
{
    // Red: fractal noise stored in slot 0 (seed 7, 4 x 4 base grid, all six octaves); green and
    // blue: slot 0; alpha: opaque.
    static const unsigned char program[] = {0x4C, 0x07, 0x22, 0x00, 0x80, 0x80, 0x01, 0xFF};
    mask puff = generatedChannel(program);
    canvas out(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            float n = puff.sample(x * 2.0f + 0.5f, y * 2.0f + 0.5f);
            float sky = y / 127.0f;
            colour blue = {0.25f + 0.3f * sky, 0.45f + 0.3f * sky, 0.9f, 1.0f};
            float cloud = smoothstep(0.45f, 0.7f, n);
            out.at(x, y) = mix(blue, colour{0.97f, 0.97f, 1.0f, 1.0f} * (0.8f + 0.25f * n), cloud);
        }
    return out;
}

// A glazed pot of yellow flowers; the glaze is the texture generator's marble.
canvas paintPot()
{
    std::vector<std::uint32_t> marble(256 * 256);
    buildTexture(marbleProgram, marble.data(), 1024);
    const int size = 128;
    const float pixel = 1.0f / size;
    canvas out(size, size, {0.93f, 0.9f, 0.8f, 1.0f});
    out.shade([&](float x, float y, colour& p) {
        // Trapezoid pot: narrower at the foot.
        float halfWidth = 0.22f + 0.08f * (0.92f - y) / 0.37f;
        float d = std::max({std::fabs(x - 0.5f) - halfWidth, 0.55f - y, y - 0.92f});
        float c = coverage(d, pixel);
        if (c > 0.0f) {
            std::uint32_t m = marble[(int(y * 255) & 255) * 256 + (int(x * 255) & 255)];
            float glaze = ((m >> 16) & 0xFF) / 255.0f;
            colour pot = {0.25f + 0.3f * glaze, 0.35f + 0.35f * glaze, 0.75f, 1.0f};
            p = mix(p, pot, c);
        }
        for (int k = 0; k < 5; ++k) {
            float fx = 0.32f + 0.09f * k, fy = 0.28f + 0.08f * ((k * 3) % 5) / 2.0f;
            float stem = coverage(segmentDistance(x, y, fx, fy, 0.5f, 0.58f, 0.008f), pixel);
            p = mix(p, {0.2f, 0.55f, 0.2f, 1.0f}, stem);
            float petals = coverage(ellipseDistance(x, y, fx, fy, 0.06f, 0.05f), pixel);
            p = mix(p, {1.0f, 0.85f, 0.1f, 1.0f}, petals);
            float heart = coverage(ellipseDistance(x, y, fx, fy, 0.022f, 0.022f), pixel);
            p = mix(p, {1.0f, 0.55f, 0.05f, 1.0f}, heart);
        }
    });
    return out;
}

} // namespace qev_assets
