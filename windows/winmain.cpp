// The process entry on the real platform: the player with the module's instance, whose resources
// hold the icon and the error dialog, and the command line as the C runtime splits it. A program
// of the window subsystem has no console of its own: what --help, --version or a refused option
// say goes to the console it was started from, if any.
#include "player/player.h"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
    return qevMain(instance, __argc, __argv);
}
