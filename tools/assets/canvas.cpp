/*
 * Blends paint into float pixel grids and turns the result into image files. stamp maps canvas
 * pixels back into a mask and hands each positive sample to over or add, so both blending modes
 * share one placement rule. Colours may exceed 1 while painting; toByte cuts them to range when
 * toSurface copies the canvas into an SDL surface for savePng or saveJpeg.
 */
#include "tools/assets/canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qev_assets {

colour operator+(colour x, colour y)
{
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
colour operator*(colour x, float k)
{
    return {x.r * k, x.g * k, x.b * k, x.a};
}
colour mix(colour x, colour y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

colour hsv(float hue, float saturation, float value)
{
    float h = (hue - std::floor(hue)) * 6.0f;
    // Each channel lowers value by a trapezoid over six hue sectors, shifted by its offset. At hue
    // 0, red has k = 5 and ramp 0, giving value; green (k = 3) and blue (k = 1) have ramp 1,
    // giving value * (1 - saturation).
    auto channel = [&](float offset) {
        float k = std::fmod(offset + h, 6.0f);
        float ramp = std::clamp(std::min(k, 4.0f - k), 0.0f, 1.0f);
        return value * (1.0f - saturation * ramp);
    };
    return {channel(5.0f), channel(3.0f), channel(1.0f), 1.0f};
}

float mask::sample(float x, float y) const
{
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // Neighbours outside read as zero, so a shape touching the mask's border fades out instead of
    // ending abruptly.
    auto get = [&](int px, int py) {
        return px < 0 || py < 0 || px >= w || py >= h ? 0.0f : at(px, py);
    };
    float top = get(x0, y0) + (get(x0 + 1, y0) - get(x0, y0)) * fx;
    float bottom = get(x0, y0 + 1) + (get(x0 + 1, y0 + 1) - get(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

namespace {

// One box pass along rows (dx = 1) or columns (dy = 1); samples past the edge count as zero.
void boxPass(const mask& in, mask& out, int radius, int dx, int dy)
{
    // The divisor stays the full window even at the border, so the blur darkens there. in and out
    // must be different masks, because later pixels still read the unblurred neighbours.
    const float norm = 1.0f / (2 * radius + 1);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            float sum = 0.0f;
            for (int k = -radius; k <= radius; ++k) {
                int sx = x + k * dx, sy = y + k * dy;
                if (sx >= 0 && sy >= 0 && sx < in.width() && sy < in.height())
                    sum += in.at(sx, sy);
            }
            out.at(x, y) = sum * norm;
        }
}

} // namespace

mask mask::blurred(int radius, int passes) const
{
    // Rows go from out to scratch and columns back, so the result ends in out after each pass;
    // zero passes return a plain copy.
    mask out = *this, scratch(w, h);
    for (int pass = 0; pass < passes; ++pass) {
        boxPass(out, scratch, radius, 1, 0);
        boxPass(scratch, out, radius, 0, 1);
    }
    return out;
}

canvas::canvas(int width, int height, colour fill)
    : w(width), h(height), pixels(std::size_t(width) * height, fill)
{
}

void canvas::over(int x, int y, colour paint, float coverage)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    colour& d = at(x, y);
    float a = std::clamp(paint.a * coverage, 0.0f, 1.0f);
    // Half-opaque paint on a half-opaque pixel gives a = 0.5 and outA = 0.75, so paint weighs 2/3
    // and the old colour 1/3.
    float outA = a + d.a * (1.0f - a);
    // With both transparent, blend would divide by zero.
    if (outA <= 0.0f)
        return;
    auto blend = [&](float s, float dv) { return (s * a + dv * d.a * (1.0f - a)) / outA; };
    d = {blend(paint.r, d.r), blend(paint.g, d.g), blend(paint.b, d.b), outA};
}

void canvas::add(int x, int y, colour paint, float coverage)
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    colour& d = at(x, y);
    d.r += paint.r * coverage;
    d.g += paint.g * coverage;
    d.b += paint.b * coverage;
}

// sx and sy must be positive, as they divide; px and py may be fractional or off the canvas. With
// px = 10 and sx = 2, canvas column 10 samples at -0.25: three quarters of the mask's first
// column, one quarter of the zero outside.
template <class F>
void canvas::stamp(const mask& m, float px, float py, float sx, float sy, F put)
{
    int x0 = std::max(0, static_cast<int>(std::floor(px)));
    int y0 = std::max(0, static_cast<int>(std::floor(py)));
    int x1 = std::min(w, static_cast<int>(std::ceil(px + m.width() * sx)) + 1);
    int y1 = std::min(h, static_cast<int>(std::ceil(py + m.height() * sy)) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Pixel centres map back into the mask's pixel grid (whose centres sit at +0.5).
            float value = m.sample((x + 0.5f - px) / sx - 0.5f, (y + 0.5f - py) / sy - 0.5f);
            if (value > 0.0f)
                put(x, y, value);
        }
}

void canvas::overMask(const mask& coverage, float px, float py, float sx, float sy, colour paint)
{
    stamp(coverage, px, py, sx, sy, [&](int x, int y, float v) { over(x, y, paint, v); });
}

void canvas::addMask(const mask& coverage, float px, float py, float sx, float sy, colour paint)
{
    stamp(coverage, px, py, sx, sy, [&](int x, int y, float v) { add(x, y, paint, v); });
}

namespace {

struct surfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using surfacePtr = std::unique_ptr<SDL_Surface, surfaceDeleter>;

unsigned char toByte(float v)
{
    // Clamping first makes over-bright sums from add saturate instead of wrapping; 0.5 scales to
    // 127.5 and rounds to 128.
    return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

surfacePtr toSurface(const canvas& image, bool withAlpha, std::string& error)
{
    // Both formats fix the byte order in memory, so the writes to p below hold on either
    // endianness.
    Uint32 format = withAlpha ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24;
    surfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, image.width(), image.height(),
                                                      withAlpha ? 32 : 24, format));
    if (!surface) {
        error = SDL_GetError();
        return nullptr;
    }
    const int bytes = withAlpha ? 4 : 3;
    for (int y = 0; y < image.height(); ++y) {
        // Rows are stepped by pitch because SDL may pad them.
        auto* row = static_cast<unsigned char*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < image.width(); ++x) {
            const colour& c = image.at(x, y);
            unsigned char* p = row + x * bytes;
            p[0] = toByte(c.r);
            p[1] = toByte(c.g);
            p[2] = toByte(c.b);
            if (withAlpha)
                p[3] = toByte(c.a);
        }
    }
    return surface;
}

} // namespace

bool savePng(const canvas& image, const std::string& path, bool withAlpha, std::string& error)
{
    surfacePtr surface = toSurface(image, withAlpha, error);
    if (!surface)
        return false;
    if (IMG_SavePNG(surface.get(), path.c_str()) != 0) {
        error = path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

bool saveJpeg(const canvas& image, const std::string& path, int quality, std::string& error)
{
    // Alpha is dropped without blending, so a transparent pixel shows whatever colour it holds.
    surfacePtr surface = toSurface(image, false, error);
    if (!surface)
        return false;
    if (IMG_SaveJPG(surface.get(), path.c_str(), quality) != 0) {
        error = path + ": " + IMG_GetError();
        return false;
    }
    return true;
}

} // namespace qev_assets
