// The player around the demo: the demo's content, frame and clock, with the viewer's keys and
// mouse (pause, seek, chapters, volume, full screen, screenshot, loop), its on-screen display
// (osd.h), a render scale and a start time. The same code on every build: it speaks only the
// platform's own API and platformextras.h.
//
//     return qevMain(instance, argc, argv);   // options, then the demo with the player around it
//
// It reaches the demo through narrow seams only: the window procedure is wrapped (SetWindowLongPtr)
// so the player sees its keys first and every other message goes on to the demo's own; the clock
// is moved by playerclock; the music through the media graph's control and seeking interfaces;
// the window through its title, style and place (full screen as a Win32 program makes it). The
// picture is presented into the client area at its own shape, between black bars (Present's
// destination rectangle). The demo's scenes are drawn by the same drawFrame as its own loop.
// While playing, a frame is exactly the demo's loop step (sleep, advance the clock, draw,
// present); while paused no frame is drawn and the last one is presented again, so the picture
// holds still and follows a resized window.
#pragma once

#include "player/options.h"

#include <windows.h>

// The render scale for these options on a display of this size (0 × 0 when unknown): the one
// asked for, else in full screen the largest with 640K × 480K on the display, else 1.
int renderScaleFor(const playerOptions& options, int displayWidth, int displayHeight);

// The largest rectangle of width × height's shape inside the client rectangle, centred (whole
// pixels; the bars on opposite sides differ by at most one). The client itself when either is
// empty.
RECT letterbox(const RECT& client, int width, int height);

// Runs the demo with the player through the program entry (winMain, with the module whose
// resources hold the icon and the error dialog) and returns its exit status.
int playDemo(HINSTANCE instance, const playerOptions& options);

// The program qev: its command line answered (--help and --version on standard output, exit 0; a
// refused one in one line on standard error, exit 2) or played.
int qevMain(HINSTANCE instance, int argc, const char* const* argv);
