#include "platform/d3dx/d3dx9.h"

#include "platform/d3dx/imagefile.h"
#include "platform/d3dx/imageprefetch.h"

#include <algorithm>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <optional>

namespace {

struct textureRelease {
    void operator()(IDirect3DTexture9* texture) const { texture->Release(); }
};
using texturePtr = std::unique_ptr<IDirect3DTexture9, textureRelease>;

HRESULT fillLevel(IDirect3DTexture9* texture, UINT index, const imageLevel& image)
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

HRESULT createTexture(IDirect3DDevice9* device, const preparedImage& image,
                      IDirect3DTexture9** texture)
{
    if (image.levels.empty())
        return D3DXERR_INVALIDDATA;
    const imageLevel& top = image.levels.front();
    // Level count 0: the device makes the full chain down to 1 x 1, as many levels as prepared.
    IDirect3DTexture9* created = nullptr;
    if (const HRESULT hr = device->CreateTexture(
            static_cast<UINT>(top.width), static_cast<UINT>(top.height), 0, 0,
            image.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &created, nullptr);
        hr != D3D_OK)
        return hr;
    texturePtr result(created);
    const UINT levels = std::min(UINT(result->GetLevelCount()), UINT(image.levels.size()));
    for (UINT index = 0; index < levels; ++index)
        if (const HRESULT hr = fillLevel(result.get(), index, image.levels[index]); hr != D3D_OK)
            return hr;
    *texture = result.release();
    return D3D_OK;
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

    // An image larger than the device's largest texture is refused as absent, before it is decoded
    // when it was not prepared ahead.
    D3DCAPS9 caps{};
    const int maxSide = device->GetDeviceCaps(&caps) == D3D_OK
                            ? int(std::min({UINT(caps.MaxTextureWidth), UINT(caps.MaxTextureHeight),
                                            UINT(d3dxMaxImageSide)}))
                            : d3dxMaxImageSide;
    HRESULT hr = D3D_OK;
    {
        std::optional<preparedImage> image = takePrefetchedImage(path);
        if (!image)
            image = prepareImageFile(path, maxSide);
        else if (!image->levels.empty() &&
                 (image->levels.front().width > maxSide || image->levels.front().height > maxSide))
            image->levels.clear();
        hr = createTexture(device, *image, texture);
    }
#ifdef __GLIBC__
    // The file's bytes and the decoded levels are freed by now, whichever thread made them; glibc
    // keeps blocks of their size (megabytes) for reuse instead of giving them back, which would
    // hold the whole start-up's transient memory as resident. The trim gives back the free pages
    // of every thread's arena, all but the free top of a worker's, which glibc gives back only
    // past its trim threshold (a few MiB once large blocks have come and gone).
    malloc_trim(0);
#endif
    return hr;
}
