// Full-frame backdrops: the star field and the four pictures of the cloud scene.
//
// The pictures are added onto the scene through two crossfading zoom layers that show at most
// the middle two thirds of the image and, at their closest, the middle third; so every picture
// keeps its subject in the centre and stays mid-bright with dark gaps, so that adding it onto a
// lit scene still shows its colours rather than white.
#include "tools/assets/images.h"
#include "tools/assets/paint.h"

#include <algorithm>
#include <cmath>

namespace qev_assets {

namespace {

constexpr float twoPi = 6.2831853f;

// Adds a Gaussian dot of the given size, in units of `unit` pixels; positions (in pixels) wrap,
// so the field tiles.
void addStar(canvas& sky, float cx, float cy, float sigma, colour light, float spikes, float unit)
{
    const int reach = static_cast<int>(std::ceil((sigma * 4.0f + spikes) * unit));
    const int w = sky.width(), h = sky.height();
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            int px = static_cast<int>(std::floor(cx)) + dx,
                py = static_cast<int>(std::floor(cy)) + dy;
            float ox = (px + 0.5f - cx) / unit, oy = (py + 0.5f - cy) / unit;
            float value = std::exp(-(ox * ox + oy * oy) / (2.0f * sigma * sigma));
            if (spikes > 0.0f) {
                float fall = 1.0f / spikes;
                value += 0.5f * std::exp(-oy * oy * 2.0f) * std::exp(-std::fabs(ox) * fall * 3.0f);
                value += 0.5f * std::exp(-ox * ox * 2.0f) * std::exp(-std::fabs(oy) * fall * 3.0f);
            }
            sky.add(((px % w) + w) % w, ((py % h) + h) % h, light, value);
        }
}

} // namespace

// Stars of three sizes over a faint nebula, on black; their sizes in pixels of a 512-wide field.
canvas paintStars()
{
    const int size = 512 * detail;
    canvas sky(size, size, {0, 0, 0, 1});
    sky.shade([&](float x, float y, colour& p) {
        float n = fractalNoise(x * 4.0f, y * 4.0f, 31u, 5, 0.55f, 4);
        float haze = smoothstep(0.5f, 0.85f, n) * 0.09f;
        p = mix({0.2f, 0.05f, 0.4f, 1}, {0.0f, 0.3f, 0.4f, 1},
                fractalNoise(x * 2, y * 2, 32u, 3, 0.5f, 2)) *
            haze;
        p.a = 1.0f;
    });
    scatter rng(2024u);
    auto tint = [&](float brightness) {
        float hue = rng.next() < 0.6f ? rng.range(0.55f, 0.65f) : rng.range(0.08f, 0.15f);
        return hsv(hue, rng.range(0.05f, 0.35f), brightness);
    };
    for (int i = 0; i < 1400; ++i) {
        float x = rng.range(0, size), y = rng.range(0, size);
        addStar(sky, x, y, rng.range(0.45f, 0.75f), tint(rng.range(0.3f, 0.9f)), 0.0f, detail);
    }
    for (int i = 0; i < 150; ++i) {
        float x = rng.range(0, size), y = rng.range(0, size);
        addStar(sky, x, y, rng.range(1.0f, 1.7f), tint(rng.range(0.7f, 1.0f)), 0.0f, detail);
    }
    for (int i = 0; i < 14; ++i) {
        float x = rng.range(0, size), y = rng.range(0, size);
        addStar(sky, x, y, rng.range(2.0f, 2.8f), tint(1.0f), rng.range(10.0f, 18.0f), detail);
    }
    return sky;
}

// Picture 1: a many-petalled flower of colour rings.
canvas paintMandala()
{
    canvas out(512 * detail, 512 * detail);
    out.shade([](float x, float y, colour& p) {
        float u = x - 0.5f, v = y - 0.5f;
        float r = std::hypot(u, v), angle = std::atan2(v, u);
        float petals = std::cos(8.0f * angle + 3.0f * std::sin(r * 18.0f));
        float rings = std::sin(r * 60.0f - 2.0f * petals);
        float shape = (0.55f + 0.45f * petals) * smoothstep(-0.3f, 0.9f, rings);
        float heart = std::exp(-r * r * 300.0f);
        colour c = hsv(0.9f + r * 2.2f + 0.05f * petals, 0.85f, 0.85f * shape);
        p = c + colour{1.0f, 0.9f, 0.5f, 0} * heart;
        p.a = 1.0f;
    });
    return out;
}

