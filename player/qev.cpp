// The process entry: arguments are ignored; winMain runs the demo and decides the exit status.
// The module's dialog template and icon are registered first, as the resource compiler would have
// put them into the executable.
#include "app/dxmain.h"
#include "d3d/dxbase.h"
#include "demo/main.h"
#include "resources/errordialog.h"
#include "resources/icon.h"

#include <cstdint>
#include <vector>
#include <windows.h>

int main(int, char**)
{
    registerDialogResource(qev_resources::errorDialogId, qev_resources::errorDialog);
    const std::vector<std::uint32_t> argb = qev_resources::programIcon();
    registerIconResource(programIconId, argb.data(), qev_resources::programIconSize,
                         qev_resources::programIconSize);
    return winMain(nullptr, demoMain);
}
