// Pre-transformed quads in pixels of the bound target: a textured, coloured rectangle for image
// layers, and a full-target quad with a second, turned and inset texture-coordinate set for the
// feedback blur.
//
// Coordinates are used as given: pixel centres sit on integer coordinates, so (0, 0)–(w, h)
// covers a w × h target exactly, with no half-pixel shift.
#pragma once

#include "d3d/math.h"

#include <d3d9.h>

class device;

// A pre-transformed, coloured vertex with one texture-coordinate pair (FVF 0x144), as image
// layers and glyphs are drawn.
struct screenVertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float u, v;
};
static_assert(sizeof(screenVertex) == 28);
constexpr DWORD screenVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class screenquad {
public:
    explicit screenquad(device* dev);

    // The rectangle (xa, ya)–(xb, yb) with texture coordinates (ua, va)–(ub, vb), at z 1. Draws
    // with depth test, culling and lighting off, then leaves the depth test on (LESS, writing)
    // and counter-clockwise culling; texture, stage and blend states are the caller's.
    void drawQuad(float xa, float ya, float xb, float yb, float ua, float va, float ub, float vb,
                  const colorf& colour);

    // A w × h quad at z 0: first coordinates 0..1, second coordinates inset by the margins
    // (1 - 1/(m + 1) + 0.0035 on each side) and turned by angle about (cu, cv). Changes no state.
    void drawTwoStageQuad(DWORD colour, float marginLeft, float marginRight, float marginTop,
                          float marginBottom, float angle, float cu, float cv, float w, float h);

    device* dev;
};
