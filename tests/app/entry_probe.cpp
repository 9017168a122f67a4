// Runs winMain with a demo function that ends the way argv[1] says: quit, failure, unknown.
#include "app/dxmain.h"
#include "app/exception.h"

#include <stdexcept>
#include <string>

namespace {
std::string ending;

void probeDemo()
{
    if (ending == "quit")
        throw qev_d3d::quitException(1);
    if (ending == "failure")
        QEV_THROW_D3D();
    if (ending == "unknown")
        throw std::runtime_error("not ours");
}
} // namespace

int main(int argc, char** argv)
{
    ending = argc > 1 ? argv[1] : "";
    return winMain(nullptr, probeDemo);
}
