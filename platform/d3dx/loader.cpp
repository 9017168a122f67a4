#include "platform/d3dx/d3dx9.h"

#include "platform/d3dx/imageheader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

struct surfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using surfacePtr = std::unique_ptr<SDL_Surface, surfaceFree>;

struct textureRelease {
    void operator()(IDirect3DTexture9* texture) const { texture->Release(); }
};
using texturePtr = std::unique_ptr<IDirect3DTexture9, textureRelease>;

bool readFile(const char* path, std::vector<unsigned char>& bytes)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool hasAlpha(const SDL_Surface* surface)
{
    return SDL_ISPIXELFORMAT_ALPHA(surface->format->format) || surface->format->Amask != 0 ||
           SDL_HasColorKey(const_cast<SDL_Surface*>(surface));
}

// One 32-bit ARGB image level.
struct level {
    int width;
    int height;
    std::vector<std::uint32_t> argb;
};

// The next smaller level: each texel the average of the (up to) 2 × 2 texels above it, per
// channel, rounded to nearest.
level halve(const level& from)
{
    level to{from.width > 1 ? from.width / 2 : 1, from.height > 1 ? from.height / 2 : 1, {}};
    to.argb.resize(static_cast<std::size_t>(to.width) * to.height);
    const int stepX = from.width > 1 ? 1 : 0;
    const int stepY = from.height > 1 ? 1 : 0;
    for (int y = 0; y < to.height; ++y) {
        for (int x = 0; x < to.width; ++x) {
            const std::uint32_t* row0 = &from.argb[static_cast<std::size_t>(2 * y) * from.width];
            const std::uint32_t* row1 = row0 + static_cast<std::size_t>(stepY) * from.width;
            const std::uint32_t texels[4] = {row0[2 * x], row0[2 * x + stepX], row1[2 * x],
                                              row1[2 * x + stepX]};
            std::uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                std::uint32_t sum = 2;
                for (std::uint32_t t : texels)
                    sum += (t >> shift) & 0xFF;
                out |= (sum / 4) << shift;
            }
            to.argb[static_cast<std::size_t>(y) * to.width + x] = out;
        }
    }
    return to;
}

HRESULT fillLevel(IDirect3DTexture9* texture, UINT index, const level& image)
{
    D3DLOCKED_RECT locked{};
    if (const HRESULT hr = texture->LockRect(index, &locked, nullptr, 0); hr != D3D_OK)
        return hr;
    auto* bytes = static_cast<unsigned char*>(locked.pBits);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(bytes + static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                    &image.argb[static_cast<std::size_t>(y) * image.width],
                    static_cast<std::size_t>(image.width) * 4);
    return texture->UnlockRect(index);
}

} // namespace

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* device, const char* path,
                                   IDirect3DTexture9** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device || !path)
        return D3DERR_INVALIDCALL;

    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes))
        return D3DXERR_INVALIDDATA;
    const imageHeader header = readImageHeader(bytes.data(), bytes.size());
    if (header.kind == imageKind::unknown || bytes.size() > INT_MAX || header.width > d3dxMaxImageSide ||
        header.height > d3dxMaxImageSide)
        return D3DXERR_INVALIDDATA;

    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!source)
        return E_OUTOFMEMORY;
    surfacePtr decoded(header.kind == imageKind::png ? IMG_LoadPNG_RW(source)
                                                     : IMG_LoadJPG_RW(source));
    SDL_RWclose(source);
    if (!decoded || decoded->w != header.width || decoded->h != header.height)
        return D3DXERR_INVALIDDATA;

    const bool alpha = hasAlpha(decoded.get());
    // ARGB8888 words are A8R8G8B8 texels; a transparent palette entry becomes alpha 0.
    surfacePtr converted(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!converted)
        return E_OUTOFMEMORY;

    level image{converted->w, converted->h, {}};
    image.argb.resize(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const unsigned char*>(converted->pixels) +
            static_cast<std::ptrdiff_t>(y) * converted->pitch);
        for (int x = 0; x < image.width; ++x)
            image.argb[static_cast<std::size_t>(y) * image.width + x] =
                alpha ? row[x] : (row[x] | 0xFF000000u);
    }
    converted.reset();
    decoded.reset();

    // Level count 0: the device makes the full chain down to 1 x 1.
    IDirect3DTexture9* created = nullptr;
    if (const HRESULT hr = device->CreateTexture(
            static_cast<UINT>(image.width), static_cast<UINT>(image.height), 0, 0,
            alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &created, nullptr);
        hr != D3D_OK)
        return hr;
    texturePtr result(created);
    const UINT levels = result->GetLevelCount();
    for (UINT index = 0; index < levels; ++index) {
        if (index > 0)
            image = halve(image);
        if (const HRESULT hr = fillLevel(result.get(), index, image); hr != D3D_OK)
            return hr;
    }
    *texture = result.release();
    return D3D_OK;
}
