#include "platform/d3dx/imageheader.h"

#include <cstdint>
#include <cstring>

namespace {

std::uint32_t bigEndian32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

unsigned bigEndian16(const unsigned char* p)
{
    return (unsigned(p[0]) << 8) | unsigned(p[1]);
}

imageHeader readPng(const unsigned char* data, std::size_t size)
{
    // Signature (8 bytes), then the IHDR chunk: length (4), "IHDR", width (4), height (4).
    if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return {};
    const std::uint32_t width = bigEndian32(data + 16);
    const std::uint32_t height = bigEndian32(data + 20);
    // The format allows up to 2^31 - 1; larger values are corrupt.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return {};
    return {imageKind::png, static_cast<int>(width), static_cast<int>(height)};
}

// Start-of-frame markers: C0 to CF except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
// conditioning).
bool isStartOfFrame(unsigned marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

imageHeader readJpeg(const unsigned char* data, std::size_t size)
{
    std::size_t at = 2; // after the start-of-image marker
    while (at + 4 <= size) {
        if (data[at] != 0xFF)
            return {};
        const unsigned marker = data[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
            at += 2;
            continue;
        }
        // End of image, or scan data before any frame; or FF 00, which is no marker at all
        // (the decoder skips it as junk and reads on, so a segment length read after it could
        // lead past the frame that the decoder will use).
        if (marker == 0xD9 || marker == 0xDA || marker == 0x00)
            return {};
        const unsigned length = bigEndian16(data + at + 2);
        if (length < 2)
            return {};
        if (isStartOfFrame(marker)) {
            // Length (2), precision (1), height (2), width (2), components (1).
            if (length < 8 || at + 10 > size)
                return {};
            const int height = static_cast<int>(bigEndian16(data + at + 5));
            const int width = static_cast<int>(bigEndian16(data + at + 7));
            if (width == 0 || height == 0)
                return {};
            const bool arithmetic = marker >= 0xC9;
            return {imageKind::jpeg, width, height, data[at + 9], arithmetic};
        }
        at += 2 + length;
    }
    return {};
}

} // namespace

imageKind imageKindOf(const unsigned char* data, std::size_t size)
{
    static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!data)
        return imageKind::unknown;
    if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0)
        return imageKind::png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return imageKind::jpeg;
    return imageKind::unknown;
}

bool holdsDeclaredImage(const unsigned char* data, std::size_t size, const imageHeader& header)
{
    const std::uint64_t pixels = std::uint64_t(header.width) * std::uint64_t(header.height);
    if (header.kind == imageKind::jpeg)
        return header.arithmetic || std::uint64_t(size) * 8 * 64 >= pixels;
    if (header.kind != imageKind::png || size < 29)
        return false;
    static constexpr int channels[7] = {1, 0, 3, 1, 2, 0, 4}; // by colour type; 0: none
    const int colourType = data[25];
    const int bitsPerPixel = data[24] * (colourType < 7 ? channels[colourType] : 0);
    const std::uint64_t rowBytes =
        std::uint64_t(header.height) + (pixels * std::uint64_t(bitsPerPixel) + 7) / 8;
    constexpr std::uint32_t chunkLimit = 8000000; // libpng's PNG_USER_CHUNK_MALLOC_MAX
    std::uint64_t idat = 0;
    for (std::size_t at = 8; at + 8 <= size;) {
        const std::uint32_t length = bigEndian32(data + at);
        const bool isIdat = std::memcmp(data + at + 4, "IDAT", 4) == 0;
        if (std::uint64_t(at) + 12 + length > size || (!isIdat && length > chunkLimit))
            return false;
        if (isIdat)
            idat += length;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0)
            break;
        at += 12 + std::size_t(length);
    }
    return rowBytes <= 1032 * idat + 1032;
}

imageHeader readImageHeader(const unsigned char* data, std::size_t size)
{
    switch (imageKindOf(data, size)) {
    case imageKind::png: return readPng(data, size);
    case imageKind::jpeg: return readJpeg(data, size);
    default: return {};
    }
}

std::uint64_t imageFileBound(int width, int height)
{
    const std::uint64_t w = std::uint64_t(width > 0 ? width : 0);
    const std::uint64_t h = std::uint64_t(height > 0 ? height : 0);
    return 2 * h * (1 + 8 * w) + (std::uint64_t(1) << 20);
}
