// [SECTION] pattern generators: fills, sine waves, radial gradient, xor and tiling patterns.
#include <cmath>
#include <cstring>

#include "texgen/operators.h"

namespace qev::texgen {

namespace {
// k1 = 3.1415 / 256 and k2 = 3.1415 / 128, as stored.
constexpr float k1 = floatBits(0x3C490E56u);
constexpr float k2 = floatBits(0x3CC90E56u);

void fillWith(channel& dst, int value)
{
    std::memset(dst.v, value, sizeof dst.v);
}
} // namespace

// value everywhere; opFillZero's row reads no byte, so it arrives here as 0.
void opFill(channel& dst, const int* p, channel* const*)
{
    fillWith(dst, p[0]);
}

// 128 everywhere; the parameter byte is read and ignored.
void opFillMid(channel& dst, const int*, channel* const*)
{
    fillWith(dst, 128);
}

// value = trunc(63.5 sin(rowPhase + Py)) + trunc(63.5 sin(colPhase + Px)) + 127, in 1..253.
// The phases grow by repeated addition of sy per row and sx per column (not as products).
void opSineWaves(channel& dst, const int* p, channel* const*)
{
    const float px = static_cast<float>(p[0]) * k1;
    const float py = static_cast<float>(p[1]) * k1;
    const float sx = static_cast<float>(p[2]) * k2;
    const float sy = static_cast<float>(p[3]) * k2;
    int xTerm[channelSize];
    float colPhase = 0.0f;
    for (int x = 0; x < channelSize; ++x) {
        xTerm[x] = truncToInt(63.5f * std::sin(colPhase + px));
        colPhase += sx;
    }
    float rowPhase = 0.0f;
    for (int y = 0; y < channelSize; ++y) {
        const int yTerm = truncToInt(63.5f * std::sin(rowPhase + py)) + 127;
        for (int x = 0; x < channelSize; ++x)
            dst.v[y * channelSize + x] = lowByte(yTerm + xTerm[x]);
        rowPhase += sy;
    }
}

// t = (R - |(x, y) - (128, 128)|) * (1 / R) with R = sqrt(32768), squared n times;
// value trunc(255 t). In float R * (1 / R) is 0.99999994, so the centre gets 254, and 0 from
// n = 27 on, when the squarings have taken it below 1/255.
void opRadialGradient(channel& dst, const int* p, channel* const*)
{
    const float r = std::sqrt(32768.0f);
    const float inv = 1.0f / r;
    const int n = p[0];
    for (int y = 0; y < channelSize; ++y) {
        for (int x = 0; x < channelSize; ++x) {
            const int dx = x - 128, dy = y - 128;
            float t = (r - std::sqrt(static_cast<float>(dx * dx + dy * dy))) * inv;
            // Once t reaches 0 or 1 further squaring changes nothing.
            for (int i = 0; i < n && t != 0.0f && t != 1.0f; ++i)
                t = t * t;
            dst.v[y * channelSize + x] = lowByte(truncToInt(t * 255.0f));
        }
    }
}

// value = ((qx << sx) ^ (qy << sy)) & 255, q = the coordinate with its low mask bits cleared.
void opXorPattern(channel& dst, const int* p, channel* const*)
{
    const int maskX = (255 << (p[0] >> 4)) & 255, maskY = (255 << (p[0] & 15)) & 255;
    const int shiftX = p[1] >> 4, shiftY = p[1] & 15;
    for (int y = 0; y < channelSize; ++y)
        for (int x = 0; x < channelSize; ++x)
            dst.v[y * channelSize + x] = lowByte(((x & maskX) << shiftX) ^ ((y & maskY) << shiftY));
}

// Mode 0 checkerboard: cells of 2^(8-gx) x 2^(8-gy), shift counts mod 32; colour 2 where the
//   cell indices agree in parity, colour 1 where they differ.
// Mode 1 bricks: (gx+1) x (gy+1) bricks of 256/(gx+1) x 256/(gy+1), even brick rows shifted
//   right by half a brick; mortar (colour 1) on each brick's first row and column, colour 2 inside.
// Mode 2 squares: the same cells unshifted; colour 2 where 0 < c < t and 0 < r < t with
//   t = min(size, h, w), colour 1 elsewhere.
// Our choice: columns and rows that no whole brick or cell covers, and modes 3 to 255, take
// colour 1 (the channel is filled with it first).
void opPattern(channel& dst, const int* p, channel* const*)
{
    const int mode = p[0], colour1 = p[1], colour2 = p[2];
    const int gx = p[3] >> 4, gy = p[3] & 15;
    fillWith(dst, colour1);
    if (mode == 0) {
        const int shiftX = (8 - gx) & 31, shiftY = (8 - gy) & 31;
        for (int y = 0; y < channelSize; ++y)
            for (int x = 0; x < channelSize; ++x)
                dst.v[y * channelSize + x] = static_cast<std::uint8_t>(
                    (((x >> shiftX) ^ (y >> shiftY)) & 1) ? colour1 : colour2);
        return;
    }
    if (mode != 1 && mode != 2)
        return;
    const int nx = gx + 1, ny = gy + 1;
    const int w = channelSize / nx, h = channelSize / ny;
    int t = p[4];
    if (t > h)
        t = h;
    if (t > w)
        t = w;
    for (int j = 0; j < ny; ++j) {
        const int offset = (mode == 1 && j % 2 == 0) ? w / 2 : 0;
        for (int i = 0; i < nx; ++i)
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) {
                    const bool inside =
                        mode == 1 ? (c != 0 && r != 0) : (c > 0 && c < t && r > 0 && r < t);
                    dst.at(i * w + c + offset, j * h + r) =
                        static_cast<std::uint8_t>(inside ? colour2 : colour1);
                }
    }
}

} // namespace qev::texgen
