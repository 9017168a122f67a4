// The texture generator: builds a 256 x 256 A8R8G8B8 image from a texture program.
//
// Use: buildTexture(program, pixels, pitchInBytes) for a trusted program such as marbleProgram;
// buildTextureChecked(program, length, pixels, pitch, error) for anything read from outside.
// Pure CPU code over byte arrays: no GPU, no platform, no threads. Not re-entrant: it draws from
// the process-wide qev::rand.
//
// Texture program format
// ----------------------
// Four expression trees, concatenated: red, green, blue, alpha. No header, no length, no end
// marker; bytes after the fourth tree are ignored. Each tree is one node in prefix order:
//
//   1ppppppp              reference: a copy of the channel stored in slot p (0..127)
//   0siiiiii params...    operator i (0..63) with its parameter bytes, then its input subtrees;
//            inputs...    s = 1 stores a copy of the node's result in the next free slot
//
// Slots are numbered 0, 1, 2, ... in the order storing nodes' opcode bytes appear in the whole
// program (a storing node takes its number before its inputs are read), across all four trees.
// A reference may only name a slot whose node has already finished.
//
//  idx operator          params                          inputs (optional ones in brackets)
//   0  fillZero          -                               -
//   1  fill              value                           -
//   2  plasma            seed, roughness                 -
//   3  sineWaves         xPhase, yPhase, xFreq, yFreq    -
//   4  radialGradient    sharpness                       -
//   5  noise             seed, grid (hi: x exp, lo: y)   -
//   6  cells             seed, mode 0..3, count          -
//   7  blocks            seed, grid, low, high           -
//   8  xorPattern        masks, shifts (hi x, lo y)      -
//   9  pattern           mode 0..2, col1, col2, grid, size  -
//  10  dots              seed, blend 0..2, count, diam.  -
//  11  glow              seed, count, size               -
//  12  fractalNoise      seed, grid, octave reduction    -
//  13  displace          modes, xAmount, yAmount         source [x map if modes & 0x80]
//                                                        [y map if modes & 0x08]
//  14  swirl             cx, cy, diameter, twist         source
//  15  tile              counts (hi x, lo y exponents)   source
//  16  scroll            xShift, yShift                  source
//  17  clip              mode, low, high                 source
//  18  bands             factor | mirror << 7            source
//  19  (none)
//  20  combine           mode [, k if mode is 4 or 10]   A, B [mask C if mode is 6]
//  21  invert            -                               source
//  22  curve             0 sine bump, 1 smoothstep       source
//  23  edge              kernel 0..5                     source
//  24  blur              passes                          source [pass map if passes is 0]
//  25  sharpen           passes                          source [pass map if passes is 0]
//  26  lightness         amount                          source [amount map if amount is 0]
//  27  motionBlur        steps, direction                source [direction map if dir. is 0]
//  28  brightness        amount                          source [amount map if amount is 0]
//  29  contrast          amount                          source [amount map if amount is 0]
//  30  remap             low, high                       source
//  31  normalize         -                               source
//  32  normalizeJoint    -                               value, range 1, range 2, range 3
//  33  fillMid           ignored                         -
//  34..63 (none)
//
// Example, the 22-byte rings program: 1E 00 4B 58 08 16 01 16 00 16 00 04 02 (red: remap 0..75
// of slot 0 = stored blur 8 of smoothstep of sine bump of sine bump of radial gradient 2),
// 1E 00 8E 80 (green: remap 0..142 of slot 0), 1E 00 F3 80 (blue), 00 (alpha: fill 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Builds the image: for tree k, row r, column c, byte r * pitch + c * 4 + o of the pixels gets
// the tree's value at (c, r), o = 2, 1, 0, 3 for red, green, blue, alpha. Bytes of a row past its
// first 1024 are untouched. pitch is in bytes, at least 1024. The program must be well formed
// (it is not checked and has no length); returns 1.
int buildTexture(const unsigned char* program, std::uint32_t* pixels, int pitch);

// Checks the whole program first and evaluates it only if it is well formed. On rejection it
// writes no pixel, returns false and sets error to "offset N: reason" (N is a byte offset into
// the program). Rejected: an operator index naming no operator (19, 34..63), more than 128
// storing nodes, a reference to an empty or unfinished slot, a program that ends inside a node,
// trees nested deeper than maxProgramDepth; also a null program or pixels and a pitch below 1024.
bool buildTextureChecked(const unsigned char* program, std::size_t length, std::uint32_t* pixels,
                         int pitch, std::string& error);

// The same checks without evaluating: returns "" for a well-formed program, else the message.
std::string checkTextureProgram(const unsigned char* program, std::size_t length);

// Nesting limit of the checked entry (a tree's root is at depth 1). Each level may hold a few
// 64 KiB channels at once, so this bounds memory and stack for untrusted programs.
inline constexpr int maxProgramDepth = 64;

// The two programs the demo builds at start-up.
extern const unsigned char marbleProgram[55];
extern const unsigned char ringsProgram[22];
