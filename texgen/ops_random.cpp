// [SECTION] random generators: plasma, value noise, cells, blocks, dots, glow.
// Each seeds qev::srand from its seed parameter; "draw" below is one qev::rand call, and the
// order of draws is part of the result.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "texgen/operators.h"
#include "texgen/random.h"

namespace qev::texgen {

namespace {

// [SECTION] plasma
// Midpoint displacement of the square (x, y, s) and, depth-first, its quadrants: top-left,
// top-right, bottom-left recursively, then bottom-right by looping. One draw per square.
void plasmaSquare(channel& dst, int x, int y, int s, int level, int roughness)
{
    while (s >= 2) {
        const int h = s / 2;
        const int a = dst.at(x, y), b = dst.at(x + s, y);
        const int c = dst.at(x, y + s), d = dst.at(x + s, y + s);
        const int top = (a + b) >> 1, left = (a + c) >> 1;
        const int right = (b + d) >> 1, bottom = (c + d) >> 1;
        // Shift by the product modulo 32; the displacement may be negative (arithmetic shift).
        const int displacement = ((qev::rand() & 511) - 256) >> ((roughness * level) & 31);
        const int centre = (top + left + right + bottom) / 4 + displacement;
        dst.at(x + h, y) = static_cast<std::uint8_t>(top);
        dst.at(x, y + h) = static_cast<std::uint8_t>(left);
        dst.at(x + s, y + h) = static_cast<std::uint8_t>(right);
        dst.at(x + h, y + s) = static_cast<std::uint8_t>(bottom);
        dst.at(x + h, y + h) = clampByte(centre);
        plasmaSquare(dst, x, y, h, level + 1, roughness);
        plasmaSquare(dst, x + h, y, h, level + 1, roughness);
        plasmaSquare(dst, x, y + h, h, level + 1, roughness);
        x += h;
        y += h;
        s = h;
        ++level;
    }
}

// [SECTION] value noise
// 1 / 16383.5, as stored: grid values are (r - 16383.5) * noiseScale * amplitude, in -1..1.
constexpr float noiseScale = floatBits(0x38800100u);

struct noiseGrid {
    int w, h;
    std::vector<float> values; // row-major, w * h
};

void fillNoiseGrid(noiseGrid& grid, float amplitude)
{
    for (float& value : grid.values)
        value = ((static_cast<float>(qev::rand()) - 16383.5f) * noiseScale) * amplitude;
}

// Cubic through y0..y3, at t in 0..1 between y1 and y2; summed in exactly this order.
float cubicInterpolate(float t, float y0, float y1, float y2, float y3)
{
    const float p = (y3 - y2) - (y0 - y1);
    const float q = (y0 - y1) - p;
    const float r = y2 - y0;
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (((q * t2) + (p * t3)) + r * t) + y1;
}

// Adds the grid, bicubically interpolated and wrapping in both directions, to acc.
void addNoiseOctave(float* acc, const noiseGrid& grid)
{
    const int cw = channelSize / grid.w, ch = channelSize / grid.h;
    // Every row of a grid cell interpolates the same four grid rows along x at the same tx, so
    // the horizontal pass is computed once per cell row: q[x][k].
    std::vector<float> q(channelSize * 4);
    int cachedRow = -1;
    for (int y = 0; y < channelSize; ++y) {
        const int gy = y / ch;
        const float ty = static_cast<float>(y % ch) / static_cast<float>(ch);
        if (gy != cachedRow) {
            cachedRow = gy;
            const float* rows[4];
            for (int k = 0; k < 4; ++k)
                rows[k] = &grid.values[((gy - 1 + k) & (grid.h - 1)) * grid.w];
            for (int x = 0; x < channelSize; ++x) {
                const int gx = x / cw;
                const float tx = static_cast<float>(x % cw) / static_cast<float>(cw);
                const int c0 = (gx - 1) & (grid.w - 1), c1 = gx & (grid.w - 1);
                const int c2 = (gx + 1) & (grid.w - 1), c3 = (gx + 2) & (grid.w - 1);
                for (int k = 0; k < 4; ++k)
                    q[x * 4 + k] =
                        cubicInterpolate(tx, rows[k][c0], rows[k][c1], rows[k][c2], rows[k][c3]);
            }
        }
        float* out = acc + y * channelSize;
        for (int x = 0; x < channelSize; ++x) {
            const float* qx = &q[x * 4];
            out[x] = out[x] + cubicInterpolate(ty, qx[0], qx[1], qx[2], qx[3]);
        }
    }
}

// byte = trunc(clamp((a + 1) * 127, 0, 255)).
void noiseToChannel(const float* acc, channel& dst)
{
    for (int i = 0; i < channelBytes; ++i) {
        float f = (acc[i] + 1.0f) * 127.0f;
        if (f > 255.0f)
            f = 255.0f;
        if (f < 0.0f)
            f = 0.0f;
        dst.v[i] = static_cast<std::uint8_t>(truncToInt(f));
    }
}

std::unique_ptr<float[]> zeroAccumulator()
{
    return std::make_unique<float[]>(channelBytes);
}

} // namespace

// value(0, 0) = 127, then midpoint displacement from the single corner: 21845 draws.
void opPlasma(channel& dst, const int* p, channel* const*)
{
    dst.at(0, 0) = 127;
    qev::srand(static_cast<std::uint32_t>(p[0]));
    plasmaSquare(dst, 0, 0, channelSize, 0, p[1]);
}

// One octave; a nibble g gives 2^g grid cells for g = 0..8 and a single cell for 9..15.
void opNoise(channel& dst, const int* p, channel* const*)
{
    const int gx = p[1] >> 4, gy = p[1] & 15;
    noiseGrid grid{gx <= 8 ? 1 << gx : 1, gy <= 8 ? 1 << gy : 1, {}};
    grid.values.resize(grid.w * grid.h);
    qev::srand(static_cast<std::uint32_t>(p[0]));
    fillNoiseGrid(grid, 1.0f);
    auto acc = zeroAccumulator();
    addNoiseOctave(acc.get(), grid);
    noiseToChannel(acc.get(), dst);
}

// 6 - reduction octaves of amplitude 0.5, 0.25, ...; the grid doubles per octave up to 256, and
// a nibble of 8 or more gives 256 cells. One continuous sequence of draws.
void opFractalNoise(channel& dst, const int* p, channel* const*)
{
    noiseGrid grid{1 << std::min(p[1] >> 4, 8), 1 << std::min(p[1] & 15, 8), {}};
    const int octaves = 6 - p[2];
    float amplitude = 0.5f;
    qev::srand(static_cast<std::uint32_t>(p[0]));
    auto acc = zeroAccumulator();
    for (int octave = 0; octave < octaves; ++octave) {
        grid.values.resize(grid.w * grid.h);
        fillNoiseGrid(grid, amplitude);
        addNoiseOctave(acc.get(), grid);
        amplitude = amplitude * 0.5f;
        grid.w = std::min(grid.w * 2, channelSize);
        grid.h = std::min(grid.h * 2, channelSize);
    }
    noiseToChannel(acc.get(), dst);
}

// [SECTION] cells
// f1, f2: the nearest and second nearest point on the wrapping plane. v by mode: 0: f1;
// 1: 255 - f1; 2: f2 - f1; 3: f2 * f1 / 128; others 0. Bytes trunc((v - min) / (max - min) * 255),
// min starting at 256 and max at 0; an empty range gives NaN, hence 0.
void opCells(channel& dst, const int* p, channel* const*)
{
    const int mode = p[1], count = p[2];
    qev::srand(static_cast<std::uint32_t>(p[0]));
    int px[256], py[256];
    for (int i = 0; i < count; ++i) {
        px[i] = qev::rand() & 255;
        py[i] = qev::rand() & 255;
    }
    std::vector<float> values(channelBytes);
    float lo = 256.0f, hi = 0.0f;
    for (int y = 0; y < channelSize; ++y) {
        for (int x = 0; x < channelSize; ++x) {
            float f1 = 256.0f, f2 = 256.0f;
            for (int i = 0; i < count; ++i) {
                int dx = std::abs(x - px[i]), dy = std::abs(y - py[i]);
                if (dx > 128)
                    dx = 256 - dx;
                if (dy > 128)
                    dy = 256 - dy;
                // Far points cannot beat f2: skip their square root.
                if (static_cast<float>(dx) <= f2 && static_cast<float>(dy) <= f2) {
                    const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    if (d < f1) {
                        f2 = f1;
                        f1 = d;
                    } else if (d < f2) {
                        f2 = d;
                    }
                }
            }
            float v;
            switch (mode) {
            case 0: v = f1; break;
            case 1: v = 255.0f - f1; break;
            case 2: v = f2 - f1; break;
            case 3: v = (f2 * f1) * 0.0078125f; break;
            default: v = 0.0f; break;
            }
            if (v < lo)
                lo = v;
            if (v > hi)
                hi = v;
            values[y * channelSize + x] = v;
        }
    }
    for (int i = 0; i < channelBytes; ++i)
        dst.v[i] = lowByte(truncToInt(((values[i] - lo) / (hi - lo)) * 255.0f));
}

// [SECTION] blocks
// One draw per block, rows of blocks outer: value low + r % (high - low), low 8 bits.
void opBlocks(channel& dst, const int* p, channel* const*)
{
    const int low = p[2], high = p[3];
    if (low == high) {
        std::memset(dst.v, low, sizeof dst.v);
        return;
    }
    const int nx = 1 << std::min(p[1] >> 4, 8), ny = 1 << std::min(p[1] & 15, 8);
    const int w = channelSize / nx, b = channelSize / ny;
    qev::srand(static_cast<std::uint32_t>(p[0]));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const std::uint8_t v = lowByte(low + qev::rand() % (high - low));
            for (int y = j * b; y < j * b + b; ++y)
                std::memset(dst.v + y * channelSize + i * w, v, w);
        }
}

