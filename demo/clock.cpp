/*
 * Turns counter ticks into a smoothed scene time. startFirstHalf has to run first, because
 * secondsSinceOrigin divides by the frequency it stores; from startSecondHalf on, advance blends
 * each reading into the last.
 */
#include "demo/clock.h"

#include <cmath>

democlock::democlock(counterQuery readCounter, counterQuery readFrequency)
    : readCounter(readCounter), readFrequency(readFrequency)
{
}

std::int64_t democlock::now() const
{
    LARGE_INTEGER value{};
    readCounter(&value);
    return value.QuadPart;
}

double democlock::secondsSinceOrigin() const
{
    return static_cast<double>(now() - origin) / static_cast<double>(frequency);
}

void democlock::startFirstHalf()
{
    LARGE_INTEGER value{};
    readFrequency(&value);
    frequency = value.QuadPart > 0 ? value.QuadPart : 1;
    origin = now();
}

void democlock::startSecondHalf()
{
    smoothed = secondsSinceOrigin();
    t = static_cast<float>(smoothed);
    origin = now();
}

void democlock::seekTo(double seconds)
{
    // Raw time jumps equally: smoothed 10 and raw 10.9, sought to 20, become 20 and 20.9.
    origin -= std::llround((seconds - smoothed) * double(frequency));
    smoothed = seconds;
    t = static_cast<float>(seconds);
}

float democlock::advance()
{
    const double previous = smoothed;
    double raw = secondsSinceOrigin();
    if (raw < previous)
        raw = previous;
    // Previous 2.0 and raw 3.0 give 2.1.
    smoothed = 0.1 * raw + 0.9 * previous;
    t = static_cast<float>(smoothed);
    return t;
}
