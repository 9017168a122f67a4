#include "platform/media/mpegframes.h"

#include <algorithm>
#include <vector>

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

// Bytes of an ID3v2 tag at the start (its first ten bytes given), 0 if there is none.
std::uint64_t tagLength(const std::uint8_t* head, std::size_t headSize, std::uint64_t size)
{
    if (headSize < 10 || head[0] != 'I' || head[1] != 'D' || head[2] != '3')
        return 0;
    std::uint64_t length = 10;
    for (int i = 6; i < 10; ++i)
        length = (length - 10) * 128 + (head[i] & 0x7F) + 10; // four 7-bit digits
    if (head[5] & 0x10)
        length += 10; // footer
    return length < size ? length : size;
}

constexpr std::size_t searchLimit = 64 * 1024;
// Longer than any frame (MPEG-2.5 layer II at 160 kbit/s and 8 kHz: 2,881 bytes) and its
// successor's header.
constexpr std::size_t frameMargin = 4096;

// The file's bytes through a window of a fixed size, moved on as the walk goes: the frames of a
// file of any length are found holding one window.
class window {
public:
    window(const mpegByteReader& read, std::uint64_t size) : read(read), size(size) {}

    // The `count` bytes at `offset` (within the file), or null when the reader gives fewer.
    const std::uint8_t* at(std::uint64_t offset, std::size_t count)
    {
        if (offset < start || offset + count > start + held)
            moveTo(offset);
        return offset + count <= start + held ? bytes.data() + (offset - start) : nullptr;
    }
    // The window from `offset` on: the search for the first frame stays within one.
    void moveTo(std::uint64_t offset)
    {
        start = offset;
        held = read(offset, bytes.data(),
                    std::size_t(std::min<std::uint64_t>(bytes.size(), size - offset)));
    }

private:
    const mpegByteReader& read;
    std::uint64_t size;
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(searchLimit + frameMargin);
    std::uint64_t start = 0;
    std::size_t held = 0;
};

} // namespace

mpegFrames findMpegFrames(const mpegByteReader& read, std::uint64_t size)
{
    mpegFrames found;
    window file(read, size);
    const std::size_t headSize = std::size_t(std::min<std::uint64_t>(size, 10));
    const std::uint8_t* head = file.at(0, headSize);
    const std::uint64_t tag = head ? tagLength(head, headSize, size) : 0;
    file.moveTo(tag);
    for (std::uint64_t start = tag; start + 4 <= size && start < tag + searchLimit; ++start) {
        const std::uint8_t* here = file.at(start, 4);
        if (!here)
            return found;
        const frameHeader first = parseHeader(here);
        if (first.length == 0 || start + first.length + 4 > size)
            continue;
        const std::uint8_t* second = file.at(start + first.length, 4);
        if (!second || !sameStream(first, parseHeader(second)))
            continue;
        std::uint64_t end = start;
        while (end + 4 <= size) {
            const std::uint8_t* header = file.at(end, 4);
            if (!header)
                break;
            const frameHeader next = parseHeader(header);
            if (!sameStream(first, next) || end + next.length > size)
                break;
            end += next.length;
            ++found.frames;
        }
        found.offset = std::size_t(start);
        found.size = std::size_t(end - start);
        return found;
    }
    return found;
}

mpegFrames findMpegFrames(const std::uint8_t* bytes, std::size_t size)
{
    const mpegByteReader fromMemory = [&](std::uint64_t offset, std::uint8_t* to,
                                          std::size_t count) {
        std::copy(bytes + offset, bytes + offset + count, to);
        return count;
    };
    return findMpegFrames(fromMemory, size);
}