// [SECTION] dots and glow
namespace {
// Seeds, clears, then for each of count points draws its centre (x, then y) and sets every value
// of the square -rad..rad-1 around it (one fewer on the positive side) to stamp(dx, dy, old),
// clamped.
template <typename stampFunction>
void stampPoints(channel& dst, int seed, int count, int rad, stampFunction&& stamp)
{
    qev::srand(static_cast<std::uint32_t>(seed));
    std::memset(dst.v, 0, sizeof dst.v);
    for (int point = 0; point < count; ++point) {
        const int cx = qev::rand() & 255;
        const int cy = qev::rand() & 255;
        for (int dy = -rad; dy < rad; ++dy)
            for (int dx = -rad; dx < rad; ++dx) {
                std::uint8_t& out = dst.at(cx + dx, cy + dy);
                out = clampByte(stamp(dx, dy, static_cast<int>(out)));
            }
    }
}
} // namespace

// s = 1 - min(d, rad) / rad, val = trunc(s * s * 255).
// Blend 0: old + val; 1: |val - old|; others: val (corners outside the circle become 0).
void opDots(channel& dst, const int* p, channel* const*)
{
    const int blend = p[1], rad = p[3] >> 1;
    const float radius = static_cast<float>(rad);
    const float inv = 1.0f / radius;
    stampPoints(dst, p[0], p[2], rad, [&](int dx, int dy, int old) {
        float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
        if (d > radius)
            d = radius;
        const float s = 1.0f - d * inv;
        const int val = truncToInt((s * s) * 255.0f);
        return blend == 0 ? old + val : blend == 1 ? std::abs(val - old) : val;
    });
}

// old + trunc(A / (dx² + dy² + 1) * B) with A = 8 size and B = size / 64: the peak is size² / 8.
void opGlow(channel& dst, const int* p, channel* const*)
{
    const int size = p[2];
    const float a = 8.0f * static_cast<float>(size);
    const float b = static_cast<float>(size) * 0.015625f;
    stampPoints(dst, p[0], p[1], size >> 1, [&](int dx, int dy, int old) {
        return old + truncToInt((a / static_cast<float>(dx * dx + dy * dy + 1)) * b);
    });
}

} // namespace qev::texgen
