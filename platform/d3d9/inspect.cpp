/*
 * Each function here reaches the renderer through a device: readBack through the surface's owner,
 * the counters through device::current(). Where no device is live, the device's own figures come
 * back as zero, while the two GL counters are still returned, as they do not belong to a device.
 * The results are plain copies, so a caller can keep them after the device has gone on.
 */
#include "platform/d3d9/inspect.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/globject.h"

namespace qev_d3d9 {

HRESULT readBack(IDirect3DSurface9* s, std::vector<std::uint32_t>& argb)
{
    auto* surf = static_cast<surface*>(s);
    if (!surf || !surf->owner || surf->what == surface::kind::depthStencil ||
        surf->what == surface::kind::systemMemory)
        return D3DERR_INVALIDCALL;
    device* d = surf->owner;
    d->activate();
    // The usage decides the scale, and the buffer must be sized with that same scale, since
    // readPixels writes through a bare pointer.
    const pixelScale scale = d->scaleFor(surf->desc.Usage);
    argb.assign(size_t(scale.gl(surf->desc.Width)) * size_t(scale.gl(surf->desc.Height)), 0);
    if (!d->run([&] { return d->readPixels(surf, argb.data()); }))
        return D3DERR_INVALIDCALL;
    // Worked example: 0x80004000 holds red 0x4000 and green 0x8000, and becomes 0xFF408000.
    if (surf->desc.Format == D3DFMT_G16R16) {
        // Two 16-bit channels, red in the low half: their high bytes, blue 0.
        for (std::uint32_t& p : argb)
            p = 0xFF000000u | ((p >> 8) & 0xFFu) << 16 | (p >> 24) << 8;
        return D3D_OK;
    }
    if (!surf->info->hasAlpha) {
        for (std::uint32_t& p : argb)
            p |= 0xFF000000u;
    }
    return D3D_OK;
}

int compiledProgramCount()
{
    device* d = device::current();
    return d ? d->compiledPrograms() : 0;
}

#ifdef QEV_FAULT_SEAM
int failedProgramCount()
{
    device* d = device::current();
    return d ? d->failedPrograms() : 0;
}
#endif

std::uint64_t glCallCount()
{
    // finish comes before the counter is read, so that the count is taken after the device's
    // outstanding work.
    if (device* d = device::current())
        d->finish();
    return glCalls;
}

long liveGlObjectCount()
{
    if (device* d = device::current())
        d->finish();
    return liveGlNames;
}

memoryUse liveMemoryUse()
{
    device* d = device::current();
    return d ? d->memory() : memoryUse{};
}

} // namespace qev_d3d9
