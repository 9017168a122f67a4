/*
 * Turns pause, resume and seek into changes to the demo's clock: the counter's reading at the
 * pause is kept, and resume leaves out the time since.
 */
#include "player/playerclock.h"

#include <algorithm>

playerclock::playerclock(democlock& clock, democlock::counterQuery readCounter)
    : clock(clock), readCounter(readCounter)
{
}

std::int64_t playerclock::now() const
{
    LARGE_INTEGER value{};
    readCounter(&value);
    return value.QuadPart;
}

void playerclock::pause()
{
    // A second pause must not move the first reading.
    if (isPaused)
        return;
    isPaused = true;
    pausedAt = now();
}

void playerclock::resume()
{
    if (!isPaused)
        return;
    isPaused = false;
    clock.leaveOut(now() - pausedAt);
}

void playerclock::seekTo(double seconds)
{
    clock.seekTo(std::clamp(seconds, 0.0, latestSceneTime));
}
