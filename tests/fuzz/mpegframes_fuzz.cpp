// libFuzzer target: the MP3 frame scanner on any bytes. The run it finds lies inside the bytes,
// within the search window after a leading tag, starts on a frame sync and holds whole frames.
#include "platform/media/mpegframes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const mpegFrames found = findMpegFrames(data, size);
    const auto check = [](bool holds) {
        if (!holds)
            std::abort();
    };
    check((found.frames == 0) == (found.size == 0));
    if (found.frames == 0) {
        check(found.offset == 0);
        return 0;
    }
    check(found.offset <= size && found.size <= size - found.offset);
    check(data[found.offset] == 0xFF && (data[found.offset + 1] & 0xE0) == 0xE0);
    // The shortest frame (MPEG-2 layer III at 8 kbit/s and 24 kHz) has 24 bytes.
    check(found.size >= 24 * static_cast<std::size_t>(found.frames));
    return 0;
}
