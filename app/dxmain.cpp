#include "app/dxmain.h"

#include "app/debuglog.h"
#include "app/errordialog.h"
#include "app/exception.h"

HINSTANCE moduleInstance = nullptr;

namespace {

int reportFailure()
{
    debugLog("d3d exception catched");
    showDialog();
    return 1;
}

int reportUnknown();
} // namespace

int winMain(HINSTANCE instance, void (*demo)())
{
    moduleInstance = instance;
    debugLog("entering main");
    try {
        demo();
    } catch (const qev_d3d::quitException& quit) {
        debugLog("quit exception catched");
        return quit.status;
    } catch (const qev_d3d::exception&) {
        return reportFailure();
    } catch (...) {
        return reportUnknown();
    }
    return 0;
}

namespace {
// Any other exception is shown as a failure of this file at the throw below (line 44, which the
// dialog has always shown for it; a test pins it).
int reportUnknown()
{
    debugLog("unknown exception catched");
    try {
        QEV_THROW("Couldve been anything..");
    } catch (const qev_d3d::exception&) {
        return reportFailure();
    }
}

} // namespace
