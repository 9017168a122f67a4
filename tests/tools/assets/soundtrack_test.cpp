// The soundtrack: about two minutes of stereo music that decodes, never clips, marks the scene
// changes with a hit, and ends in silence; and the encoder that carries it.
#include "decode.h"
#include "generated.h"

#include "tools/assets/mp3.h"
#include "tools/assets/soundtrack.h"
#include "tools/assets/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const decodedAudio& soundtrack()
{
    // Decoded once and shared by the soundtrackFile tests. A missing file reads as no bytes and
    // decodes to empty channels, which is why each test first asserts on the sample count.
    static const decodedAudio audio = decodeMp3(readFile(generated().first + "/brumvalp.mp3"));
    return audio;
}

TEST(soundtrackFile, decodesToTwoMinutesOfStereoAt44100)
{
    const decodedAudio& audio = soundtrack();
    ASSERT_FALSE(audio.left.empty());
    EXPECT_EQ(audio.rate, 44100);
    EXPECT_EQ(audio.channels, 2);
    // MP3 stores whole frames of 1152 samples and the encoder adds padding, so the length is only
    // held to half a second.
    EXPECT_NEAR(audio.left.size() / 44100.0, 120.0, 0.5);
}

TEST(soundtrackFile, isHeardThroughoutInBothChannelsAndEndsInSilence)
{
    const decodedAudio& audio = soundtrack();
    // The windows below reach up to 110 s; this stops the test before they could run past the end
    // of a short file.
    ASSERT_GT(audio.left.size(), 115u * 44100);
    for (int second = 0; second < 110; second += 10) {
        std::size_t first = second * 44100, last = first + 10 * 44100;
        EXPECT_GT(rms(audio.left, first, last), 0.02) << "left, from " << second << " s";
        EXPECT_GT(rms(audio.right, first, last), 0.02) << "right, from " << second << " s";
    }
    std::vector<short> side(audio.left.size());
    // Half the left-right difference: identical channels cancel to 0 throughout. Halving also
    // keeps the result within a short, since 32767 - (-32768) = 65535 becomes 32767.
    for (std::size_t i = 0; i < side.size(); ++i)
        side[i] = short((audio.left[i] - audio.right[i]) / 2);
    EXPECT_GT(rms(side, 0, side.size()), 0.01) << "the two channels carry the same signal";
    std::size_t end = audio.left.size();
    EXPECT_LT(rms(audio.left, end - 4410, end), 0.005) << "the last tenth of a second is not quiet";
}

TEST(soundtrackFile, neverReachesFullScale)
{
    const decodedAudio& audio = soundtrack();
    ASSERT_FALSE(audio.left.empty());
    auto peak = [](const std::vector<short>& s) {
        int p = 0;
        for (short v : s)
            p = std::max(p, std::abs(int(v)));
        return p;
    };
    // Samples the decoder had to clip sit at 32767 or -32768, so a peak below 32767 shows that
    // neither limit was touched.
    EXPECT_LT(peak(audio.left), 32767);
    EXPECT_LT(peak(audio.right), 32767);
}

// The scene changes at 20, 50 and 64 s fall on bar lines where a hit starts: the level jumps.
TEST(soundtrackMix, eachSceneChangeStartsWithAHit)
{
    std::vector<float> mix = qev_assets::renderSoundtrack();
    // Two interleaved floats per sample time, left first, for 120 s; level relies on this and
    // reads the left channel at 2 * i.
    ASSERT_EQ(mix.size(), std::size_t(2 * 120 * 44100));
    auto level = [&](double from, double seconds) {
        std::size_t first = std::size_t(from * 44100), last = std::size_t((from + seconds) * 44100);
        double sum = 0.0;
        for (std::size_t i = first; i < last; ++i)
            sum += double(mix[2 * i]) * mix[2 * i];
        return std::sqrt(sum / double(last - first));
    };
    for (double change : {20.0, 50.0, 64.0}) {
        // Compares the 30 ms after the change with the 30 ms before it; the RMS level must more
        // than double, a rise of about 6 dB.
        EXPECT_GT(level(change, 0.03), 2.0 * level(change - 0.03, 0.03)) << "at " << change << " s";
    }
    float peak = 0.0f;
    for (float v : mix)
        peak = std::max(peak, std::fabs(v));
    // Lossy coding can overshoot the source's peaks, so the mix needs headroom below 1; the lower
    // bound catches a mix that is far too quiet.
    EXPECT_LT(peak, 0.9f);
    EXPECT_GT(peak, 0.5f);
}

