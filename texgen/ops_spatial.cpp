// [SECTION] spatial filters: warps, moves, tiling, convolutions and the motion blur. Every
// neighbour coordinate wraps modulo 256.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "texgen/operators.h"

namespace qev::texgen {

// Bilinear sample at (u, v). The integer part is truncated toward zero, not floored, so for a
// negative coordinate the fraction is negative and the sample extrapolates from the values at
// and after the truncated position: u = -0.25 gives iu = 0, fu = -0.25.
// result = (A (1 - fu) + B fu) (1 - fv) + (C (1 - fu) + D fu) fv.
float sampleBilinear(float u, float v, const channel& src)
{
    const int iu = truncToInt(u), iv = truncToInt(v);
    const float fu = u - static_cast<float>(iu), fv = v - static_cast<float>(iv);
    const float a = src.at(iu, iv), b = src.at(iu + 1, iv);
    const float c = src.at(iu, iv + 1), d = src.at(iu + 1, iv + 1);
    const float gu = 1.0f - fu, gv = 1.0f - fv;
    return (a * gu + b * fu) * gv + (c * gu + d * fu) * fv;
}

// (s, c) = (sin(pi - a), cos(pi - a)), a growing by 0x3CC90F4D (just under 2 pi / 256) per
// entry by repeated addition, pi = 0x40490FDB. Built once, on first use.
const direction* directionTable()
{
    static const struct table {
        direction entries[256];
        table()
        {
            const float pi = floatBits(0x40490FDBu);
            const float step = floatBits(0x3CC90F4Du);
            float a = 0.0f;
            for (direction& e : entries) {
                e.s = std::sin(pi - a);
                e.c = std::cos(pi - a);
                a += step;
            }
        }
    } built;
    return built.entries;
}

namespace {

// [SECTION] convolution
// A square kernel of odd size; the divisor is the integer sum of its weights (none when 0).
struct kernel {
    int size;
    int weights[25];
    int sum;
};

constexpr kernel blurKernel{5,
                            {1, 1, 2, 1, 1, //
                             1, 2, 2, 2, 1, //
                             2, 2, 3, 2, 2, //
                             1, 2, 2, 2, 1, //
                             1, 1, 2, 1, 1},
                            39};
constexpr kernel sharpenKernel{3, {0, -2, 0, -2, 11, -2, 0, -2, 0}, 3};

// The edge kernels; the top row weighs the values one row above the centre.
constexpr kernel edgeKernels[6] = {
    {3, {-1, 0, -1, 0, 4, 0, -1, 0, -1}, 0},     // 0: Laplacian, diagonals
    {3, {0, -1, 0, -1, 4, -1, 0, -1, 0}, 0},     // 1: Laplacian, axes
    {3, {-1, -1, -1, -1, 8, -1, -1, -1, -1}, 0}, // 2: Laplacian, all eight
    {3, {1, -2, 1, -2, 4, -2, -2, 1, -2}, -3},   // 3: the last row is -2 1 -2, not 1 -2 1
    {3, {0, 0, 0, -1, 2, -1, 0, 0, 0}, 0},       // 4: horizontal second difference
    {3, {0, -1, 0, 0, 0, 0, 0, 1, 0}, 0},        // 5: relief, below minus above
};

// Exact weighted sum around every position, for the whole channel; store(y, acc) receives each
// row's sums. Rows are copied with their wrapped neighbours into a padded buffer so the inner
// loop has no wrapping. The sums are kept in 16 bits, which holds every partial sum of these
// kernels exactly (at most 39 * 255 = 9945 in magnitude) and lets the loop use twice as many
// lanes as 32-bit sums would.
template <typename finish>
void convolveAll(const channel& src, const kernel& k, finish&& store)
{
    const int half = k.size / 2;
    constexpr int pad = 2, stride = channelSize + 2 * pad;
    std::vector<std::int16_t> padded(stride * stride);
    for (int y = -pad; y < channelSize + pad; ++y) {
        const std::uint8_t* in = &src.v[(y & 255) * channelSize];
        std::int16_t* out = &padded[(y + pad) * stride + pad];
        for (int x = 0; x < channelSize; ++x)
            out[x] = in[x];
        for (int x = 1; x <= pad; ++x) {
            out[-x] = in[channelSize - x];
            out[channelSize - 1 + x] = in[x - 1];
        }
    }
    std::int16_t acc[channelSize];
    for (int y = 0; y < channelSize; ++y) {
        std::memset(acc, 0, sizeof acc);
        for (int ky = 0; ky < k.size; ++ky) {
            const std::int16_t* row = &padded[(y - half + ky + pad) * stride + pad - half];
            for (int kx = 0; kx < k.size; ++kx) {
                const auto w = static_cast<std::int16_t>(k.weights[ky * k.size + kx]);
                if (w == 0)
                    continue;
                const std::int16_t* in = row + kx;
                for (int x = 0; x < channelSize; ++x)
                    acc[x] = static_cast<std::int16_t>(acc[x] + in[x] * w);
            }
        }
        store(y, acc);
    }
}

// Up to eight passes; in pass k a position is filtered when k < n, n = map >> 5 with a map,
// else the passes parameter; otherwise it keeps its value. Each pass reads the complete result
// of the previous one. The filtered value is trunc(acc / sum), clamped; integer division
// truncates toward zero exactly as the float quotient would for these sums. The kernel is a
// template argument so the divisor is a constant (a multiply, not a division, per value).
template <const kernel& k>
void filterPasses(channel& dst, channel& src, int passes, const channel* map)
{
    static_assert(k.sum != 0);
    // A pass that filters no position copies the channel unchanged: stop before it.
    int lastPass = std::min(passes, 8);
    if (map)
        lastPass = *std::max_element(map->v, map->v + channelBytes) >> 5;
    for (int pass = 0; pass < lastPass; ++pass) {
        convolveAll(src, k, [&](int y, const std::int16_t* acc) {
            std::uint8_t* out = &dst.v[y * channelSize];
            for (int x = 0; x < channelSize; ++x)
                out[x] = clampByte(acc[x] / k.sum);
            if (!map && pass < passes)
                return;
            // Positions whose count is used up keep their value.
            const std::uint8_t* kept = &src.v[y * channelSize];
            for (int x = 0; x < channelSize; ++x) {
                const int n = map ? map->v[y * channelSize + x] >> 5 : passes;
                if (pass >= n)
                    out[x] = kept[x];
            }
        });
        src = dst;
    }
    if (lastPass == 0)
        dst = src;
}

// The exact weighted sum plus 127, clamped, at every position.
void convolveBias(channel& dst, const channel& src, const kernel& k)
{
    convolveAll(src, k, [&](int y, const std::int16_t* acc) {
        for (int x = 0; x < channelSize; ++x)
            dst.v[y * channelSize + x] = clampByte(acc[x] + 127);
    });
}

} // namespace

// filterPasses with the 5 x 5 blur; passes 0 means the map input supplies per-pixel counts.
void opBlur(channel& dst, const int* p, channel* const* in)
{
    filterPasses<blurKernel>(dst, *in[0], p[0], in[1]);
}

// filterPasses with the 3 x 3 sharpen kernel.
void opSharpen(channel& dst, const int* p, channel* const* in)
{
    filterPasses<sharpenKernel>(dst, *in[0], p[0], in[1]);
}

// acc + 127, clamped, with the exact weighted sum acc. Our choice: kernels 6 to 255 act as
// kernel 0.
void opEdge(channel& dst, const int* p, channel* const* in)
{
    convolveBias(dst, *in[0], edgeKernels[p[0] < 6 ? p[0] : 0]);
}

// [SECTION] warps and moves
// Sampling point (x + ax dx, y + ay dy), a = amount / 255. dx and dy start at 0 and are updated
// only where the map is present and its mode is 1 (the map value) or 0 (the slope
// (m(x-1,y) - m(x,y+1) - m(x+1,y) + m(x,y-1)) / 2); otherwise they keep their last value.
// The sample is clamped to 0..255 and truncated.
void opDisplace(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    const channel* xmap = in[1];
    const channel* ymap = in[2];
    const int xmode = (p[0] >> 4) & 7, ymode = p[0] & 7;
    const float ax = static_cast<float>(p[1]) * inv255;
    const float ay = static_cast<float>(p[2]) * inv255;
    const auto displacement = [](const channel& map, int mode, int x, int y) {
        if (mode == 1)
            return static_cast<float>(map.at(x, y));
        return static_cast<float>(
            (map.at(x - 1, y) - map.at(x, y + 1) - map.at(x + 1, y) + map.at(x, y - 1)) / 2);
    };
    float dx = 0.0f, dy = 0.0f;
    for (int y = 0; y < channelSize; ++y)
        for (int x = 0; x < channelSize; ++x) {
            if (xmap && xmode <= 1)
                dx = displacement(*xmap, xmode, x, y);
            if (ymap && ymode <= 1)
                dy = displacement(*ymap, ymode, x, y);
            const float u = ax * dx + static_cast<float>(x);
            const float v = ay * dy + static_cast<float>(y);
            float s = sampleBilinear(u, v, src);
            if (s > 255.0f)
                s = 255.0f;
            if (s < 0.0f)
                s = 0.0f;
            dst.v[y * channelSize + x] = static_cast<std::uint8_t>(truncToInt(s));
        }
}

// Inside the disc of radius rad = diameter >> 1 the sampling point turns about the centre by
// a = (rad - d) * rate, rate = ((twist - 127) / rad) * 3.1415 / 40: most at the centre, none at
// the rim. Offsets wrap into -128..128. trunc(sample), clamped; outside the disc, the source.
void opSwirl(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    const int cx = p[0], cy = p[1];
    const float rad = static_cast<float>(p[2] >> 1);
    const float rate = ((static_cast<float>(p[3]) - 127.0f) / rad) * floatBits(0x3DA0D845u);
    const float fcx = static_cast<float>(cx), fcy = static_cast<float>(cy);
    const auto wrapped = [](int d) {
        return static_cast<float>(d > 128 ? d - 256 : d < -128 ? d + 256 : d);
    };
    for (int y = 0; y < channelSize; ++y)
        for (int x = 0; x < channelSize; ++x) {
            const float dx = wrapped(x - cx), dy = wrapped(y - cy);
            const float d = std::sqrt(dy * dy + dx * dx);
            std::uint8_t& out = dst.v[y * channelSize + x];
            if (!(d < rad)) {
                out = src.v[y * channelSize + x];
                continue;
            }
            const float a = (rad - d) * rate;
            const float c = std::cos(a), s = std::sin(a);
            const float rx = c * dx + s * dy;
            const float ry = -s * dx + c * dy;
            out = clampByte(truncToInt(sampleBilinear(rx + fcx, ry + fcy, src)));
        }
}

// nx = 2^(counts >> 4), ny = 2^(counts & 15), each at most 256:
// result(x, y) = source((x mod w) nx, (y mod h) ny), w = 256 / nx, h = 256 / ny.
void opTile(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    const int nx = 1 << std::min(p[0] >> 4, 8), ny = 1 << std::min(p[0] & 15, 8);
    const int w = channelSize / nx, h = channelSize / ny;
    for (int y = 0; y < channelSize; ++y)
        for (int x = 0; x < channelSize; ++x)
            dst.v[y * channelSize + x] = src.at((x % w) * nx, (y % h) * ny);
}

// result(x, y) = source(x - xShift, y - yShift): content moves right and down.
void opScroll(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    for (int y = 0; y < channelSize; ++y)
        for (int x = 0; x < channelSize; ++x)
            dst.v[y * channelSize + x] = src.at(x - p[0], y - p[1]);
}

// The mean of n samples at 1..n steps along the direction (the position itself excluded):
// low 8 bits of trunc(acc * (1 / n)), not clamped; 0 steps gives 0 * infinity = NaN, hence 0.
// The direction is the parameter's table entry, or the map value's where the map is present.
void opMotionBlur(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    const channel* map = in[1];
    const int steps = p[0];
    const float inv = 1.0f / static_cast<float>(steps);
    const direction* table = directionTable();
    for (int y = 0; y < channelSize; ++y)
        for (int x = 0; x < channelSize; ++x) {
            const direction dir = table[map ? map->v[y * channelSize + x] : p[1]];
            float px = static_cast<float>(x), py = static_cast<float>(y), acc = 0.0f;
            for (int i = 0; i < steps; ++i) {
                px = px + dir.s;
                py = py + dir.c;
                acc = acc + sampleBilinear(px, py, src);
            }
            dst.v[y * channelSize + x] = lowByte(truncToInt(acc * inv));
        }
}

} // namespace qev::texgen
