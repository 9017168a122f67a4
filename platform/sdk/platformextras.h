// What the program's code needs beyond the platform's own names, on this platform: the last
// error's text and the simplified text-output calls, and the image loader's hint, all from the
// stand-ins.
#pragma once

#include "platform/d3dx/imagehint.h"

#include <windows.h>
