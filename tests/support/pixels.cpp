#include "tests/support/pixels.h"

#include "platform/d3d9/inspect.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>

namespace qevtest {

IDirect3DTexture9* makeTexture(IDirect3DDevice9* dev, UINT w, UINT h,
                               const std::vector<std::uint32_t>& argb, D3DFORMAT format)
{
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    if (!t)
        return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    if (!locked.pBits)
        return t;
    for (UINT y = 0; y < h; ++y) {
        auto* row = static_cast<std::uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        std::memcpy(row, &argb[size_t(y) * w], size_t(w) * 4);
    }
    t->UnlockRect(0);
    return t;
}

std::vector<std::uint32_t> readSurface(IDirect3DSurface9* surface)
{
    std::vector<std::uint32_t> argb;
    EXPECT_EQ(qev_d3d9::readBack(surface, argb), D3D_OK);
    return argb;
}

std::vector<std::uint32_t> readTarget(device* dev, int target)
{
    return readSurface(dev->targetSurfaces[target]);
}

bool savePng(const std::vector<std::uint32_t>& argb, int w, int h, const std::string& path)
{
    if (argb.size() < size_t(w) * size_t(h))
        return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb.data()),
                                                        w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return false;
    const bool saved = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return saved;
}

} // namespace qevtest
