// Lettered images: the logo, the greets band and the end picture.
//
// Each is shown stretched: the logo over the whole 640 x 480 screen, a fifth of the greets band
// over a 640 x 127 strip, and the end picture square on a 4:3 screen. Letters are drawn squeezed
// by the inverse of that stretch so that they read with their natural shapes.
#include "tools/assets/images.h"
#include "tools/assets/lettering.h"
#include "tools/assets/paint.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qev_assets {

namespace {

constexpr const char* boldSans = "Nimbus Sans";
constexpr const char* serif = "Bookman Old Style";

mask lettered(const std::string& text, const char* face, int weight, int pixelHeight)
{
    mask out;
    std::string error;
    if (!letterText(text, face, weight, pixelHeight, out, error))
        throw std::runtime_error(error);
    return out;
}

// The extent of the inked part of a mask: x0, y0, x1, y1 (exclusive), in mask pixels.
struct extent {
    int x0, y0, x1, y1;
};

extent inked(const mask& m)
{
    extent e{m.width(), m.height(), 0, 0};
    for (int y = 0; y < m.height(); ++y)
        for (int x = 0; x < m.width(); ++x)
            if (m.at(x, y) > 0.02f) {
                e.x0 = std::min(e.x0, x);
                e.y0 = std::min(e.y0, y);
                e.x1 = std::max(e.x1, x + 1);
                e.y1 = std::max(e.y1, y + 1);
            }
    return e;
}

// Lays text with a coloured glow so that its inked part is centred on (cx, cy), scaled by sx, sy.
void layText(canvas& out, const mask& text, float cx, float cy, float sx, float sy, colour fill,
             colour glowColour, int glowRadius)
{
    extent e = inked(text);
    float px = cx - (e.x0 + e.x1) * 0.5f * sx, py = cy - (e.y0 + e.y1) * 0.5f * sy;
    if (glowRadius > 0)
        out.addMask(text.blurred(glowRadius, 3), px, py, sx, sy, glowColour);
    out.overMask(text, px, py, sx, sy, fill);
}

} // namespace

// "QEV" bright on black with a cool glow between two rules that run the full width, so the
// image repeats seamlessly sideways; subtracted from grey it shows dark letters.
canvas paintLogo()
{
    const int size = 512 * detail;
    const float squeeze = 0.75f; // square shown over 640 x 480
    canvas out(size, size, {0, 0, 0, 1});
    for (float ruleY : {0.2f, 0.8f})
        out.shade([&](float, float y, colour& p) {
            float line = std::exp(-std::pow((y - ruleY) * 512.0f / 3.0f, 2.0f));
            float glow = std::exp(-std::fabs(y - ruleY) * 512.0f / 14.0f) * 0.35f;
            p = p + colour{0.6f, 0.8f, 1.0f, 0} * (line + glow);
        });
    mask text = lettered("QEV", boldSans, 700, 250 * detail);
    layText(out, text, size * 0.5f, size * 0.5f, squeeze, 1.0f, {1, 1, 1, 1},
            {0.25f, 0.55f, 1.0f, 1}, 10 * detail);
    // A vertical sheen across the letters: brightest at the top.
    out.shade([](float, float y, colour& p) {
        float sheen = 0.85f + 0.15f * std::cos((y - 0.3f) * 6.0f);
        p = p * sheen;
        p.a = 1.0f;
    });
    return out;
}

// Two lines of greetings to invented groups on black.
canvas paintGreets()
{
    const int width = 2048 * detail, height = 128 * detail;
    const float squeeze = 0.64f; // a fifth of the band (2048 wide at first) shown 640 wide
    canvas out(width, height, {0, 0, 0, 1});
    const char* lines[2] = {
        "greetings to  *  Pixel Mangrove  *  Sine Otters  *  Cobalt Walrus  *  The Teapot Cartel"
        "  *  Vektorbageriet  *  Dither Moose  *  Fjordsynth  *  Blitter Pastorale  *",
        "Raster Hedgehogs  *  Kvasar Knitting Club  *  Copper Thimble  *  Lumen Goats  *"
        "  Polygon Picnic  *  Quiet Modulo  *  Marzipan Vectors  *  and you!",
    };
    const colour tints[2] = {{1.0f, 0.95f, 0.8f, 1}, {0.85f, 0.95f, 1.0f, 1}};
    for (int i = 0; i < 2; ++i) {
        mask text = lettered(lines[i], boldSans, 700, 44 * detail);
        extent e = inked(text);
        // Stretch or squeeze the line to fill the band's width, keeping a margin at both ends;
        // the lines are written long enough that this stays near the natural squeeze.
        float sx =
            std::clamp((width - 48.0f * detail) / (e.x1 - e.x0), squeeze * 0.8f, squeeze * 1.2f);
        layText(out, text, width * 0.5f, height * (0.27f + 0.48f * i), sx, 1.0f, tints[i],
                {0.6f, 0.4f, 0.2f, 1}, 3 * detail);
    }
    return out;
}

// The last picture: "THE END" glowing over a sunburst.
canvas paintEndPicture()
{
    const int size = 512 * detail;
    const float squeeze = 0.75f; // square picture on a 4:3 screen
    canvas out(size, size);
    out.shade([](float x, float y, colour& p) {
        float u = x - 0.5f, v = y - 0.5f;
        float r = std::hypot(u, v), angle = std::atan2(v, u);
        float rays = 0.5f + 0.5f * std::cos(angle * 16.0f);
        float glow = std::exp(-r * 5.0f);
        p = mix({0.05f, 0.0f, 0.15f, 1}, {0.5f, 0.15f, 0.45f, 1}, glow) +
            colour{0.35f, 0.2f, 0.05f, 0} * (rays * glow * smoothstep(0.02f, 0.12f, r));
        p.a = 1.0f;
    });
    // The zoom shows between a third and two thirds of the picture, and the closing captions
    // stand just below the screen's middle: the title goes above them, the footer below, all
    // within the middle third.
    mask title = lettered("THE END", serif, 700, 40 * detail);
    layText(out, title, size * 0.5f, size * 0.41f, squeeze, 1.0f, {1.0f, 0.92f, 0.6f, 1},
            {0.9f, 0.45f, 0.1f, 1}, 4 * detail);
    const char* footer[2] = {"the demo is over", "thanks for watching"};
    for (int i = 0; i < 2; ++i)
        layText(out, lettered(footer[i], serif, 400, 15 * detail), size * 0.5f,
                size * (0.6f + 0.032f * i), squeeze, 1.0f, {0.85f, 0.9f, 1.0f, 1},
                {0.2f, 0.3f, 0.8f, 1}, 2 * detail);
    return out;
}

} // namespace qev_assets
