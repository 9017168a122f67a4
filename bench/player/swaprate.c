/* Preloaded into a live program (LD_PRELOAD), counts SDL_GL_SwapWindow calls, the frames it
 * shows, and writes "swaprate: F frames/s" to standard error once a second. The program itself
 * is unchanged: this is how the live frame rate is measured from outside. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

void SDL_GL_SwapWindow(SDL_Window* window)
{
    static void (*next)(SDL_Window*);
    static double since;
    static long frames;
    if (!next)
        *(void**)&next = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    next(window);
    const double t = now();
    if (since == 0)
        since = t;
    ++frames;
    if (t - since >= 1.0) {
        fprintf(stderr, "swaprate: %.1f frames/s\n", frames / (t - since));
        since = t;
        frames = 0;
    }
}
