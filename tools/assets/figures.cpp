// The two cut-out figures of the cloud scene: a stylised head and a little cook that stands
// below it to the right. Both are shown as world quads about 270 x 304 screen pixels; the cook's
// quad squashes from the top while its bottom edge stays, so the cook stands on the bottom row.
//
// Shapes are signed distances in display units: x across the image, and Y = y * stretch down it,
// which undoes the quad's taller shape so circles come out round. Each shape is laid with a dark
// outline, in order; alpha is the union of everything laid, so the figures cut out cleanly.
#include "tools/assets/images.h"
#include "tools/assets/paint.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace qev_assets {

namespace {

constexpr int figureSize = 256 * detail;
constexpr float stretch = 304.0f / 270.0f;
constexpr float pixel = 1.0f / figureSize;
constexpr colour ink = {0.1f, 0.05f, 0.15f, 1};

struct shape {
    std::function<float(float x, float y)> distance;
    colour fill;
    float outline; // width of the dark rim, 0 for none
};

canvas layShapes(const std::vector<shape>& shapes)
{
    canvas out(figureSize, figureSize);
    for (int py = 0; py < figureSize; ++py)
        for (int px = 0; px < figureSize; ++px) {
            float x = (px + 0.5f) * pixel, y = (py + 0.5f) * pixel * stretch;
            for (const shape& s : shapes) {
                float d = s.distance(x, y);
                if (s.outline > 0.0f)
                    out.over(px, py, ink, coverage(d - s.outline, pixel));
                out.over(px, py, s.fill, coverage(d, pixel));
            }
        }
    return out;
}

std::function<float(float, float)> ellipse(float cx, float cy, float rx, float ry)
{
    return [=](float x, float y) { return ellipseDistance(x, y, cx, cy, rx, ry); };
}

std::function<float(float, float)> stroke(float ax, float ay, float bx, float by, float radius)
{
    return [=](float x, float y) { return segmentDistance(x, y, ax, ay, bx, by, radius); };
}

// The lower part of a circle's rim between two angles below its centre: a smile.
std::function<float(float, float)> smile(float cx, float cy, float radius, float spread,
                                         float thickness)
{
    return [=](float x, float y) {
        float angle = std::atan2(y - cy, x - cx); // pi/2 points down
        float off = std::fabs(angle - 1.5707963f);
        if (off <= spread)
            return std::fabs(std::hypot(x - cx, y - cy) - radius) - thickness;
        float ex = cx + radius * std::cos(1.5707963f + (x < cx ? spread : -spread));
        float ey = cy + radius * std::sin(1.5707963f + spread);
        return std::hypot(x - ex, y - ey) - thickness;
    };
}

std::function<float(float, float)> unite(std::vector<std::function<float(float, float)>> parts)
{
    return [parts = std::move(parts)](float x, float y) {
        float d = 1e9f;
        for (const auto& part : parts)
            d = std::min(d, part(x, y));
        return d;
    };
}

} // namespace

