#include "platform/d3dx/d3dx9.h"

#include "platform/d3dx/imagedecode.h"
#include "platform/d3dx/imageheader.h"

#include <algorithm>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

struct textureRelease {
    void operator()(IDirect3DTexture9* texture) const { texture->Release(); }
};
using texturePtr = std::unique_ptr<IDirect3DTexture9, textureRelease>;

// What is read before deciding whether the rest is worth reading: the signature and, for all
// but a JPEG with long metadata first, the header with the image's size.
constexpr std::size_t headBytes = 64 * 1024;

// The bytes of a file that can be an image the loader takes: a regular file (not a device or a
// pipe, which could go on for ever) that starts with a PNG or JPEG signature, no longer than the
// largest accepted image can need (imageheader.h), and, when its header is among the first bytes,
// no larger than d3dxMaxImageSide on a side and no longer than its own size can need. What fails
// is refused after reading its first bytes at most.
bool readImageFile(const char* path, std::vector<unsigned char>& bytes)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > imageFileBound(d3dxMaxImageSide, d3dxMaxImageSide))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.resize(std::size_t(std::min<std::uintmax_t>(size, headBytes)));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (in.gcount() != std::streamsize(bytes.size()) ||
        imageKindOf(bytes.data(), bytes.size()) == imageKind::unknown)
        return false;
    const imageHeader header = readImageHeader(bytes.data(), bytes.size());
    if (header.kind != imageKind::unknown &&
        (header.width > d3dxMaxImageSide || header.height > d3dxMaxImageSide ||
         size > imageFileBound(header.width, header.height)))
        return false;
    const std::size_t head = bytes.size();
    bytes.resize(std::size_t(size));
    in.read(reinterpret_cast<char*>(bytes.data() + head), std::streamsize(size - head));
    return in.gcount() == std::streamsize(size - head);
}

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
    if (!readImageFile(path, bytes))
        return D3DXERR_INVALIDDATA;
    decodedImage decoded;
    if (!decodeImage(bytes.data(), bytes.size(), d3dxMaxImageSide, decoded))
        return D3DXERR_INVALIDDATA;
    bytes = {};
    imageLevel& image = decoded.top;

    // Level count 0: the device makes the full chain down to 1 x 1.
    IDirect3DTexture9* created = nullptr;
    if (const HRESULT hr = device->CreateTexture(
            static_cast<UINT>(image.width), static_cast<UINT>(image.height), 0, 0,
            decoded.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &created, nullptr);
        hr != D3D_OK)
        return hr;
    texturePtr result(created);
    const UINT levels = result->GetLevelCount();
    for (UINT index = 0; index < levels; ++index) {
        if (index > 0)
            image = halveLevel(image);
        if (const HRESULT hr = fillLevel(result.get(), index, image); hr != D3D_OK)
            return hr;
    }
    *texture = result.release();
#ifdef __GLIBC__
    // The file's bytes and the decoded levels are freed by now; glibc keeps blocks of their size
    // (megabytes) for reuse instead of giving them back, which would hold the whole start-up's
    // transient memory as resident.
    malloc_trim(0);
#endif
    return D3D_OK;
}
