// <d3dx9.h> of this platform: the image loader under the name the program's code includes.
#pragma once

#include "platform/d3dx/d3dx9.h"
