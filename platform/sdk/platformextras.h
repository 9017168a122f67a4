// What the program's code needs beyond the platform's own names, on this platform: the last
// error's text and the simplified text-output calls, both from the stand-ins.
#pragma once

#include <windows.h>
