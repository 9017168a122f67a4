// The process entry: arguments are ignored; winMain runs the demo and decides the exit status.
// The module's dialog template is registered first, as the resource compiler would have put it
// into the executable.
#include "app/dxmain.h"
#include "demo/main.h"
#include "platform/dialog/dialog.h"
#include "resources/errordialog.h"

int main(int, char**)
{
    registerDialogResource(qev_resources::errorDialogId, qev_resources::errorDialog);
    return winMain(nullptr, demoMain);
}
