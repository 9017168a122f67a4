/*
 * Opens a hidden SDL window and passes it to makeDevice(); a step that fails leaves its reason in
 * `why` and `dev` null, which ready() reports.
 */
#include "tests/support/gpu.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qevtest {

void useOffscreenDriver()
{
    // The final 0 keeps a driver already set in the environment, so the comparison below can find
    // another name and leave the display variables alone.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (std::strcmp(std::getenv("SDL_VIDEODRIVER"), "offscreen") != 0)
        return;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

gpu::gpu(const gpuOptions& options)
{
    if (options.offscreen)
        useOffscreenDriver();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        why = std::string("SDL_Init: ") + SDL_GetError();
        return;
    }
    window = SDL_CreateWindow(options.title, 0, 0, options.width, options.height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        why = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return;
    }
    makeDevice(options);
    if (!ready())
        why += std::string("; ") + SDL_GetError();
}

gpu::~gpu()
{
    // The device was made on this window, so it is released first.
    releaseDevice();
    if (window)
        SDL_DestroyWindow(window);
}

gpu& readyGpu(const gpuOptions& options)
{
    gpu& g = sharedGpu(options);
    if (!g.ready()) {
        std::fprintf(stderr, "no device: %s\n", g.failure().c_str());
        std::abort();
    }
    return g;
}

} // namespace qevtest
