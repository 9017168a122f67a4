// The surface formats the stand-in can create, and how each sits in OpenGL.
//
// Memory layouts are the API's (little-endian words): A8R8G8B8 is the bytes B, G, R, A; A4R4G4B4
// a 16-bit word with A in the top nibble; G16R16 a 16-bit R followed by a 16-bit G. Texture
// swizzles give the API's read-back of missing channels (X8R8G8B8 alpha reads 1, G16R16 gives
// blue 1 and alpha 1). Depth formats are renderbuffers and cannot be locked.
#pragma once

#include "platform/d3d9/d3d9.h"

#include "platform/d3d9/glapi.h"

namespace qev_d3d9 {

struct formatInfo {
    D3DFORMAT format;
    int bytesPerPixel;
    GLenum internalFormat;
    GLenum uploadFormat; // pixel transfer format; 0 for depth formats
    GLenum uploadType;
    GLint swizzle[4];  // GL_TEXTURE_SWIZZLE_R, G, B, A
    bool texture;      // 2D and volume textures, managed or default pool
    bool renderTarget; // level 0 of a render-target texture
    bool depthStencil; // depth-stencil surfaces
    bool stencil;      // a depth-stencil format with stencil bits
    bool hasAlpha;
};

// The entry for a format the stand-in supports, or null.
const formatInfo* findFormat(D3DFORMAT format);

// Whether a resource of `type` with `usage` can be made in `format`, after the fault seam's
// withdrawals. The answer behind CheckDeviceFormat and every creation call.
bool formatUsable(D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type);

} // namespace qev_d3d9
