// The debugger output channel and the last-error text of this platform.
//
// The debugger channel is standard error (debugout.cpp); in a page, the console's log
// (debugout_web.cpp). The last error (lasterror.cpp) is what a failed platform call left:
// the windowing library's error text when a stand-in recorded one, otherwise errno's text; a
// refusal is reported there too, on standard error (the console's errors in a page).
#pragma once

#include <string>

// Writes the text to the debugger channel, as UTF-8 from the platform's code page (codepage.h).
void OutputDebugStringA(const char* text);

// Records the failure text of a stand-in call (from SDL_GetError(), say), replacing the last one.
void setLastErrorText(const std::string& text);

// What the system refused and its reason, as one line on standard error ("no audio device: ..."):
// a program that stops on it may show only a dialog saying that it stopped.
void reportRefused(const char* what, const std::string& reason);

// The text of the last error: the recorded text if any, else errno's text if errno is set, else
// empty (the platform has no text for it).
std::string lastErrorText();
