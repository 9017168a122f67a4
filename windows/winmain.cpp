// The process entry on the real platform: winMain runs the demo with the module's instance, whose
// resources hold the icon and the error dialog.
#include "app/dxmain.h"
#include "demo/main.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    return winMain(instance, demoMain);
}
