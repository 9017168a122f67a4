/*
 * Supplies the signal pieces that the soundtrack's voices are built from. A voice reads an
 * oscillator at its current phase, runs the value through a filter, scales it by an envelope and
 * adds it to a bus; the caller advances the phase. Filter, noise and reverb keep state between
 * calls, so they must be fed one sample at a time, in order.
 */
#include "tools/assets/synth.h"

#include <cmath>

namespace qev_assets {

double noteFrequency(double midi)
{
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

panGains stereoBus::pan(float position)
{
    // Constant power: equal loudness wherever the voice stands.
    double angle = (position + 1.0) * pi / 4.0;
    // The root of 2 brings the centre to gains of 1 and 1. Hard left gives about 1.414 and 0, and
    // the squares add up to 2 at both.
    return {static_cast<float>(std::cos(angle) * std::sqrt(2.0)),
            static_cast<float>(std::sin(angle) * std::sqrt(2.0))};
}

void stereoBus::add(std::size_t frame, float value, panGains gains)
{
    if (frame >= left.size())
        return;
    left[frame] += value * gains.left;
    right[frame] += value * gains.right;
}

void stereoBus::addStereo(std::size_t frame, float l, float r)
{
    if (frame >= left.size())
        return;
    left[frame] += l;
    right[frame] += r;
}

float noise::next()
{
    // Zero would map to itself for ever, which is why the constructor replaces a zero seed.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(static_cast<double>(state) / 2147483648.0 - 1.0);
}

namespace {

// Correction that removes the step discontinuity's aliasing around phase 0 (and 1).
double polyBlep(double t, double dt)
{
    // Just after the jump this is -(1 - t)^2 and just before it (1 + t)^2, with t in steps. A saw
    // at phase 0 thus gives -1 + 1 = 0, the middle of its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

} // namespace

float sawWave(double phase, double step)
{
    return static_cast<float>(2.0 * phase - 1.0 - polyBlep(phase, step));
}

float squareWave(double phase, double step)
{
    double value = phase < 0.5 ? 1.0 : -1.0;
    // The rising edge at phase 0 adds the correction; the falling edge at 0.5 subtracts it, with
    // the phase shifted by half a cycle.
    value += polyBlep(phase, step);
    value -= polyBlep(phase < 0.5 ? phase + 0.5 : phase - 0.5, step);
    return static_cast<float>(value);
}

void svf::setup(double cutoffHz, double resonance)
{
    // The tangent grows without limit at half the sample rate, so the cutoff stops at 19845 Hz.
    // The integrator states are left alone, so retuning during a note does not restart the filter.
    double nyquistSafe = std::fmin(cutoffHz, sampleRate * 0.45);
    g = std::tan(pi * nyquistSafe / sampleRate);
    k = 1.0 / resonance;
    a1 = 1.0 / (1.0 + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

void svf::process(float in)
{
    double v3 = in - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0 * v1 - ic1;
    ic2 = 2.0 * v2 - ic2;
    low = static_cast<float>(v2);
    band = static_cast<float>(v1);
    high = static_cast<float>(in - k * v1 - v2);
}

double adsr(double time, double length, double attack, double decay, double sustain, double release)
{
    if (time < 0.0)
        return 0.0;
    auto held = [&](double at) {
        if (at < attack)
            return at / attack;
        if (at < attack + decay)
            return 1.0 - (1.0 - sustain) * (at - attack) / decay;
        return sustain;
    };
    if (time < length)
        return held(time);
    double after = time - length;
    if (after >= release)
        return 0.0;
    // The release starts from the level reached, so a note that ends during its attack or decay
    // does not jump.
    return held(length) * (1.0 - after / release);
}

namespace {

// Delay lengths in samples at 44.1 kHz; the right channel's are longer by a fixed spread so the
// two tails decorrelate into a wide image.
constexpr int combTunings[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int allpassTunings[4] = {556, 441, 341, 225};
constexpr int stereoSpread = 23;
constexpr float roomFeedback = 0.82f;
constexpr float damping = 0.3f;
constexpr float inputGain = 0.015f;

} // namespace

reverb::reverb()
{
    // The right channel's lines are 23 samples longer, for example 1139 against 1116.
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 8; ++i)
            combs[c][i].line.assign(combTunings[i] + c * stereoSpread, 0.0f);
        for (int i = 0; i < 4; ++i)
            allpasses[c][i].line.assign(allpassTunings[i] + c * stereoSpread, 0.0f);
    }
}

void reverb::process(float inL, float inR, float& outL, float& outR)
{
    float input = (inL + inR) * inputGain;
    float out[2] = {0.0f, 0.0f};
    for (int c = 0; c < 2; ++c) {
        for (comb& cb : combs[c]) {
            float delayed = cb.line[cb.at];
            // A one-pole low-pass inside the loop makes high frequencies die away sooner. The
            // feedback has to stay below 1 for the tail to decay.
            cb.store = delayed * (1.0f - damping) + cb.store * damping;
            cb.line[cb.at] = input + cb.store * roomFeedback;
            if (++cb.at == cb.line.size())
                cb.at = 0;
            out[c] += delayed;
        }
        for (allpass& ap : allpasses[c]) {
            float delayed = ap.line[ap.at];
            float result = delayed - out[c];
            ap.line[ap.at] = out[c] + delayed * 0.5f;
            if (++ap.at == ap.line.size())
                ap.at = 0;
            out[c] = result;
        }
    }
    outL = out[0];
    outR = out[1];
}

} // namespace qev_assets
