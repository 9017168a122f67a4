// Windows that another client destroyed: `xdotool windowclose`, a window manager's kill. X answers
// every request still made on such a window with BadWindow or BadDrawable, and Xlib's default
// handler ends the process at the first. For the program's own windows those errors are noted
// here instead, and the window's end reaches its procedure as WM_DESTROY, as it would on the
// platform. windowgone_x11.cpp on Linux (nothing to watch on SDL's other drivers),
// windowgone_web.cpp in a page, whose canvas nothing destroys from outside.
#pragma once

#include <SDL.h>

namespace qev_platform {

// From creation until DestroyWindow.
void watchWindow(SDL_Window* window);
void forgetWindow(SDL_Window* window);

// A watched window that X said is gone, each once; null when there is none.
SDL_Window* takeDestroyedWindow();

} // namespace qev_platform
