// <d3d9.h> of this platform: the Direct3D 9 stand-in under the name the program's code includes.
#pragma once

#include "platform/d3d9/d3d9.h"
