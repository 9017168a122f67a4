// <windows.h> of this platform: the window, message, dialog, kernel, debugger-output and
// text-output stand-ins under the name the program's code includes.
#pragma once

#include "platform/core/debugout.h"
#include "platform/core/wintypes.h"
#include "platform/dialog/dialog.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/win32.h"
