// The demo clock: the performance counter, low-pass filtered, in seconds.
//
// Usage: startFirstHalf() before the last start-up steps, startSecondHalf() after them, then
// advance() once per frame for the scene time t. The smoothed time follows the counter with a
// first-order filter (each frame closes 10 % of the gap, so at a steady frame period d it lags by
// 9·d) and never decreases, whatever the counter reads.
#pragma once

#include <cstdint>
#include <windows.h>

// The latest scene time, in whole seconds, that the 32-bit t still holds to a millisecond: up to
// 2^14 s a float's steps are at most 2^-10 s, beyond it 2^-9 s. Times asked for from outside (a
// start, a seek, a capture) stay within it.
constexpr double latestSceneTime = 16383.0;

class democlock {
public:
    using counterQuery = BOOL (*)(LARGE_INTEGER*);

    // Tests drive the clock with counters of their own.
    explicit democlock(counterQuery readCounter = QueryPerformanceCounter,
                       counterQuery readFrequency = QueryPerformanceFrequency);

    // Reads the frequency and the counter as the origin.
    void startFirstHalf();
    // The smoothed time starts at the seconds since startFirstHalf; the origin moves to now, so
    // what follows already counts as demo time.
    void startSecondHalf();
    // One frame's step: returns the new scene time t.
    float advance();
    // The scene time is `seconds` at once, and the origin moves by the same jump, so that the next
    // frames go on from there as they would have from the old time (no catch-up, the same lag).
    void seekTo(double seconds);
    // `counts` of the counter that do not pass for the demo (a pause).
    void leaveOut(std::int64_t counts) { origin += counts; }

    std::int64_t frequency = 0;
    std::int64_t origin = 0;
    double smoothed = 0.0;
    float t = 0.0f;

private:
    std::int64_t now() const;
    double secondsSinceOrigin() const;

    counterQuery readCounter;
    counterQuery readFrequency;
};
