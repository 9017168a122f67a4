// The texture stages' operations and arguments, one row each: the formula the fragment shader
// draws, the arguments it reads, whether it is drawn at all. The state table (which values are
// drawn), the fixed-function key (which arguments a key keeps) and the GLSL generator (what is
// drawn) all read these rows, so the three cannot disagree.
//
// Formulas and argument expressions are GLSL with placeholders the generator fills in: $1 and $2
// the operation's arguments with the component swizzle (rgb or a), $t the stage's texture
// sample, $s the specular colour.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace qev_d3d9 {

// D3DTSS_TEXCOORDINDEX: the low word names the vertex's set, the high word a generation mode.
constexpr DWORD coordinateSetMask = 0x0000FFFF;
constexpr DWORD coordinateGenerationMask = 0xFFFF0000;

struct stageOperation {
    DWORD op;
    const char* formula; // null: no formula of its own (DISABLE, or not drawn)
    bool readsArg1, readsArg2;
    bool readsTexture; // weighs by the stage's texture on its own, whatever its arguments
    bool drawn;
};

// clang-format off
inline constexpr stageOperation stageOperations[] = {
    // DISABLE: the stage is off; as the alpha operation, the alpha so far is kept.
    // op                      formula                          arg1   arg2   texture drawn
    {D3DTOP_DISABLE,            nullptr,                         false, false, false, true},
    {D3DTOP_SELECTARG1,         "$1",                            true,  false, false, true},
    {D3DTOP_SELECTARG2,         "$2",                            false, true,  false, true},
    {D3DTOP_MODULATE,           "$1 * $2",                       true,  true,  false, true},
    {D3DTOP_MODULATE2X,         "2.0 * $1 * $2",                 true,  true,  false, true},
    {D3DTOP_MODULATE4X,         "4.0 * $1 * $2",                 true,  true,  false, true},
    {D3DTOP_ADD,                "$1 + $2",                       true,  true,  false, true},
    {D3DTOP_ADDSIGNED,          "$1 + $2 - 0.5",                 true,  true,  false, true},
    {D3DTOP_SUBTRACT,           "$1 - $2",                       true,  true,  false, true},
    {D3DTOP_BLENDDIFFUSEALPHA,  "mix($2, $1, vDiffuse.a)",       true,  true,  false, true},
    {D3DTOP_BLENDTEXTUREALPHA,  "mix($2, $1, $t.a)",             true,  true,  true,  true},
    {D3DTOP_BLENDFACTORALPHA,   "mix($2, $1, textureFactor.a)",  true,  true,  false, true},
    {D3DTOP_BLENDCURRENTALPHA,  "mix($2, $1, current.a)",        true,  true,  false, true},
};
// clang-format on

// Every other operation is stored and read back but not drawn: the stage passes the colour so far
// on, and the key keeps both arguments, as an operation of two arguments reads them.
inline constexpr stageOperation undrawnOperation = {0, nullptr, true, true, false, false};

constexpr const stageOperation& stageOperationOf(DWORD op)
{
    for (const stageOperation& row : stageOperations) {
        if (row.op == op)
            return row;
    }
    return undrawnOperation;
}

struct stageArgument {
    DWORD selector; // D3DTA_SELECTMASK part
    const char* glsl;
    bool drawn;
};

// clang-format off
inline constexpr stageArgument stageArguments[] = {
    // selector      glsl             drawn
    {D3DTA_DIFFUSE,  "vDiffuse",      true},
    {D3DTA_CURRENT,  "current",       true},
    {D3DTA_TEXTURE,  "$t",            true},
    {D3DTA_TFACTOR,  "textureFactor", true},
    {D3DTA_SPECULAR, "$s",            true},
};
// clang-format on

// D3DTA_TEMP, D3DTA_CONSTANT and the rest: stored, not drawn, read as the colour so far.
inline constexpr stageArgument undrawnArgument = {0, "current", false};

constexpr const stageArgument& stageArgumentOf(DWORD arg)
{
    for (const stageArgument& row : stageArguments) {
        if (row.selector == (arg & D3DTA_SELECTMASK))
            return row;
    }
    return undrawnArgument;
}

// A drawn selector with either modifier or both, and no other bits.
constexpr bool drawnArgument(DWORD arg)
{
    const DWORD modifiers = D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE;
    return stageArgumentOf(arg).drawn && (arg & ~(D3DTA_SELECTMASK | modifiers)) == 0;
}

} // namespace qev_d3d9
