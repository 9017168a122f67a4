// Decoding helpers for the asset tests: MP3 through the encoder library's own decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct decodedAudio {
    int rate = 0;
    int channels = 0;
    std::vector<short> left, right;
};

std::vector<std::uint8_t> readFile(const std::string& path);

// Decodes a whole MP3 stream; empty channels when nothing decodes.
decodedAudio decodeMp3(const std::vector<std::uint8_t>& bytes);

// Root mean square of samples [first, last) of one channel, in full-scale units.
double rms(const std::vector<short>& samples, std::size_t first, std::size_t last);
