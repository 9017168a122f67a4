// The image decoders over stb_image, for the Windows build: linked in, so the program needs no
// DLL that a stock Windows lacks. PNG decodes to the same pixels as libpng for 8-bit files; a
// 16-bit sample keeps its high byte, and a JPEG may differ from libjpeg-turbo's by a level where
// the two inverse transforms round differently.
#include "platform/d3dx/imagecodecs.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_NO_FAILURE_STRINGS
#include <stb_image.h>

namespace {

struct pixelsFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

std::uint32_t bigEndian32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

// Whether a PNG carries alpha: a colour type with an alpha channel (4, 6), or a tRNS chunk
// before the image data. stb_image applies tRNS but does not say whether the file had one.
bool pngHasAlpha(const unsigned char* data, std::size_t size)
{
    if (size < 33)
        return false;
    if (data[25] & 4) // IHDR's colour type, after the signature and the chunk's length and type
        return true;
    std::size_t at = 8;
    while (at + 8 <= size) {
        const std::uint32_t length = bigEndian32(data + at);
        const unsigned char* type = data + at + 4;
        if (std::memcmp(type, "tRNS", 4) == 0)
            return true;
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0)
            return false;
        if (length > size - at - 8 || size - at - 8 - length < 4) // data and CRC
            return false;
        at += 12 + std::size_t(length);
    }
    return false;
}

// The decoder's R, G, B, A bytes as ARGB words.
bool decodeToArgb(const unsigned char* data, std::size_t size, decodedImage& image)
{
    if (size > INT_MAX)
        return false;
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, pixelsFree> pixels(
        stbi_load_from_memory(data, int(size), &width, &height, &channels, 4));
    if (!pixels)
        return false;
    image.top.width = width;
    image.top.height = height;
    image.top.argb.resize(std::size_t(width) * std::size_t(height));
    const stbi_uc* p = pixels.get();
    for (std::uint32_t& texel : image.top.argb) {
        texel = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[0]) << 16) |
                (std::uint32_t(p[1]) << 8) | std::uint32_t(p[2]);
        p += 4;
    }
    return true;
}

} // namespace

bool decodePng(const unsigned char* data, std::size_t size, decodedImage& image)
{
    image.alpha = pngHasAlpha(data, size);
    return decodeToArgb(data, size, image);
}

bool decodeJpeg(const unsigned char* data, std::size_t size, decodedImage& image)
{
    image.alpha = false;
    return decodeToArgb(data, size, image);
}
