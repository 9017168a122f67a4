// Pixels in and out of the stand-in device for tests: textures from ARGB values, surfaces read
// back as ARGB (row 0 at the top), and image files written and read.
#pragma once

#include <d3d9.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qevtest {

// A managed one-level texture whose level 0 holds `argb` (w × h values, rows from the top).
// Expects creation and locking to succeed; null when creation fails.
IDirect3DTexture9* makeTexture(IDirect3DDevice9* dev, UINT w, UINT h,
                               const std::vector<std::uint32_t>& argb,
                               D3DFORMAT format = D3DFMT_A8R8G8B8);

// The surface's pixels; expects the read to succeed.
std::vector<std::uint32_t> readSurface(IDirect3DSurface9* surface);

// Writes w × h ARGB values as a JPEG (quality 95) when the path ends in ".jpg", else as a PNG;
// without `alpha`, as RGB. False when it cannot (SDL_GetError says why).
bool saveImage(const std::vector<std::uint32_t>& argb, int w, int h, const std::string& path,
               bool alpha = true);

struct image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb; // rows from the top
    std::uint32_t at(int x, int y) const
    {
        return argb[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// An image file's pixels as ARGB; empty when it cannot be read.
image loadImage(const std::string& path);

} // namespace qevtest
