/* Preloaded into a live program (LD_PRELOAD), counts SDL_GL_SwapWindow calls, the frames it
 * shows, and writes to standard error when the first frame is shown, then once a second the frame
 * rate and the peak resident memory so far:
 *     swaprate: first frame 0.352 s after start
 *     swaprate: 25.3 frames/s, peak 184.7 MiB
 * "Start" is when this library is initialised, before the program's main. The program itself is
 * unchanged: this is how the live figures are measured from outside. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static double now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

static double start;

__attribute__((constructor)) static void startClock(void)
{
    start = now();
}

/* VmHWM, the process's peak resident set, in MiB; 0 when unreadable. */
static double peakMiB(void)
{
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    double kib = 0;
    while (status && fgets(line, sizeof line, status))
        if (strncmp(line, "VmHWM:", 6) == 0)
            sscanf(line + 6, "%lf", &kib);
    if (status)
        fclose(status);
    return kib / 1024;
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
    if (since == 0) {
        since = t;
        fprintf(stderr, "swaprate: first frame %.3f s after start\n", t - start);
    }
    ++frames;
    if (t - since >= 1.0) {
        fprintf(stderr, "swaprate: %.1f frames/s, peak %.1f MiB\n", frames / (t - since),
                peakMiB());
        since = t;
        frames = 0;
    }
}
