/*
 * Reads files, decodes MP3 data to 16-bit samples and measures their level, so the asset tests can
 * judge what the generator wrote.
 */
#include "decode.h"

#include <lame/lame.h>

#include <cmath>
#include <fstream>
#include <iterator>

std::vector<std::uint8_t> readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, which callers must check for.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

decodedAudio decodeMp3(const std::vector<std::uint8_t>& bytes)
{
    decodedAudio out;
    hip_t decoder = hip_decode_init();
    // One call returns at most one frame's samples (1152 per channel).
    std::vector<short> left(1152 * 4), right(1152 * 4);
    mp3data_struct header{};
    std::vector<std::uint8_t> input(bytes);
    std::size_t at = 0;
    while (at < input.size()) {
        std::size_t count = std::min<std::size_t>(4096, input.size() - at);
        int got = hip_decode1_headers(decoder, input.data() + at, count, left.data(), right.data(),
                                      &header);
        at += count;
        // A chunk of input can hold several frames, so calls without new input drain the decoder
        // until it returns 0 and needs more data.
        while (got > 0) {
            out.left.insert(out.left.end(), left.begin(), left.begin() + got);
            out.right.insert(out.right.end(), right.begin(), right.begin() + got);
            got = hip_decode1_headers(decoder, nullptr, 0, left.data(), right.data(), &header);
        }
        // A negative result is a decoding error: stop, but keep the samples gathered so far.
        if (got < 0)
            break;
    }
    hip_decode_exit(decoder);
    out.rate = header.samplerate;
    out.channels = header.stereo;
    return out;
}

double rms(const std::vector<short>& samples, std::size_t first, std::size_t last)
{
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i)
        sum += double(samples[i]) * samples[i];
    // An empty range gives 0 instead of dividing by zero.
    return last > first ? std::sqrt(sum / double(last - first)) / 32768.0 : 0.0;
}
