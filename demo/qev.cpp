// The process entry: arguments are ignored; winMain runs the demo and decides the exit status.
#include "app/dxmain.h"
#include "demo/main.h"

int main(int, char**)
{
    return winMain(nullptr, demoMain);
}
