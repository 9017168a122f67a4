#include "demo/timeline.h"

#include "demo/captions.h"

#include <algorithm>
#include <cmath>

scene sceneAt(float t)
{
    scene current = scene::tunnel;
    for (const chapter& c : chapters) {
        if (c.what == chapter::tunnel && t >= c.start)
            current = scene::tunnel;
        else if (c.what == chapter::cloud && t > c.start)
            current = scene::cloud;
    }
    return current;
}

// [SECTION] Tunnel

tunnelShape::tunnelShape(float t) : t(t)
{
    const float ct = std::cos(t);
    c = ct * ct;
    // At t = 4 this is 16 mod 10 = 6, so ring 0 lies at depth -6.
    z0 = std::fmod(t * t, 10.0f);
}

vec3 tunnelShape::point(int ring, int index) const
{
    // 104/pi: consecutive points of a ring lie 33.1 radians apart, which scatters them around the
    // circle; the angle must be a double for the scatter to come out the same.
    const double a = index * 33.10422816311423 + ring;
    const float x = float(std::cos(a) + std::sin(0.1f * ring + t));
    const float y = float(std::sin(a) + c);
    return {x, y, float(ring) - z0};
}

// [SECTION] Zoom layers

void zoomLayersAt(float rate, float wobble, float u, float strength, zoomLayer out[2])
{
    const float k = strength > 1.0f ? 1.0f : strength;
    const float f1 = std::fmod(rate * u, 1.0f);
    // Half a unit of u is half a cycle only for odd whole rates: at rate 3 and u = 0 this is 1.5
    // mod 1 = 0.5, while rate 2 would make both layers coincide.
    const float f2 = std::fmod(rate * (u + 0.5f), 1.0f);
    const float ox = wobble * std::sin(2.5f * u);
    const float oy = wobble * std::cos(3.5f * u);
    // 3.14, not pi: the fade never quite reaches zero at the end of a cycle.
    out[0] = {ox, oy, 0.7f * std::pow(2.0f, f1), k * std::sin(3.14f * f1)};
    out[1] = {ox, oy, 0.7f * std::pow(2.0f, f2), k * std::sin(3.14f * f2)};
}

// [SECTION] Captions

namespace {

struct blockTiming {
    bool drawn;
    float u, p, posY;
};

// Here u drives the size wobble and p the fades. Block 4 shares block 3's clock and only starts
// later; at exactly t = 89 neither block 2 nor block 3 is drawn.
blockTiming blockAt(int block, float t)
{
    switch (block) {
    case 1: return {t <= 50.0f, t - 20.0f, 0.3f * (t - 30.0f), 0.1f};
    case 2: return {t > 50.0f && t < 89.0f, t - 67.0f, 0.4f * (t - 72.0f), 0.4f};
    case 3: return {t > 89.0f, t - 85.0f, 0.5f * (t - 90.0f), 0.4f};
    default: return {t > 102.0f, t - 85.0f, 0.5f * (t - 90.0f), 0.4f};
    }
}

} // namespace

int captionDrawsAt(float t, captionDraw out[13])
{
    int count = 0;
    for (const captionLine& line : captionLines) {
        const blockTiming b = blockAt(line.block, t);
        if (!b.drawn)
            continue;
        const float wobble = line.sizeXBySin ? std::sin(b.u) : std::cos(b.u);
        out[count++] = {line.text,
                        b.posY,
                        0.05f + 0.001f * wobble,
                        0.08f + 0.001f * std::cos(b.u),
                        b.p - line.spreadShift,
                        b.p - line.offsetShift};
    }
    return count;
}

bool firstBlockDrawnAt(float t)
{
    return blockAt(1, t).drawn;
}

// [SECTION] Faces

faceLayout faceLayoutAt(float t)
{
    const blockTiming block = blockAt(1, t);
    const float u = block.u;
    faceLayout f;
    f.turnX = 0.1f * std::sin(u);
    f.turnY = 0.1f * std::cos(u);
    f.k = std::clamp(block.p, 0.0f, 1.0f);
    const float w = std::sin(10.0f * u);
    f.b = f.k * (0.1f * w * w - 0.1f);
    const float e = f.b + 0.4f;
    const float q = 0.1f * std::sin(u);
    const float cq = std::cos(q), sq = std::sin(q);
    // Corners (-0.2, b) and (0.2, e) turned by q: x0 comes from the first, x1 and y from the
    // second.
    f.x0 = -0.2f * cq - f.b * sq;
    f.x1 = 0.2f * cq - e * sq;
    f.y = e * cq + 0.2f * sq;
    return f;
}

// [SECTION] Pictures

int pictureAt(float t, float& into)
{
    // The time into a picture is taken down by each later start passed, step by step, as the
    // pictures were timed.
    int picture = -1;
    float previous = 0.0f;
    for (const chapter& c : chapters) {
        if (c.what != chapter::picture || !(t > c.start))
            continue;
        into = picture < 0 ? t - c.start : into - (c.start - previous);
        previous = c.start;
        ++picture;
    }
    return picture;
}
