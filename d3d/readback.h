// A render target's drawn pixels read back as any program reads them: copied into a system-memory
// surface with GetRenderTargetData, then locked. The copy is made once and serves every read.
//
//     targetReader reader(dev->d3ddev, dev->targetSurfaces[0], scale);
//     std::vector<std::uint32_t> argb;
//     if (reader.read(argb)) ...   // reader.width × reader.height, top row first
#pragma once

#include <cstdint>
#include <d3d9.h>
#include <vector>

class targetReader {
public:
    // `scale` times the target's size: the render scale the device draws at (1 on a device that
    // has none), so that every drawn pixel comes across.
    targetReader(IDirect3DDevice9* device, IDirect3DSurface9* target, int scale);
    ~targetReader();
    targetReader(const targetReader&) = delete;
    targetReader& operator=(const targetReader&) = delete;

    // ARGB, top row first; a format without alpha reads as opaque. False when the device refuses
    // the copy or the lock (or could not make the copy's surface).
    bool read(std::vector<std::uint32_t>& argb);

    int width = 0, height = 0;

private:
    IDirect3DDevice9* device;
    IDirect3DSurface9* target;
    IDirect3DSurface9* copy = nullptr;
    D3DFORMAT format = D3DFMT_X8R8G8B8;
};
