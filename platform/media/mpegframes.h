// The run of whole MPEG audio frames in a file's bytes.
//
// The decoder behind the media library reports junk, truncated frames and false syncs on
// standard error, which is the program's trace. The source filter therefore hands it only the
// stream's whole frames: from the first frame header that is followed by a second consistent
// one (after an optional ID3v2 tag, within the first 64 KiB), up to the last frame that ends
// inside the file and agrees with the first in version, layer and sample rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

struct mpegFrames {
    std::size_t offset = 0; // first byte of the first frame
    std::size_t size = 0;   // bytes of whole frames from there; 0 when there are none
    int frames = 0;
};

mpegFrames findMpegFrames(const std::uint8_t* bytes, std::size_t size);

// The same from a file of `size` bytes that is read a window at a time, never held whole: the
// reader fills `to` with the `count` bytes at `offset` and returns how many it gave (fewer when
// reading fails, which ends the frames there).
using mpegByteReader =
    std::function<std::size_t(std::uint64_t offset, std::uint8_t* to, std::size_t count)>;
mpegFrames findMpegFrames(const mpegByteReader& read, std::uint64_t size);