canvas paintHead()
{
    const colour skin = {1.0f, 0.74f, 0.52f, 1}, hair = {0.5f, 0.2f, 0.75f, 1};
    const colour white = {1, 1, 1, 1}, blush = {1.0f, 0.45f, 0.45f, 0.5f};
    const float cx = 0.42f, cy = 0.46f;
    auto face = ellipse(cx, cy, 0.24f, 0.29f);
    std::vector<shape> shapes = {
        {ellipse(cx - 0.24f, cy + 0.02f, 0.05f, 0.075f), skin, 0.012f},
        {ellipse(cx + 0.24f, cy + 0.02f, 0.05f, 0.075f), skin, 0.012f},
        {face, skin, 0.012f},
        // Hair: a quiff of three lobes, cut off along a wavy fringe inside the face.
        {[=](float x, float y) {
             float lobes = unite({ellipse(cx, cy - 0.25f, 0.25f, 0.12f),
                                  ellipse(cx - 0.12f, cy - 0.29f, 0.12f, 0.1f),
                                  ellipse(cx + 0.1f, cy - 0.33f, 0.15f, 0.1f)})(x, y);
             float fringe = y - (cy - 0.14f + 0.025f * std::sin(x * 45.0f));
             return std::min(lobes, std::max(face(x, y), fringe));
         },
         hair, 0.012f},
        {ellipse(cx + 0.06f, cy - 0.33f, 0.05f, 0.025f), {0.75f, 0.5f, 1.0f, 1}, 0.0f},
        {ellipse(cx - 0.17f, cy + 0.1f, 0.05f, 0.03f), blush, 0.0f},
        {ellipse(cx + 0.17f, cy + 0.1f, 0.05f, 0.03f), blush, 0.0f},
        {ellipse(cx - 0.09f, cy - 0.01f, 0.06f, 0.075f), white, 0.01f},
        {ellipse(cx + 0.09f, cy - 0.01f, 0.06f, 0.075f), white, 0.01f},
        {ellipse(cx - 0.075f, cy + 0.005f, 0.028f, 0.035f), ink, 0.0f},
        {ellipse(cx + 0.105f, cy + 0.005f, 0.028f, 0.035f), ink, 0.0f},
        {ellipse(cx - 0.067f, cy - 0.008f, 0.009f, 0.009f), white, 0.0f},
        {ellipse(cx + 0.113f, cy - 0.008f, 0.009f, 0.009f), white, 0.0f},
        {stroke(cx - 0.15f, cy - 0.1f, cx - 0.04f, cy - 0.13f, 0.012f), ink, 0.0f},
        {stroke(cx + 0.04f, cy - 0.13f, cx + 0.15f, cy - 0.11f, 0.012f), ink, 0.0f},
        {ellipse(cx, cy + 0.08f, 0.03f, 0.04f), {0.95f, 0.6f, 0.45f, 1}, 0.008f},
        {smile(cx, cy + 0.06f, 0.12f, 0.75f, 0.012f), {0.6f, 0.1f, 0.15f, 1}, 0.0f},
    };
    return layShapes(shapes);
}

canvas paintCook()
{
    const colour skin = {1.0f, 0.78f, 0.6f, 1}, coat = {0.97f, 0.97f, 1.0f, 1};
    const float cx = 0.78f, ground = stretch - 0.03f;
    std::vector<shape> shapes = {
        {ellipse(cx - 0.06f, ground, 0.045f, 0.025f), ink, 0.0f},
        {ellipse(cx + 0.06f, ground, 0.045f, 0.025f), ink, 0.0f},
        {stroke(cx - 0.1f, ground - 0.13f, cx - 0.17f, ground - 0.24f, 0.025f), coat, 0.01f},
        {stroke(cx + 0.1f, ground - 0.13f, cx + 0.17f, ground - 0.24f, 0.025f), coat, 0.01f},
        {ellipse(cx - 0.17f, ground - 0.25f, 0.028f, 0.028f), skin, 0.01f},
        {ellipse(cx + 0.17f, ground - 0.25f, 0.028f, 0.028f), skin, 0.01f},
        {ellipse(cx, ground - 0.1f, 0.12f, 0.11f), coat, 0.012f},
        {ellipse(cx, ground - 0.14f, 0.012f, 0.012f), {0.9f, 0.2f, 0.2f, 1}, 0.0f},
        {ellipse(cx, ground - 0.08f, 0.012f, 0.012f), {0.9f, 0.2f, 0.2f, 1}, 0.0f},
        {ellipse(cx, ground - 0.27f, 0.08f, 0.075f), skin, 0.012f},
        {ellipse(cx - 0.028f, ground - 0.285f, 0.012f, 0.016f), ink, 0.0f},
        {ellipse(cx + 0.028f, ground - 0.285f, 0.012f, 0.016f), ink, 0.0f},
        {unite({ellipse(cx - 0.025f, ground - 0.245f, 0.028f, 0.012f),
                ellipse(cx + 0.025f, ground - 0.245f, 0.028f, 0.012f)}),
         {0.35f, 0.2f, 0.1f, 1},
         0.0f},
        {smile(cx, ground - 0.25f, 0.035f, 0.7f, 0.007f), {0.6f, 0.1f, 0.15f, 1}, 0.0f},
        // Chef's hat: a band and a puff of three lobes above it.
        {unite({ellipse(cx - 0.05f, ground - 0.42f, 0.05f, 0.05f),
                ellipse(cx, ground - 0.45f, 0.06f, 0.06f),
                ellipse(cx + 0.05f, ground - 0.42f, 0.05f, 0.05f),
                [=](float x, float y) {
                    return std::max(std::fabs(x - cx) - 0.065f,
                                    std::fabs(y - (ground - 0.37f)) - 0.03f);
                }}),
         coat, 0.012f},
    };
    return layShapes(shapes);
}

} // namespace qev_assets
