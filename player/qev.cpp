// The process entry: the command line is the player's (qev --help); without one the demo plays as
// it always has. The module's dialog template and icon are registered first, as the resource
// compiler would have put them into the executable.
#include "d3d/dxbase.h"
#include "player/player.h"
#include "resources/errordialog.h"
#include "resources/icon.h"

#include <cstdint>
#include <vector>
#include <windows.h>

int main(int argc, char** argv)
{
    registerDialogResource(qev_resources::errorDialogId, qev_resources::errorDialog);
    const std::vector<std::uint32_t> argb = qev_resources::programIcon();
    registerIconResource(programIconId, argb.data(), qev_resources::programIconSize,
                         qev_resources::programIconSize);
    return qevMain(nullptr, argc, argv);
}
