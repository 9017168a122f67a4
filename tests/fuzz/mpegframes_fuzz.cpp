// libFuzzer target: the MP3 frame scanner on any bytes, then the decoder on the frames it finds.
// The run it finds lies inside the bytes, within the search window after a leading tag, starts on
// a frame sync and holds whole frames. A run of two frames or more is what the media source hands
// the mixer, which decodes it with mpg123: here mpg123 is opened and read to the end as the mixer
// does it (its reader, formats and read size, and the quiet flag the source adds), under the
// sanitizers. How much it decodes is not bounded by the run's frames: it finds frames of other
// formats inside damaged ones (stored in the corpus).
#include "platform/media/mpegframes.h"

#include <mpg123.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/types.h>
#include <vector>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// The frames as a seekable stream of their own, as the media source's part of its file.
struct framesStream {
    const std::uint8_t* bytes;
    off_t size, position = 0;
};

mpg123_ssize_t readFrames(void* handle, void* to, std::size_t count)
{
    auto& stream = *static_cast<framesStream*>(handle);
    const std::size_t n = std::min(count, std::size_t(stream.size - stream.position));
    std::memcpy(to, stream.bytes + stream.position, n);
    stream.position += off_t(n);
    return mpg123_ssize_t(n);
}

off_t seekFrames(void* handle, off_t offset, int whence)
{
    auto& stream = *static_cast<framesStream*>(handle);
    const off_t from = whence == SEEK_CUR ? stream.position : whence == SEEK_END ? stream.size : 0;
    if (offset < -from || offset > stream.size - from)
        return -1;
    return stream.position = from + offset;
}

// The stream decoded until it ends or fails.
void decodeAll(framesStream& stream)
{
    static const bool initialised = mpg123_init() == MPG123_OK;
    check(initialised);
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    check(decoder != nullptr);
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_replace_reader_handle(decoder, readFrames, seekFrames, nullptr);
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO,
                      MPG123_ENC_SIGNED_8 | MPG123_ENC_UNSIGNED_8 | MPG123_ENC_SIGNED_16 |
                          MPG123_ENC_UNSIGNED_16 | MPG123_ENC_SIGNED_32 | MPG123_ENC_FLOAT_32);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open_handle(decoder, &stream) == MPG123_OK &&
        mpg123_getformat(decoder, &rate, &channels, &encoding) == MPG123_OK) {
        mpg123_length(decoder);
        // The mixer's buffer: 2048 samples of 16-bit stereo.
        std::vector<unsigned char> buffer(2048 * 2 * 2);
        for (;;) {
            std::size_t done = 0;
            const int result = mpg123_read(decoder, buffer.data(), buffer.size(), &done);
            if (result == MPG123_NEW_FORMAT) {
                if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK)
                    break;
            } else if (result != MPG123_OK) {
                break;
            }
        }
    }
    mpg123_close(decoder);
    mpg123_delete(decoder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const mpegFrames found = findMpegFrames(data, size);
    check((found.frames == 0) == (found.size == 0));
    if (found.frames == 0) {
        check(found.offset == 0);
        return 0;
    }
    check(found.offset <= size && found.size <= size - found.offset);
    check(data[found.offset] == 0xFF && (data[found.offset + 1] & 0xE0) == 0xE0);
    // The shortest frame (MPEG-2 layer III at 8 kbit/s and 24 kHz) has 24 bytes.
    check(found.size >= 24 * static_cast<std::size_t>(found.frames));
    if (found.frames < 2)
        return 0;
    framesStream stream{data + found.offset, off_t(found.size)};
    decodeAll(stream);
    return 0;
}
