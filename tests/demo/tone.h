// Test sounds: MP3 files encoded from a known tone, and the analysis of what the player wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A mono sine of the given frequency and length at 44100 Hz, half of full scale, as MP3 bytes.
std::vector<std::uint8_t> encodeToneMp3(double frequency, double seconds);
// Tones one after another in one stream (no gap between them).
struct toneSegment {
    double frequency;
    double seconds;
};
std::vector<std::uint8_t> encodeTonesMp3(const std::vector<toneSegment>& segments);

// The frequency in 1 Hz steps from low to high with the strongest component over the samples.
double dominantFrequency(const std::vector<float>& samples, int rate, double low, double high);

std::vector<std::uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
