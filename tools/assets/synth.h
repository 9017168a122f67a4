// Sound building blocks for the soundtrack: oscillators, a filter, a noise source, envelopes and a
// stereo reverb. Everything runs at one fixed sample rate and is deterministic: the noise comes
// from our own generator with a fixed seed, nothing depends on the clock.
//
// Use: render each voice into a `stereoBus` with the helpers below, then mix the buses.
#pragma once

#include <cstdint>
#include <vector>

namespace qev_assets {

constexpr int sampleRate = 44100;
constexpr double pi = 3.14159265358979323846;

// Frequency of a MIDI note number (69 = A 440 Hz).
double noteFrequency(double midi);

// Left and right gains of a voice.
struct panGains {
    float left = 1.0f, right = 1.0f;
};

// Two channels of float samples, both the same length.
struct stereoBus {
    std::vector<float> left, right;

    explicit stereoBus(std::size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
    std::size_t frames() const { return left.size(); }
    // Gains for a position from -1 (left) to +1 (right), constant power, 1 and 1 at the centre.
    // Computed once per voice, not per sample.
    static panGains pan(float position);
    // Adds `value` at `frame` to both channels by the gains; frames outside the bus are ignored
    // so voices may ring past its end.
    void add(std::size_t frame, float value, panGains gains = {});
    void addStereo(std::size_t frame, float l, float r);
};

// xorshift32: white noise in -1..1 from a fixed seed.
class noise {
public:
    explicit noise(std::uint32_t seed) : state(seed ? seed : 1u) {}
    float next();

private:
    std::uint32_t state;
};

// Moves an oscillator phase in 0..1 on by `step` (0..1), wrapping past 1.
inline void advance(double& phase, double step)
{
    phase += step;
    if (phase >= 1.0)
        phase -= 1.0;
}

// Band-limited sawtooth (polyBLEP) in -1..1; `phase` in 0..1, `step` = frequency / rate.
float sawWave(double phase, double step);
// Band-limited square with duty 0.5.
float squareWave(double phase, double step);

// State-variable filter (trapezoidal, stable under modulation). One instance per voice channel.
class svf {
public:
    void setup(double cutoffHz, double resonance); // resonance 0.5 (soft) .. 10 (ringing)
    void process(float in);
    float low = 0.0f, band = 0.0f, high = 0.0f;

private:
    double g = 0.0, k = 1.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double ic1 = 0.0, ic2 = 0.0;
};

// Attack-decay-sustain-release level at `time` seconds for a note held `length` seconds.
double adsr(double time, double length, double attack, double decay, double sustain,
            double release);

// Stereo reverb: parallel damped combs into series all-passes, per channel with spread tunings.
class reverb {
public:
    reverb();
    void process(float inL, float inR, float& outL, float& outR);

private:
    struct comb {
        std::vector<float> line;
        std::size_t at = 0;
        float store = 0.0f;
    };
    struct allpass {
        std::vector<float> line;
        std::size_t at = 0;
    };
    comb combs[2][8];
    allpass allpasses[2][4];
};

} // namespace qev_assets
