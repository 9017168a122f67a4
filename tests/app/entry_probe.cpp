// Runs winMain with a demo function that ends the way argv[1] says: quit, failure, unknown, or
// message (a failure whose message is argv[2]).
#include "app/dxmain.h"
#include "app/exception.h"
#include "platform/dialog/dialog.h"
#include "resources/errordialog.h"

#include <stdexcept>
#include <string>

namespace {
std::string ending;
std::string message;

void probeDemo()
{
    if (ending == "quit")
        throw qev_d3d::quitException(1);
    if (ending == "failure")
        QEV_THROW_D3D();
    if (ending == "message")
        QEV_THROW(message.c_str());
    if (ending == "unknown")
        throw std::runtime_error("not ours");
}
} // namespace

int main(int argc, char** argv)
{
    ending = argc > 1 ? argv[1] : "";
    message = argc > 2 ? argv[2] : "";
    registerDialogResource(qev_resources::errorDialogId, qev_resources::errorDialog);
    return winMain(nullptr, probeDemo);
}
