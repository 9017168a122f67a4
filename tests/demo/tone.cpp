/*
 * Makes MP3 test sounds in memory with LAME and finds the strongest frequency in decoded samples.
 * The single-tone encoder hands a list of one segment to the general one, which builds all the PCM
 * first and then encodes it in one go. An encoder failure shows as an empty result rather than an
 * exception. The functions share no state, so they can be called in any order.
 */
#include "tone.h"

#include <lame/lame.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <numbers>

std::vector<std::uint8_t> encodeToneMp3(double frequency, double seconds)
{
    return encodeTonesMp3({{frequency, seconds}});
}

std::vector<std::uint8_t> encodeTonesMp3(const std::vector<toneSegment>& segments)
{
    constexpr int rate = 44100;
    std::vector<short> pcm;
    for (const toneSegment& segment : segments) {
        // The length is cut to whole samples. The sine restarts at phase 0 in each segment, so the
        // wave can jump where two tones meet.
        const int count = static_cast<int>(segment.seconds * rate);
        for (int i = 0; i < count; ++i)
            pcm.push_back(static_cast<short>(
                16384 * std::sin(2 * std::numbers::pi * segment.frequency * i / rate)));
    }
    const int count = static_cast<int>(pcm.size());

    // The settings have to be made before lame_init_params, which checks them and fixes the
    // encoder's setup.
    lame_global_flags* flags = lame_init();
    lame_set_in_samplerate(flags, rate);
    lame_set_out_samplerate(flags, rate);
    lame_set_num_channels(flags, 1);
    lame_set_mode(flags, MONO);
    lame_set_brate(flags, 128);
    lame_set_quality(flags, 5);
    std::vector<std::uint8_t> mp3;
    if (lame_init_params(flags) == 0) {
        // LAME's worst case is 1.25 bytes per sample plus 7200; the rest is spare. One second
        // needs 55125 + 7200 + 16384 = 78709 bytes.
        std::vector<unsigned char> buffer(count * 5 / 4 + 7200 + 16384);
        int size = lame_encode_buffer(flags, pcm.data(), pcm.data(), count, buffer.data(),
                                      static_cast<int>(buffer.size()));
        // A negative size is an error code and leaves mp3 empty. The bytes are copied out before
        // the flush, which writes over the same buffer.
        if (size >= 0) {
            mp3.assign(buffer.begin(), buffer.begin() + size);
            size = lame_encode_flush(flags, buffer.data(), static_cast<int>(buffer.size()));
            if (size > 0)
                mp3.insert(mp3.end(), buffer.begin(), buffer.begin() + size);
        }
    }
    lame_close(flags);
    return mp3;
}

// Correlates the samples with a cosine and a sine at each step, so the phase of the tone does not
// matter. The starting power of -1 lets the first step win even for silence or no samples, and a
// tie keeps the lower frequency.
double dominantFrequency(const std::vector<float>& samples, int rate, double low, double high)
{
    double best = low;
    double bestPower = -1;
    for (double f = low; f <= high; f += 1) {
        double re = 0, im = 0;
        const double step = 2 * std::numbers::pi * f / rate;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            re += samples[i] * std::cos(step * static_cast<double>(i));
            im += samples[i] * std::sin(step * static_cast<double>(i));
        }
        if (re * re + im * im > bestPower) {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}

std::vector<std::uint8_t> readBytes(const std::string& path)
{
    // Stream buffer iterators take each byte as it is, white space included; a file that cannot be
    // opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}
