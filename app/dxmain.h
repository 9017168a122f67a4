// The program entry's handler: runs the demo and turns every way out of it into an exit status.
#pragma once

#include <windows.h>

// The module instance handle, stored before anything else runs.
extern HINSTANCE moduleInstance;

// Writes "entering main", runs demo inside the three handlers (quit request, reported failure,
// anything else) and returns the exit status: the quit request's status, or 1 after a failure
// has been shown in the error dialog.
int winMain(HINSTANCE instance, void (*demo)());
