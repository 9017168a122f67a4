/*
 * Stubs that watch nothing, so no window is ever reported destroyed.
 */
#include "platform/win32/windowgone.h"

namespace qev_platform {

void watchWindow(SDL_Window*) {}

void forgetWindow(SDL_Window*) {}

SDL_Window* takeDestroyedWindow()
{
    return nullptr;
}

} // namespace qev_platform
