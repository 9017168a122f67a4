/*
 * Turns a 32-bit image into a managed Direct3D texture with its mip levels. The constructor keeps
 * a copy of the pixels, creates the texture and calls upload, which fills level 0 from that copy
 * and each further level from the one before it through reduceImage.
 */
#include "d3d/dxtexture.h"

#include "app/debuglog.h"
#include "app/exception.h"

#include <algorithm>
#include <cstring>

namespace {

// Each byte halved, rounding down, without carries between bytes.
inline std::uint32_t half(std::uint32_t v)
{
    // The mask clears the bit that each byte receives from its upper neighbour: 0x0100 shifts to
    // 0x0080 and becomes 0.
    return (v >> 1) & 0x7F7F7F7Fu;
}

} // namespace

// Averages 2 × 2 pixels per byte, halving before each addition so that no sum passes 254. Four
// pixels of 255 give 127 + 127 = 254 at both steps.
std::vector<std::uint32_t> reduceImage(const std::vector<std::uint32_t>& image, int w, int h)
{
    const int ow = std::max(w >> 1, 1), oh = std::max(h >> 1, 1);
    std::vector<std::uint32_t> out(std::size_t(ow) * oh);
    for (int y = 0; y < oh; ++y) {
        const std::uint32_t* top = &image[std::size_t(std::min(2 * y, h - 1)) * w];
        const std::uint32_t* bottom = &image[std::size_t(std::min(2 * y + 1, h - 1)) * w];
        for (int x = 0; x < ow; ++x) {
            // The clamp matters when w is 1: both indices are 0 and the only column counts twice.
            // With a width of 5 the last column is left out.
            const int left = std::min(2 * x, w - 1), right = std::min(2 * x + 1, w - 1);
            const std::uint32_t upper = half(top[left]) + half(top[right]);
            const std::uint32_t lower = half(bottom[left]) + half(bottom[right]);
            out[std::size_t(y) * ow + x] = half(upper) + half(lower);
        }
    }
    return out;
}

texture::texture(device* dev, const std::uint32_t* source, int width, int height, int levels)
    : levels(levels), dev(dev), d3dTexture(nullptr),
      pixels(source, source + std::size_t(width) * height), width(width), height(height)
{
    // The member levels keeps the -1; only the creation call sees 8.
    const UINT createLevels = levels == -1 ? 8 : UINT(levels);
    if (dev->d3ddev->CreateTexture(UINT(width), UINT(height), createLevels, 0,
                                   dev->presentParameters.BackBufferFormat, D3DPOOL_MANAGED,
                                   &d3dTexture, nullptr) != D3D_OK)
        QEV_THROW_D3D();
    try {
        upload();
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the texture is released
        // here.
        d3dTexture->Release();
        throw;
    }
}

texture::~texture()
{
    debugLog("entering ~texture..");
    if (d3dTexture)
        d3dTexture->Release();
    debugLog("leaving ~texture..");
}

void texture::upload()
{
    // Works on a copy, so pixels stays at full size and a repeated upload starts from the original
    // image.
    std::vector<std::uint32_t> image = pixels;
    int w = width, h = height;
    // The level count is read again each time round, as the texture reports it.
    for (UINT k = 0; k < d3dTexture->GetLevelCount(); ++k) {
        D3DLOCKED_RECT locked;
        if (d3dTexture->LockRect(k, &locked, nullptr, 0) != D3D_OK)
            QEV_THROW_D3D();
        if (k > 0) {
            // Needs the previous level's w and h, so they are halved only afterwards.
            image = reduceImage(image, w, h);
            w = std::max(w >> 1, 1);
            h = std::max(h >> 1, 1);
        }
        auto* bytes = static_cast<unsigned char*>(locked.pBits);
        // Row by row, because Pitch may be larger than w * 4.
        for (int y = 0; y < h; ++y)
            std::memcpy(bytes + std::size_t(y) * locked.Pitch, &image[std::size_t(y) * w],
                        std::size_t(w) * 4);
        d3dTexture->UnlockRect(k);
    }
}
