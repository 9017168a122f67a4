/*
 * Copies a render target's pixels into a caller's vector. The constructor sizes and creates one
 * system-memory surface, and each read refills it from the target, locks it and unpacks it row by
 * row. Constructor failures surface only when read returns false.
 */
#include "d3d/readback.h"

#include <cstddef>

targetReader::targetReader(IDirect3DDevice9* d, IDirect3DSurface9* t, int scale)
    : device(d), target(t)
{
    D3DSURFACE_DESC desc{};
    // Leaves copy null and the size 0 x 0, so read stops at its first test.
    if (target->GetDesc(&desc) != D3D_OK)
        return;
    format = desc.Format;
    width = int(desc.Width) * scale;
    height = int(desc.Height) * scale;
    if (device->CreateOffscreenPlainSurface(UINT(width), UINT(height), format, D3DPOOL_SYSTEMMEM,
                                            &copy, nullptr) != D3D_OK)
        copy = nullptr;
}

targetReader::~targetReader()
{
    if (copy)
        copy->Release();
}

bool targetReader::read(std::vector<std::uint32_t>& argb)
{
    D3DLOCKED_RECT locked{};
    if (!copy || device->GetRenderTargetData(target, copy) != D3D_OK ||
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return false;
    argb.resize(std::size_t(width) * std::size_t(height));
    // A format without alpha leaves its fourth byte undefined: read as opaque.
    const std::uint32_t opaque = format == D3DFMT_A8R8G8B8 ? 0u : 0xFF000000u;
    for (int y = 0; y < height; ++y) {
        // Pitch is in bytes and may exceed width * 4, so rows are stepped by it, while the output
        // is packed tight.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const unsigned char*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch);
        std::uint32_t* out = argb.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x)
            out[x] = row[x] | opaque;
    }
    copy->UnlockRect();
    return true;
}
