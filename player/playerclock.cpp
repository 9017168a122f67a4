#include "player/playerclock.h"

#include <algorithm>
#include <cmath>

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
    if (held)
        return;
    held = true;
    heldAt = now();
}

void playerclock::resume()
{
    if (!held)
        return;
    held = false;
    clock.origin += now() - heldAt;
}

void playerclock::seekTo(double seconds)
{
    seconds = std::clamp(seconds, 0.0, latestSceneTime);
    const double jump = seconds - clock.smoothed;
    clock.origin -= std::llround(jump * double(clock.frequency));
    clock.smoothed = seconds;
    clock.t = float(seconds);
}
