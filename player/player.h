// The player around the demo: the demo's content, frame and clock, with the viewer's keys (pause,
// seek, frame step, full screen), a render scale and a start time.
//
//     return playDemo(options);   // the demo's entry and exit status, the player inside it
//
// It reaches the demo through narrow seams only: the window procedure is wrapped (SetWindowLongPtr)
// so the player sees its keys first and every other message goes on to the demo's own; the
// clock is moved by playerclock; the music through the media graph's control and seeking
// interfaces; the window through its title and full-screen state. The demo's scenes are drawn by
// the same drawFrame as its own loop. While playing, a frame is exactly the demo's loop step
// (sleep, advance the clock, draw, present); while paused no frame is drawn and the last one is
// presented again, so the picture holds still and follows a resized window.
#pragma once

#include "player/options.h"

// The render scale for these options on a display of this size (0 × 0 when unknown): the one
// asked for, else in full screen the largest with 640K × 480K on the display, else 1.
int renderScaleFor(const playerOptions& options, int displayWidth, int displayHeight);

// Runs the demo with the player through the program entry (winMain) and returns its exit status.
int playDemo(const playerOptions& options);
