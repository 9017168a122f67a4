/*
 * Stateless lookups that turn Direct3D 9 state values into GL enums, plus the vertex arithmetic
 * for a draw. Cases are matched by name because the two APIs number their values differently.
 * Where GL has no separate setting for a Direct3D choice, several inputs share one result, as the
 * anisotropic and linear filters do.
 */
#include "platform/d3d9/translate.h"

namespace qev_d3d9 {

GLenum glCompareFunc(DWORD cmp)
{
    switch (cmp) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    case D3DCMP_ALWAYS: return GL_ALWAYS;
    default: return 0;
    }
}

// GL_ZERO is itself 0, so the result alone does not tell D3DBLEND_ZERO from an unknown value.
GLenum glBlendFactor(DWORD blend)
{
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    default: return 0;
    }
}

GLenum glBlendEquation(DWORD op)
{
    switch (op) {
    case D3DBLENDOP_ADD: return GL_FUNC_ADD;                      // src + dst
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;            // src − dst
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT; // dst − src
    // GL ignores the blend factors for GL_MIN and GL_MAX.
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return 0;
    }
}

// Surfaces keep the picture's top row at GL row 0 and vertices go through unmirrored in x, so a
// triangle that turns counter-clockwise on the screen (y down) turns clockwise in GL's window
// coordinates (y up): the API's CCW faces are GL's back faces.
GLenum glCullFace(DWORD cull)
{
    switch (cull) {
    case D3DCULL_NONE: return GL_NONE;
    // Holds only while GL's front face is its default, GL_CCW.
    case D3DCULL_CW: return GL_FRONT;
    case D3DCULL_CCW: return GL_BACK;
    default: return 0;
    }
}

GLenum glAddressMode(DWORD address)
{
    switch (address) {
    case D3DTADDRESS_WRAP: return GL_REPEAT;
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    // The border colour is separate sampler state and is not set by this mode.
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return 0;
    }
}

GLenum glMagFilter(DWORD filter)
{
    switch (filter) {
    case D3DTEXF_NONE: // not a valid magnification filter; the hardware points
    case D3DTEXF_POINT: return GL_NEAREST;
    case D3DTEXF_LINEAR:
    // GL has no anisotropic filter enum; the degree of anisotropy is a separate parameter, so only
    // the linear part is expressed here.
    case D3DTEXF_ANISOTROPIC: return GL_LINEAR;
    default: return 0;
    }
}

// GL packs both choices into one enum: the first word is the filter within a level, the last the
// one between levels. Linear minification with point mips therefore gives
// GL_LINEAR_MIPMAP_NEAREST.
GLenum glMinFilter(DWORD minFilter, DWORD mipFilter)
{
    bool linear;
    switch (minFilter) {
    case D3DTEXF_NONE:
    case D3DTEXF_POINT: linear = false; break;
    case D3DTEXF_LINEAR:
    case D3DTEXF_ANISOTROPIC: linear = true; break;
    default: return 0;
    }
    switch (mipFilter) {
    // Without a mip filter GL samples the base level alone, so the texture needs no full mip chain
    // to be complete.
    case D3DTEXF_NONE: return linear ? GL_LINEAR : GL_NEAREST;
    case D3DTEXF_POINT: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case D3DTEXF_LINEAR:
    case D3DTEXF_ANISOTROPIC: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default: return 0;
    }
}

GLenum glPrimitive(DWORD type)
{
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return 0;
    }
}

// Lists spend separate vertices on each primitive while strips and fans share them: 10 triangles
// take 30 vertices as a list but 12 as a strip.
UINT vertexCount(DWORD type, UINT primitives)
{
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    // The first triangle takes three vertices and each later one adds one. A count of 0 still
    // gives 2 here, so an empty draw has to be recognised by its primitive count.
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}

} // namespace qev_d3d9
