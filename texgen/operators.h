// The texture generator's operators and the one table that describes them.
//
// Every operator is a plain function op(dst, params, inputs):
// - dst: the destination channel; the operator writes every value of it;
// - params: its parameter bytes in encoding order as ints 0..255 (opCombine always sees two, the
//   second 0 when the program gave no byte);
// - inputs: its input channels in encoding order at fixed positions, nullptr for an optional
//   input the program did not supply (opDisplace: source, x map, y map). Inputs are scratch: an
//   operator may overwrite them (the blur and sharpen passes do).
// Operators cannot fail. The random ones seed qev::srand from their own seed parameter, so a
// channel depends on its parameters only.
//
// Index: [SECTION] table  [SECTION] random generators  [SECTION] pattern generators
//        [SECTION] point operators and combiners  [SECTION] spatial filters
#pragma once

#include "texgen/channel.h"

namespace qev::texgen {

inline constexpr int maxParams = 5; // opPattern
inline constexpr int maxInputs = 4; // opNormalizeJoint; opDisplace uses 3 positions

using opFunction = void (*)(channel& dst, const int* params, channel* const* inputs);

// [SECTION] table

// Which optional parts follow an operator's fixed parameters and inputs in the program.
enum class optionalRule {
    none,
    mapIfFirstZero,  // a second input (per-pixel map) when parameter 1 is 0
    mapIfSecondZero, // a second input (per-pixel map) when parameter 2 is 0
    combine,         // combineReadsByte: a second parameter byte; combineReadsMask: a mask C
    displaceMaps,    // bit 7 of parameter 1: x map (inputs[1]); bit 3: y map (inputs[2])
};

struct operatorRow {
    const char* name;    // nullptr for an index that names no operator
    opFunction function; // nullptr likewise
    int params;          // parameter bytes always read
    int inputs;          // input subtrees always read
    optionalRule optional;
};

inline constexpr int operatorIndices = 64; // six bits of the opcode
extern const operatorRow operatorTable[operatorIndices];

// The modes of opCombine (its first parameter byte), each with its formula over the bytes a and b
// of inputs A and B, k the second parameter byte and c the byte of the mask C; every result is
// clamped to 0..255. The node reader and the operator both read these names.
enum combineMode : int {
    combineAdd = 0,           // a + b
    combineSubtract = 1,      // a - b
    combineMultiply = 2,      // (a b) >> 8
    combineDivide = 3,        // 65536 a / (256 b + 1); our divisor is never 0, and a = b gives
                              // 255 for every b > 0, a = b / 2 gives 127
    combineFade = 4,          // ((a k) >> 8) + ((b (255 - k)) >> 8): cross-fade by the byte k
    combineProduct = 5,       // (a (256 b + 1) + b) >> 8, that is a b + ((a + b) >> 8)
    combineMask = 6,          // ((a (255 - c)) >> 8) + ((b c) >> 8): cross-fade by the mask C
    combineSubtractAgain = 7, // a - b, as combineSubtract
    combineMax = 8,           // max(a, b)
    combineMin = 9,           // min(a, b)
    combineKey = 10,          // a == k ? a : b: A where A is the key byte k, else B
};
inline constexpr int combineModes = 11; // modes from here on copy A

// Whether a mode reads the second parameter byte k, or the mask input C.
constexpr bool combineReadsByte(int mode)
{
    return mode == combineFade || mode == combineKey;
}
constexpr bool combineReadsMask(int mode)
{
    return mode == combineMask;
}

// [SECTION] random generators (each seeds the shared generator from its first parameter)
void opPlasma(channel& dst, const int* p, channel* const* in);       // seed, roughness
void opNoise(channel& dst, const int* p, channel* const* in);        // seed, grid
void opCells(channel& dst, const int* p, channel* const* in);        // seed, mode, count
void opBlocks(channel& dst, const int* p, channel* const* in);       // seed, grid, low, high
void opDots(channel& dst, const int* p, channel* const* in);         // seed, blend, count, diam.
void opGlow(channel& dst, const int* p, channel* const* in);         // seed, count, size
void opFractalNoise(channel& dst, const int* p, channel* const* in); // seed, grid, reduction

// [SECTION] pattern generators
void opFill(channel& dst, const int* p, channel* const* in); // value (0 for opFillZero's row)
void opFillMid(channel& dst, const int* p, channel* const* in);
void opSineWaves(channel& dst, const int* p, channel* const* in);      // x/y phase, x/y frequency
void opRadialGradient(channel& dst, const int* p, channel* const* in); // sharpness
void opXorPattern(channel& dst, const int* p, channel* const* in);     // masks, shifts
void opPattern(channel& dst, const int* p, channel* const* in); // mode, col1, col2, grid, size

// [SECTION] point operators and combiners
void opClip(channel& dst, const int* p, channel* const* in);    // mode, low, high
void opBands(channel& dst, const int* p, channel* const* in);   // factor | mirror << 7
void opCombine(channel& dst, const int* p, channel* const* in); // mode, k; A, B, mask C
void opInvert(channel& dst, const int* p, channel* const* in);
void opCurve(channel& dst, const int* p, channel* const* in);      // curve
void opLightness(channel& dst, const int* p, channel* const* in);  // amount; source, map
void opBrightness(channel& dst, const int* p, channel* const* in); // amount; source, map
void opContrast(channel& dst, const int* p, channel* const* in);   // amount; source, map
void opRemap(channel& dst, const int* p, channel* const* in);      // low, high
void opNormalize(channel& dst, const int* p, channel* const* in);
void opNormalizeJoint(channel& dst, const int* p, channel* const* in); // 4 inputs

// [SECTION] spatial filters
void opDisplace(channel& dst, const int* p, channel* const* in);   // modes, x amt, y amt
void opSwirl(channel& dst, const int* p, channel* const* in);      // cx, cy, diameter, twist
void opTile(channel& dst, const int* p, channel* const* in);       // counts
void opScroll(channel& dst, const int* p, channel* const* in);     // x shift, y shift
void opEdge(channel& dst, const int* p, channel* const* in);       // kernel
void opBlur(channel& dst, const int* p, channel* const* in);       // passes; source, map
void opSharpen(channel& dst, const int* p, channel* const* in);    // passes; source, map
void opMotionBlur(channel& dst, const int* p, channel* const* in); // steps, dir; source, map

// Shared by the spatial filters; exposed for tests.
float sampleBilinear(float u, float v, const channel& src);
struct direction {
    float s, c; // one step in channel coordinates: x += s, y += c
};
// 256 steps around the circle: 0 points up (toward smaller y), 64 right, 128 down, 192 left.
const direction* directionTable();

} // namespace qev::texgen
