/*
 * Turns X errors on watched windows into a flag that the program polls. Watching adds a window to
 * a shared list, the error handler marks its entry, and taking it hands the window out. The
 * handler only sets the flag, since Xlib forbids requests from inside one.
 */
#include "platform/win32/windowgone.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <utility>
#include <vector>

namespace qev_platform {

namespace {

struct watched {
    Window id;
    SDL_Window* window; // null once DestroyWindow let it go: its late errors are still ours
    bool gone = false;
};

std::vector<watched>& windows()
{
    static std::vector<watched> list;
    return list;
}

XErrorHandler previousHandler = nullptr;
bool handlerInstalled = false;

int noteError(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        for (watched& w : windows())
            if (w.id == error->resourceid) {
                w.gone = true;
                return 0;
            }
    return previousHandler ? previousHandler(display, error) : 0;
}

} // namespace

void watchWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // Installed once: a second call would return noteError itself as the previous handler, and an
    // unmatched error would then recurse without end.
    if (!handlerInstalled) {
        previousHandler = XSetErrorHandler(noteError);
        handlerInstalled = true;
    }
    windows().push_back({info.info.x11.window, window});
}

void forgetWindow(SDL_Window* window)
{
    for (watched& w : windows())
        if (w.window == window)
            w.window = nullptr;
}

SDL_Window* takeDestroyedWindow()
{
    // Nulling the pointer reports each entry once, while its id stays listed to absorb later
    // errors.
    for (watched& w : windows())
        if (w.gone && w.window)
            return std::exchange(w.window, nullptr);
    return nullptr;
}

} // namespace qev_platform
