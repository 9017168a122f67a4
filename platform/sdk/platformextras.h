// What the program's code needs beyond the platform's own names, on this platform: the last
// error's text and the simplified text-output calls, the image loader's hint, the render scale
// (qev_platform::setRenderScale, maxRenderScale) and the pictures folder, all from the stand-ins.
#pragma once

#include "platform/core/pictures.h"
#include "platform/core/renderscale.h"
#include "platform/d3dx/imagehint.h"

#include <windows.h>
