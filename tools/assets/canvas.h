// Float pixel surfaces for painting the demo's images, and saving them as PNG or JPEG.
//
// Colours are straight (not premultiplied) red, green, blue, alpha in 0..1; values outside are
// clamped only when saved. Row 0 is the top. A `mask` is one float plane (coverage, glow).
#pragma once

#include <string>
#include <vector>

namespace qev_assets {

struct colour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

colour operator+(colour x, colour y);                 // alpha too
colour operator*(colour x, float k);                  // red, green and blue only
colour mix(colour x, colour y, float t);              // all four
colour hsv(float hue, float saturation, float value); // hue in turns, wraps

class mask {
public:
    explicit mask(int width = 0, int height = 0)
        : w(width), h(height), values(std::size_t(width) * height, 0.0f)
    {
    }
    int width() const { return w; }
    int height() const { return h; }
    float& at(int x, int y) { return values[std::size_t(y) * w + x]; }
    float at(int x, int y) const { return values[std::size_t(y) * w + x]; }
    // Bilinear, zero outside.
    float sample(float x, float y) const;
    // Box blur of the given radius, repeated: three passes approach a Gaussian.
    mask blurred(int radius, int passes) const;

private:
    int w, h;
    std::vector<float> values;
};

class canvas {
public:
    canvas(int width, int height, colour fill = {0, 0, 0, 0});
    int width() const { return w; }
    int height() const { return h; }
    colour& at(int x, int y) { return pixels[std::size_t(y) * w + x]; }
    const colour& at(int x, int y) const { return pixels[std::size_t(y) * w + x]; }

    // Calls paint(x, y, pixel) for every pixel, with x and y at the pixel centre in 0..1.
    template <class F>
    void shade(F paint)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                paint((x + 0.5f) / w, (y + 0.5f) / h, at(x, y));
    }
    // Source-over with straight alpha: the usual way to lay paint onto paint.
    void over(int x, int y, colour paint, float coverage = 1.0f);
    // Adds paint's colour times coverage (light on light), leaving alpha.
    void add(int x, int y, colour paint, float coverage = 1.0f);
    // Lays `coverage` (scaled by sx, sy, its top-left at px, py) onto the canvas in one colour.
    void overMask(const mask& coverage, float px, float py, float sx, float sy, colour paint);
    void addMask(const mask& coverage, float px, float py, float sx, float sy, colour paint);

private:
    template <class F>
    void stamp(const mask& m, float px, float py, float sx, float sy, F put);
    int w, h;
    std::vector<colour> pixels;
};

// Write the canvas to a file; false with `error` set on failure. PNG keeps alpha when asked.
bool savePng(const canvas& image, const std::string& path, bool withAlpha, std::string& error);
bool saveJpeg(const canvas& image, const std::string& path, int quality, std::string& error);

} // namespace qev_assets
