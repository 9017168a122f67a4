// Pause, seek and frame step as commands on the demo's clock.
//
//     playerclock control(c.clock);
//     control.pause();         // advance() stands still: the counter's time is not passing
//     control.seekTo(42.0);    // the scene time is 42 at once, paused or not
//     control.resume();        // the time spent paused does not count
//
// The demo's clock smooths the counter (each frame closes a tenth of the gap); its seekTo keeps
// the steady lag behind the counter. A pause holds the counter's reading; resume leaves out the
// time that passed meanwhile.
#pragma once

#include "demo/clock.h"

#include <cstdint>

class playerclock {
public:
    explicit playerclock(democlock& clock,
                         democlock::counterQuery readCounter = QueryPerformanceCounter);

    void pause();
    void resume();
    bool paused() const { return isPaused; }
    // Scene time (seconds, from 0 to latestSceneTime) from now on.
    void seekTo(double seconds);
    // The scene time of the last frame, or of the seek or step since.
    double time() const { return clock.smoothed; }

private:
    std::int64_t now() const;

    democlock& clock;
    democlock::counterQuery readCounter;
    bool isPaused = false;
    std::int64_t pausedAt = 0; // the counter's reading when the pause began
};