// Period of the upward zero crossings of one channel, as a frequency.
double frequency(const std::vector<short>& s, std::size_t first, std::size_t last)
{
    std::size_t firstCrossing = 0, lastCrossing = 0;
    int crossings = 0;
    // Starts one past first because each step looks back at s[i - 1].
    for (std::size_t i = first + 1; i < last; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0)
                firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    // n crossings enclose n - 1 whole periods: 11 crossings spanning 1000 samples give 44100 * 10
    // / 1000 = 441 Hz. With fewer than two there is no period to measure, and the result is 0.
    return crossings > 1 ? 44100.0 * (crossings - 1) / double(lastCrossing - firstCrossing) : 0.0;
}

TEST(mp3Encoder, keepsEachChannelsToneLevelAndLength)
{
    const int rate = qev_assets::sampleRate;
    std::vector<float> tones(2 * 2 * rate);
    for (int i = 0; i < 2 * rate; ++i) {
        // Each channel gets its own pitch and loudness, so swapped or blended channels would fail
        // the checks below.
        tones[2 * i] = 0.5f * float(std::sin(2.0 * qev_assets::pi * 440.0 * i / rate));
        tones[2 * i + 1] = 0.25f * float(std::sin(2.0 * qev_assets::pi * 660.0 * i / rate));
    }
    std::vector<std::uint8_t> bytes = qev_assets::encodeMp3(tones, rate);
    ASSERT_FALSE(bytes.empty());
    decodedAudio audio = decodeMp3(bytes);
    ASSERT_EQ(audio.channels, 2);
    EXPECT_NEAR(audio.left.size() / double(rate), 2.0, 0.1);
    ASSERT_GT(audio.left.size(), std::size_t(rate + rate / 2));
    // Measures the middle second, from 0.5 to 1.5 s, clear of the encoder's delay and padding at
    // the ends.
    std::size_t first = rate / 2, last = rate + rate / 2;
    EXPECT_NEAR(frequency(audio.left, first, last), 440.0, 2.0);
    EXPECT_NEAR(frequency(audio.right, first, last), 660.0, 2.0);
    // A sine's RMS is its amplitude over the square root of 2: about 0.354 on the left and 0.177
    // on the right.
    EXPECT_NEAR(rms(audio.left, first, last), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(rms(audio.right, first, last), 0.25 / std::sqrt(2.0), 0.02);
    EXPECT_EQ(bytes, qev_assets::encodeMp3(tones, rate)) << "the encoder is not deterministic";
}

TEST(mp3Encoder, clampsSamplesBeyondFullScale)
{
    std::vector<float> loud(2 * 44100, 1.5f);
    // Only left samples are set here; the right channel stays at a constant 1.5. The sign flips
    // every 200 floats, which is 100 sample times, giving a square wave of 220.5 Hz.
    for (std::size_t i = 0; i < loud.size(); i += 2)
        loud[i] = (i / 200) % 2 ? 1.5f : -1.5f;
    std::vector<std::uint8_t> bytes = qev_assets::encodeMp3(loud, 44100);
    ASSERT_FALSE(bytes.empty());
    decodedAudio audio = decodeMp3(bytes);
    ASSERT_FALSE(audio.left.empty());
    // Wrapped-around samples would flip sign and make the square wave's level collapse.
    EXPECT_GT(rms(audio.left, 4410, audio.left.size() - 4410), 0.8);
}

} // namespace
