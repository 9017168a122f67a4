// The texture generator's plane of bytes and the numeric conventions every operator follows.
//
// Conventions, stated once for all operators:
// - A channel is 256 x 256 unsigned bytes, row after row: (x, y) is byte y * 256 + x, x to the
//   right, y downward. Every coordinate wraps modulo 256, so no operator has a border case.
// - Integers are signed 32-bit; division and remainder truncate toward zero; >> of a negative
//   value is arithmetic.
// - Floating point is 32-bit float, every operation rounded to float: all constants carry an `f`
//   suffix or come from their bit pattern, and the library compiles with -Wdouble-promotion so
//   no double slips in. (x86-64 evaluates float in SSE registers: no extended precision.)
// - float -> int truncates toward zero; NaN, infinity and out-of-range values give INT_MIN, whose
//   low 8 bits are 0 (truncToInt).
// - Before a value is stored it is either clamped to 0..255 (clampByte) or reduced to its low 8
//   bits (lowByte); each operator says which.
#pragma once

#include <bit>
#include <cfloat>
#include <climits>
#include <cstdint>

// Float expressions must be evaluated in float, not in wider registers (x87 would do that).
static_assert(FLT_EVAL_METHOD == 0, "the texture generator needs float evaluated as float");

namespace qev::texgen {

inline constexpr int channelSize = 256;
inline constexpr int channelBytes = channelSize * channelSize;

struct channel {
    std::uint8_t v[channelBytes];

    std::uint8_t& at(int x, int y) { return v[((y & 255) << 8) | (x & 255)]; }
    std::uint8_t at(int x, int y) const { return v[((y & 255) << 8) | (x & 255)]; }
};

// A float constant given by its exact 32-bit pattern.
constexpr float floatBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// 1/255 as the generator rounds it (slightly above 1/255; 255 * it rounds to exactly 1.0f).
inline constexpr float inv255 = floatBits(0x3B808081u);

// Truncation toward zero; NaN, infinities and values outside int range give INT_MIN, as the
// processor's truncating conversion does, so a byte stored from them is 0.
inline int truncToInt(float f)
{
    if (!(f > -2147483648.0f && f < 2147483648.0f))
        return INT_MIN;
    return static_cast<int>(f);
}

inline std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline std::uint8_t lowByte(int v)
{
    return static_cast<std::uint8_t>(v & 255);
}

} // namespace qev::texgen
