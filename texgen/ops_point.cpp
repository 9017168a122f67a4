// [SECTION] point operators and combiners: each output value from the inputs at the same
// position (the normalisers also from the input's range).
#include <algorithm>
#include <cmath>

#include "texgen/operators.h"

namespace qev::texgen {

namespace {

// trunc((((v - lo) / (hi - lo)) * (outHi - outLo)) + outLo), all in float, in that order.
int remapRange(float v, float lo, float hi, float outLo, float outHi)
{
    return truncToInt((((v - lo) / (hi - lo)) * (outHi - outLo)) + outLo);
}

// The amount at position i: the map's value when a map is present, else the parameter.
int amountAt(int parameter, const channel* map, int i)
{
    return map ? map->v[i] : parameter;
}

constexpr float pi3_1415 = floatBits(0x40490E56u); // 3.1415, as stored

} // namespace

// Mode 0: v < low -> low, then v > high -> high. Other modes: v < low -> 0, then v > high -> 255.
void opClip(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    const int mode = p[0], low = p[1], high = p[2];
    for (int i = 0; i < channelBytes; ++i) {
        int v = src.v[i];
        if (v < low)
            v = mode == 0 ? low : 0;
        if (v > high)
            v = mode == 0 ? high : 255;
        dst.v[i] = static_cast<std::uint8_t>(v);
    }
}

// m = v * (factor & 127); result m & 255, mirrored (255 - (m & 255)) when bit 7 of the factor
// byte is set and bit 8 of m is clear.
void opBands(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    const int f = p[0] & 127;
    const bool mirror = (p[0] & 128) != 0;
    for (int i = 0; i < channelBytes; ++i) {
        const int m = src.v[i] * f;
        dst.v[i] = lowByte(mirror && !(m & 256) ? 255 - (m & 255) : m);
    }
}

// Every result clamped to 0..255. A, B, C: the inputs at the position; k: the second parameter.
void opCombine(channel& dst, const int* p, channel* const* in)
{
    const int mode = p[0], k = p[1];
    const channel& a = *in[0];
    const channel& b = *in[1];
    const channel* c = in[2];
    if (mode >= combineModes || (combineReadsMask(mode) && !c)) {
        // Our choice: modes 11 to 255 copy input A (as does the mask mode called without its
        // mask, which no program can express).
        dst = a;
        return;
    }
    // The formulas stand beside the modes' names in operators.h.
    for (int i = 0; i < channelBytes; ++i) {
        const int va = a.v[i], vb = b.v[i];
        int r;
        switch (mode) {
        case combineAdd: r = va + vb; break;
        case combineSubtract:
        case combineSubtractAgain: r = va - vb; break;
        case combineMultiply: r = (va * vb) >> 8; break;
        case combineDivide: r = (va * 65536) / (256 * vb + 1); break;
        case combineFade: r = ((va * k) >> 8) + ((vb * (255 - k)) >> 8); break;
        case combineProduct: r = (va * (256 * vb + 1) + vb) >> 8; break;
        case combineMask: {
            const int vc = c->v[i];
            r = ((va * (255 - vc)) >> 8) + ((vb * vc) >> 8);
            break;
        }
        case combineMax: r = std::max(va, vb); break;
        case combineMin: r = std::min(va, vb); break;
        default: r = va == k ? va : vb; break; // combineKey
        }
        dst.v[i] = clampByte(r);
    }
}

// 255 - v.
void opInvert(channel& dst, const int*, channel* const* in)
{
    const channel& src = *in[0];
    for (int i = 0; i < channelBytes; ++i)
        dst.v[i] = static_cast<std::uint8_t>(255 - src.v[i]);
}

// Curve 0, sine bump: trunc(sin((v / 255) * 3.1415) * 255), 0 at both ends, 254 near 128.
// Curve 1, smoothstep: t = v / 255; trunc((((3 - (t + t)) * t) * t) * 255).
// Our choice: curves 2 to 255 copy the source. Every value is computed once per byte value.
void opCurve(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    if (p[0] > 1) {
        dst = src;
        return;
    }
    std::uint8_t curve[256];
    for (int v = 0; v < 256; ++v) {
        const float t = static_cast<float>(v) * inv255;
        const int r = p[0] == 0 ? truncToInt(std::sin(t * pi3_1415) * 255.0f)
                                : truncToInt((((3.0f - (t + t)) * t) * t) * 255.0f);
        curve[v] = lowByte(r);
    }
    for (int i = 0; i < channelBytes; ++i)
        dst.v[i] = curve[src.v[i]];
}

// a > 128: trunc(((a - 128) / 128) * (255 - v) + v), toward 255;
// a < 128: trunc(v - v * (1 - a / 128)), toward 0; a = 128: v. Clamped.
void opLightness(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    for (int i = 0; i < channelBytes; ++i) {
        const int a = amountAt(p[0], in[1], i);
        const int v = src.v[i];
        const float fv = static_cast<float>(v);
        int r = v;
        if (a > 128)
            r = truncToInt(
                (static_cast<float>(a - 128) * 0.0078125f) * static_cast<float>(255 - v) + fv);
        else if (a < 128)
            r = truncToInt(fv - fv * (1.0f - static_cast<float>(a) * 0.0078125f));
        dst.v[i] = clampByte(r);
    }
}

// v + a - 127, clamped.
void opBrightness(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    for (int i = 0; i < channelBytes; ++i)
        dst.v[i] = clampByte(src.v[i] + amountAt(p[0], in[1], i) - 127);
}

// c = remapRange(a, 0, 255, -100, 100); d = c * 127 / 100 (truncating);
// result remapRange(v, d, 255 - d, 0, 255), clamped: stretches d..255-d to the full range.
void opContrast(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    for (int i = 0; i < channelBytes; ++i) {
        const int a = amountAt(p[0], in[1], i);
        const int c = remapRange(static_cast<float>(a), 0.0f, 255.0f, -100.0f, 100.0f);
        const int d = (c * 127) / 100;
        dst.v[i] = clampByte(remapRange(static_cast<float>(src.v[i]), static_cast<float>(d),
                                        static_cast<float>(255 - d), 0.0f, 255.0f));
    }
}

// k = (high - low) / 255; result trunc(v * k + low), stored directly (it lies between low and
// high).
void opRemap(channel& dst, const int* p, channel* const* in)
{
    const channel& src = *in[0];
    const float low = static_cast<float>(p[0]);
    const float k = static_cast<float>(p[1] - p[0]) * inv255;
    std::uint8_t map[256];
    for (int v = 0; v < 256; ++v)
        map[v] = lowByte(truncToInt(static_cast<float>(v) * k + low));
    for (int i = 0; i < channelBytes; ++i)
        dst.v[i] = map[src.v[i]];
}

// trunc((v - min) * 255 / (max - min)); a constant channel divides by 0 and gives 0.
void opNormalize(channel& dst, const int*, channel* const* in)
{
    const channel& src = *in[0];
    const auto [lo, hi] = std::minmax_element(src.v, src.v + channelBytes);
    const int min = *lo;
    const float k = 255.0f / static_cast<float>(*hi - min);
    for (int i = 0; i < channelBytes; ++i)
        dst.v[i] = lowByte(truncToInt(static_cast<float>(src.v[i] - min) * k));
}

// Input 1 stretched by the joint range of inputs 2 to 4: low 8 bits of
// trunc((w - min) * 255 / (max - min)); values of input 1 outside the range wrap.
void opNormalizeJoint(channel& dst, const int*, channel* const* in)
{
    int min = 255, max = 0;
    for (int k = 1; k < 4; ++k) {
        const auto [lo, hi] = std::minmax_element(in[k]->v, in[k]->v + channelBytes);
        min = std::min(min, static_cast<int>(*lo));
        max = std::max(max, static_cast<int>(*hi));
    }
    const float fmin = static_cast<float>(min);
    const float k = 255.0f / static_cast<float>(max - min);
    const channel& src = *in[0];
    for (int i = 0; i < channelBytes; ++i)
        dst.v[i] = lowByte(truncToInt((static_cast<float>(src.v[i]) - fmin) * k));
}

} // namespace qev::texgen