// Picture 2: an interference plasma with dark contour lines.
canvas paintPlasma()
{
    canvas out(512 * detail, 512 * detail);
    out.shade([](float x, float y, colour& p) {
        float u = (x - 0.5f) * 12.0f, v = (y - 0.5f) * 12.0f;
        float field = std::sin(u) + std::sin(v * 0.8f + 1.0f) + std::sin((u + v) * 0.7f) +
                      std::sin(std::sqrt(u * u + v * v + 1.0f) * 1.6f);
        float contour = smoothstep(0.2f, 0.9f, std::fabs(std::cos(field * 3.0f)));
        p = {0.5f + 0.5f * std::sin(field * 1.5f), 0.5f + 0.5f * std::sin(field * 1.5f + 2.1f),
             0.5f + 0.5f * std::sin(field * 1.5f + 4.2f), 1.0f};
        p = p * (0.85f * contour);
    });
    return out;
}

// Picture 3: a ringed planet in a violet nebula.
canvas paintPlanet()
{
    const float pixel = 1.0f / (512 * detail);
    canvas out(512 * detail, 512 * detail);
    const float radius = 0.2f, lx = -0.6f, ly = -0.55f, lz = 0.58f; // light from the upper left
    const float tilt = -0.35f;
    out.shade([&](float x, float y, colour& p) {
        float n = fractalNoise(x * 5.0f, y * 5.0f, 77u, 5);
        p = mix({0.04f, 0.0f, 0.1f, 1}, {0.45f, 0.1f, 0.5f, 1}, smoothstep(0.35f, 0.8f, n));
        if (hash01(int(x * 512), int(y * 512), 5u) > 0.996f)
            p = p + colour{0.8f, 0.8f, 0.9f, 0};

        float u = x - 0.5f, v = y - 0.5f;
        // Ring plane: an ellipse turned by `tilt`, flattened to a fifth.
        float ru = u * std::cos(tilt) - v * std::sin(tilt),
              rv = u * std::sin(tilt) + v * std::cos(tilt);
        float ringR = std::hypot(ru, rv * 4.5f);
        float ringBand = smoothstep(0.26f, 0.27f, ringR) * smoothstep(0.4f, 0.39f, ringR) *
                         (0.6f + 0.4f * std::sin(ringR * 180.0f));
        bool ringInFront = rv > 0.0f;
        colour ringColour = {0.95f, 0.8f, 0.55f, 1};
        if (!ringInFront)
            p = mix(p, ringColour, ringBand * 0.8f);

        float d = std::hypot(u, v) - radius;
        float body = coverage(d, pixel);
        if (body > 0.0f) {
            float nx = u / radius, ny = v / radius;
            float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
            float light = std::max(0.0f, nx * lx + ny * ly + nz * lz);
            float bands = std::sin(ny * 14.0f + 3.0f * fractalNoise(x * 8.0f, y * 30.0f, 9u, 3));
            colour surface =
                mix({0.85f, 0.45f, 0.15f, 1}, {1.0f, 0.85f, 0.55f, 1}, 0.5f + 0.5f * bands);
            colour lit = surface * (0.08f + 0.95f * light);
            float rim = std::pow(1.0f - nz, 3.0f);
            lit = lit + colour{0.2f, 0.5f, 1.0f, 0} * (rim * 0.8f);
            p = mix(p, lit, body);
        }
        float halo = std::exp(-std::max(d, 0.0f) * 40.0f) * (d > 0 ? 0.35f : 0.0f);
        p = p + colour{0.2f, 0.45f, 1.0f, 0} * halo;
        if (ringInFront)
            p = mix(p, ringColour, ringBand * 0.9f);
        p.a = 1.0f;
    });
    return out;
}

// Picture 4: a logarithmic spiral, which looks the same at every zoom.
canvas paintSpiral()
{
    canvas out(512 * detail, 512 * detail);
    out.shade([](float x, float y, colour& p) {
        float u = x - 0.5f, v = y - 0.5f;
        float r = std::max(std::hypot(u, v), 1e-4f), angle = std::atan2(v, u);
        float s = std::log(r) * 2.2f + angle * 3.0f / twoPi;
        float arms = 0.5f + 0.5f * std::cos(twoPi * s);
        float cross = 0.5f + 0.5f * std::cos(twoPi * (std::log(r) * 3.0f - angle * 5.0f / twoPi));
        float value = smoothstep(0.35f, 0.8f, arms) * (0.4f + 0.6f * cross);
        p = hsv(s / 3.0f + 0.6f, 0.8f, 0.9f * value) +
            colour{1.0f, 0.95f, 0.7f, 0} * std::exp(-r * r * 800.0f);
        p.a = 1.0f;
    });
    return out;
}

} // namespace qev_assets
