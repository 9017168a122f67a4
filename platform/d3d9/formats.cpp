/*
 * Maps a Direct3D format to its OpenGL storage, transfer layout and swizzle through one constant
 * table, and answers from that table whether a resource can be made. formatUsable looks the row up
 * with findFormat, rejects what GL or the fault seam withholds, then checks the usage bits against
 * the row's flags for the resource type. A format without a row is unsupported.
 */
#include "platform/d3d9/formats.h"

#include "platform/core/faults.h"

namespace qev_d3d9 {

namespace {

constexpr GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

// clang-format off
const formatInfo formats[] = {
    // format           bpp internal              upload             type                    swizzle                               tex    rt     depth  stencil alpha
    {D3DFMT_A8R8G8B8,   4, GL_RGBA8,             glapi::bgraUpload, glapi::bgraUploadType,  {rgba[0], rgba[1], rgba[2], rgba[3]}, true,  true,  false, false,  true},
    {D3DFMT_X8R8G8B8,   4, GL_RGBA8,             glapi::bgraUpload, glapi::bgraUploadType,  {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},  true,  true,  false, false,  false},
    {D3DFMT_A4R4G4B4,   2, GL_RGBA4,             glapi::bgraUpload, glapi::bgra4UploadType, {rgba[0], rgba[1], rgba[2], rgba[3]}, true,  false, false, false,  true},
    {D3DFMT_G16R16,     4, GL_RG16,              GL_RG,    GL_UNSIGNED_SHORT,               {GL_RED, GL_GREEN, GL_ONE, GL_ONE},   true,  true,  false, false,  false},
    {D3DFMT_D24S8,      4, GL_DEPTH24_STENCIL8,  0,        0,                               {rgba[0], rgba[1], rgba[2], rgba[3]}, false, false, true,  true,   false},
    {D3DFMT_D24X8,      4, GL_DEPTH_COMPONENT24, 0,        0,                               {rgba[0], rgba[1], rgba[2], rgba[3]}, false, false, true,  false,  false},
    {D3DFMT_D16,        2, GL_DEPTH_COMPONENT16, 0,        0,                               {rgba[0], rgba[1], rgba[2], rgba[3]}, false, false, true,  false,  false},
};
// clang-format on

} // namespace

// Returns a pointer into the static table, so it stays valid for the whole run and the caller must
// not free it.
const formatInfo* findFormat(D3DFORMAT format)
{
    for (const formatInfo& f : formats) {
        if (f.format == format)
            return &f;
    }
    return nullptr;
}

bool formatUsable(D3DFORMAT format, DWORD usage, D3DRESOURCETYPE type)
{
    const formatInfo* f = findFormat(format);
    // The null test has to come first, since the next operand reads the row.
    if (!f || !glapi::hasInternalFormat(f->internalFormat) || QEV_FAULT_WITHDRAWN(format))
        return false;
    const DWORD known =
        D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;
    // DYNAMIC and WRITEONLY pass without affecting the answer; a bit outside the four refuses the
    // request.
    if (usage & ~known)
        return false;
    switch (type) {
    case D3DRTYPE_SURFACE:
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            return f->depthStencil && !(usage & D3DUSAGE_RENDERTARGET);
        if (usage & D3DUSAGE_RENDERTARGET)
            return f->renderTarget;
        // A plain surface needs the texture flag, so D16 without DEPTHSTENCIL usage is refused
        // although its depthStencil flag is set.
        return f->texture;
    case D3DRTYPE_TEXTURE:
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            return false;
        if (usage & D3DUSAGE_RENDERTARGET)
            return f->renderTarget;
        return f->texture;
    case D3DRTYPE_VOLUMETEXTURE:
        return f->texture && !(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL));
    default: return false;
    }
}

} // namespace qev_d3d9
