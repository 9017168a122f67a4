// Translations from the API's enumerations to OpenGL's, one small exhaustive switch each.
//
// The invalid-value policy: a value outside the API's set translates to 0. The setters store any
// value, as the API does (the getters return it), and the draw path draws such a state as its
// default (apistate.cpp) instead; GL_NONE, culling off, is 0 too, so D3DCULL_NONE is asked for
// by name. Primitive types are checked by the draw calls, which refuse
// an unknown one with D3DERR_INVALIDCALL.
#pragma once

#include "platform/d3d9/d3d9.h"

#include "platform/d3d9/glapi.h"

namespace qev_d3d9 {

GLenum glCompareFunc(DWORD cmp);     // D3DCMPFUNC
GLenum glBlendFactor(DWORD blend);   // D3DBLEND
GLenum glBlendEquation(DWORD op);    // D3DBLENDOP; REVSUBTRACT is destination − source
GLenum glCullFace(DWORD cull);       // D3DCULL, screen winding; GL_NONE when off
GLenum glAddressMode(DWORD address); // D3DTEXTUREADDRESS
GLenum glMagFilter(DWORD filter);    // D3DTEXTUREFILTERTYPE of MAGFILTER
GLenum glMinFilter(DWORD minFilter, DWORD mipFilter); // MINFILTER with MIPFILTER
GLenum glPrimitive(DWORD type); // D3DPRIMITIVETYPE (GL_POINTS is 0 too: check the type)
// Vertices drawn for `primitives` primitives of `type`; 0 for an unknown type.
UINT vertexCount(DWORD type, UINT primitives);

} // namespace qev_d3d9
