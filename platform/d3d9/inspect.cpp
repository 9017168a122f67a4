#include "platform/d3d9/inspect.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/globject.h"

namespace qev_d3d9 {

HRESULT readBack(IDirect3DSurface9* s, std::vector<std::uint32_t>& argb)
{
    auto* surf = static_cast<surface*>(s);
    if (!surf || !surf->owner || surf->what == surface::kind::depthStencil)
        return D3DERR_INVALIDCALL;
    device* d = surf->owner;
    d->activate();
    if (!d->bindForRead(surf))
        return D3DERR_INVALIDCALL;
    const pixelScale scale = d->scaleFor(surf->desc.Usage);
    const GLsizei w = scale.gl(surf->desc.Width), h = scale.gl(surf->desc.Height);
    argb.assign(size_t(w) * size_t(h), 0);
    // Rows are stored top first, so GL's row order is the picture's.
    if (surf->desc.Format == D3DFMT_G16R16) {
        std::vector<std::uint16_t> rg(size_t(w) * size_t(h) * 2);
        QEV_GL(glReadPixels(0, 0, w, h, GL_RG, GL_UNSIGNED_SHORT, rg.data()));
        for (size_t i = 0; i < argb.size(); ++i)
            argb[i] = 0xFF000000u | (std::uint32_t(rg[2 * i] >> 8) << 16) |
                      (std::uint32_t(rg[2 * i + 1] >> 8) << 8);
        return D3D_OK;
    }
    QEV_GL(glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data()));
    if (!surf->info->hasAlpha) {
        for (std::uint32_t& p : argb)
            p |= 0xFF000000u;
    }
    return D3D_OK;
}

int compiledProgramCount()
{
    device* d = device::live();
    return d ? d->compiledPrograms() : 0;
}

int failedProgramCount()
{
    device* d = device::live();
    return d ? d->failedPrograms() : 0;
}

std::uint64_t glCallCount()
{
    return glCalls;
}

long liveGlObjectCount()
{
    return liveGlNames;
}

} // namespace qev_d3d9
