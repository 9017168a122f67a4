/*
 * Locates the whole MPEG audio frames in a byte buffer by reading headers only, without decoding
 * any audio. After skipping a leading tag, the search tries successive byte offsets until one
 * header leads to a second that matches, then hops from frame to frame by computed length.
 * parseHeader checks no bounds, so findMpegFrames makes sure four bytes remain before each call.
 */
#include "platform/media/mpegframes.h"

namespace {

// Kilobits per second by [version is MPEG-1 ? 0 : 1][layer - 1][index]; index 0 (free format)
// and 15 (invalid) are not accepted.
constexpr int bitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};

// Hz by [version bits][index]: version 0 is MPEG-2.5, 2 MPEG-2, 3 MPEG-1 (1 is reserved).
constexpr int sampleRates[4][3] = {
    {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

struct frameHeader {
    int version = 0;
    int layer = 0;
    int sampleRate = 0;
    std::size_t length = 0; // whole frame, header included; 0 when not a header
};

frameHeader parseHeader(const std::uint8_t* p)
{
    frameHeader header;
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return header;
    const int version = (p[1] >> 3) & 3;
    const int layer = 4 - ((p[1] >> 1) & 3); // bits 3, 2, 1 are layers I, II, III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    // Must precede the table lookups: layer 4 or bitrate index 15 would read past the tables, and
    // version 1 would divide by a zero rate.
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return header;
    const int bitrate = bitrates[version == 3 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
    const int rate = sampleRates[version][rateIndex];
    header.version = version;
    header.layer = layer;
    header.sampleRate = rate;
    if (layer == 1)
        header.length = static_cast<std::size_t>((12 * bitrate / rate + padding) * 4);
    else if (layer == 3 && version != 3)
        header.length = static_cast<std::size_t>(72 * bitrate / rate + padding);
    else
        header.length = static_cast<std::size_t>(144 * bitrate / rate + padding);
    return header;
}

// Bitrate is left out, so variable-bitrate streams match. Only b's length is tested; a must
// already be valid.
bool sameStream(const frameHeader& a, const frameHeader& b)
{
    return b.length > 0 && a.version == b.version && a.layer == b.layer &&
           a.sampleRate == b.sampleRate;
}

// Bytes of an ID3v2 tag at the start, 0 if there is none.
std::size_t tagLength(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 10 || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3')
        return 0;
    std::size_t length = 10;
    // Size bytes 0, 0, 2, 1 give 2 * 128 + 1 + 10 = 267, header included.
    for (int i = 6; i < 10; ++i)
        length = (length - 10) * 128 + (bytes[i] & 0x7F) + 10; // four 7-bit digits
    if (bytes[5] & 0x10)
        length += 10; // footer
    // An oversized tag is clamped to size, so the search loop never starts.
    return length < size ? length : size;
}

constexpr std::size_t searchLimit = 64 * 1024;

} // namespace

mpegFrames findMpegFrames(const std::uint8_t* bytes, std::size_t size)
{
    mpegFrames found;
    const std::size_t tag = tagLength(bytes, size);
    for (std::size_t start = tag; start + 4 <= size && start < tag + searchLimit; ++start) {
        const frameHeader first = parseHeader(bytes + start);
        // A lone frame is rejected, since nothing after it can confirm the sync.
        if (first.length == 0 || start + first.length + 4 > size ||
            !sameStream(first, parseHeader(bytes + start + first.length)))
            continue;
        std::size_t end = start;
        // Starts again at the first frame so that it is counted too; sameStream's nonzero length
        // guarantees progress.
        while (end + 4 <= size) {
            const frameHeader next = parseHeader(bytes + end);
            if (!sameStream(first, next) || end + next.length > size)
                break;
            end += next.length;
            ++found.frames;
        }
        found.offset = start;
        found.size = end - start;
        return found;
    }
    return found;
}
