// The suites' window, device and read-back on Windows: what tests/support/gpu.cpp and pixels.cpp
// give over the stand-in, here over the system's Direct3D 9 through the API alone. A read-back
// goes through GetRenderTargetData into a system-memory surface, then LockRect.
#include "tests/support/gpu.h"
#include "tests/support/pixels.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdio>
#include <cstring>

namespace qevtest {

gpu::gpu(const gpuOptions& options)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "qev test";
    RegisterClassA(&wc);
    // The client area is the back buffer's size.
    RECT r = {0, 0, options.width, options.height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    window =
        CreateWindowA(wc.lpszClassName, options.title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                      r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) {
        why = "CreateWindow failed";
        return;
    }
    makeDevice(options);
}

gpu::~gpu()
{
    releaseDevice();
    if (window)
        DestroyWindow(window);
}

std::vector<std::uint32_t> readSurface(IDirect3DSurface9* surface)
{
    std::vector<std::uint32_t> argb;
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(surface->GetDesc(&desc), D3D_OK);
    IDirect3DDevice9* dev = nullptr;
    EXPECT_EQ(surface->GetDevice(&dev), D3D_OK);
    if (!dev)
        return argb;
    // A render target's pixels come across into a system-memory copy; other surfaces lock.
    IDirect3DSurface9* copy = surface;
    if (desc.Usage & D3DUSAGE_RENDERTARGET) {
        copy = nullptr;
        EXPECT_EQ(dev->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                   D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        if (copy && dev->GetRenderTargetData(surface, copy) != D3D_OK) {
            ADD_FAILURE() << "GetRenderTargetData failed";
            copy->Release();
            copy = nullptr;
        }
    }
    dev->Release();
    if (!copy)
        return argb;
    D3DLOCKED_RECT locked{};
    if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        argb.resize(std::size_t(desc.Width) * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
            std::uint32_t* out = &argb[std::size_t(y) * desc.Width];
            std::memcpy(out, row, std::size_t(desc.Width) * 4);
            for (UINT x = 0; x < desc.Width; ++x) {
                std::uint32_t& p = out[x];
                // As the stand-in's read-back gives them: no alpha reads 0xFF, G16R16 its
                // channels' high bytes.
                if (desc.Format == D3DFMT_X8R8G8B8)
                    p |= 0xFF000000u;
                else if (desc.Format == D3DFMT_G16R16)
                    p = 0xFF000000u | ((p >> 8) & 0xFFu) << 16 | (p >> 24) << 8;
            }
        }
        copy->UnlockRect();
    } else {
        ADD_FAILURE() << "LockRect failed";
    }
    if (copy != surface)
        copy->Release();
    return argb;
}

bool saveImage(const std::vector<std::uint32_t>& argb, int w, int h, const std::string& path,
               bool alpha)
{
    if (w <= 0 || h <= 0 || argb.size() < std::size_t(w) * std::size_t(h))
        return false;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t p : argb) {
        bytes.insert(bytes.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
        if (alpha)
            bytes.push_back(std::uint8_t(p >> 24));
    }
    const int channels = alpha ? 4 : 3;
    return path.ends_with(".jpg")
               ? stbi_write_jpg(path.c_str(), w, h, channels, bytes.data(), 95) != 0
               : stbi_write_png(path.c_str(), w, h, channels, bytes.data(), w * channels) != 0;
}

} // namespace qevtest
