// The dialog templates the program's module carries, by resource number: registered at start-up,
// found when a dialog box is asked for (by dialog.cpp in a window, by dialog_web.cpp in a page).
#pragma once

#include "platform/dialog/dialog.h"

// The template of a dialog box about to run, a numbered resource of the program's own module; or
// null, with the reason as the last error: no such resource, no procedure, or a dialog already
// running (one runs at a time).
const dialogTemplate* dialogToRun(HINSTANCE instance, LPCSTR name, DLGPROC procedure,
                                  bool oneRunning);
