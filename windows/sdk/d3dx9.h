// <d3dx9.h> of the Windows build: our own image loader over the real Direct3D 9, in place of the
// separate D3DX runtime, whose DLL a stock Windows does not have.
#pragma once

#include "platform/d3dx/d3dx9.h"
