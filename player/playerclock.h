// Pause, seek and frame step as commands on the demo's clock.
//
//     playerclock control(c.clock);
//     control.pause();         // advance() stands still: the counter's time is not passing
//     control.seekTo(42.0);    // the scene time is 42 at once, paused or not
//     control.resume();        // the time spent paused does not count
//
// The demo's clock smooths the counter (each frame closes a tenth of the gap). A seek moves its
// smoothed time and its counter origin by the same amount, so the next frame goes on from the new
// time as it would have from the old one: no catch-up through the seconds in between, and the
// steady lag behind the counter kept. A pause holds the counter's reading; resume moves the origin
// on by the time that passed meanwhile.
#pragma once

#include "demo/clock.h"

#include <cstdint>

class playerclock {
public:
    explicit playerclock(democlock& clock,
                         democlock::counterQuery readCounter = QueryPerformanceCounter);

    void pause();
    void resume();
    bool paused() const { return held; }
    // Scene time (seconds, from 0 to latestSceneTime) from now on.
    void seekTo(double seconds);
    // The scene time of the last frame, or of the seek or step since.
    double time() const { return clock.smoothed; }

private:
    std::int64_t now() const;

    democlock& clock;
    democlock::counterQuery readCounter;
    bool held = false;
    std::int64_t heldAt = 0;
};
