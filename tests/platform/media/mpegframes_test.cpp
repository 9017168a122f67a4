// The MP3 frame index read from a file a window at a time: the same run as from the bytes in
// memory, and a file that claims 2 GiB costs a window, not its length.
#include "platform/media/mpegframes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// MPEG-1 layer III at 128 kbit/s and 44.1 kHz without padding: 417 bytes a frame.
constexpr std::size_t frameBytes = 417;

std::vector<std::uint8_t> frames(int count)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x00};
        bytes.insert(bytes.end(), header, header + 4);
        bytes.resize(bytes.size() + frameBytes - 4, std::uint8_t(i));
    }
    return bytes;
}

TEST(mpegFrames, aFileIsReadAWindowAtATime)
{
    // Junk before the first frame, frames, then what a file extended to 2^31 - 1 bytes reads as.
    std::vector<std::uint8_t> head(1000, 0x55);
    const std::vector<std::uint8_t> run = frames(600);
    head.insert(head.end(), run.begin(), run.end());
    const std::uint64_t claimed = 0x7FFFFFFF;

    std::size_t largest = 0;
    std::uint64_t total = 0;
    const mpegByteReader read = [&](std::uint64_t offset, std::uint8_t* to, std::size_t count) {
        largest = std::max(largest, count);
        total += count;
        for (std::size_t i = 0; i < count; ++i)
            to[i] = offset + i < head.size() ? head[std::size_t(offset + i)] : 0;
        return count;
    };
    const mpegFrames found = findMpegFrames(read, claimed);
    EXPECT_EQ(found.offset, 1000u);
    EXPECT_EQ(found.frames, 600);
    EXPECT_EQ(found.size, 600 * frameBytes);
    EXPECT_LE(largest, std::size_t(72 * 1024));
    EXPECT_LT(total, std::uint64_t(1) << 20);

    // The bytes in memory give the same run.
    const mpegFrames inMemory = findMpegFrames(head.data(), head.size());
    EXPECT_EQ(inMemory.offset, found.offset);
    EXPECT_EQ(inMemory.frames, found.frames);
    EXPECT_EQ(inMemory.size, found.size);

    // A read that fails part-way ends the run there.
    const mpegByteReader failing = [&](std::uint64_t offset, std::uint8_t* to, std::size_t count) {
        const std::uint64_t end = std::min<std::uint64_t>(offset + count, 1000 + 100 * frameBytes);
        for (std::uint64_t i = offset; i < end; ++i)
            to[i - offset] = head[std::size_t(i)];
        return std::size_t(end > offset ? end - offset : 0);
    };
    EXPECT_EQ(findMpegFrames(failing, claimed).frames, 100);
}

} // namespace
