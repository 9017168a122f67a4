// What the program's code needs beyond the platform's own names, over the real platform: the last
// error's text, the simplified text-output calls the glyph atlas makes, and the image loader's
// hint. windows/extras.cpp implements them.
#pragma once

#include <span>
#include <string>
#include <windows.h>

// The system's text for the calling thread's last error code; empty when it has none.
std::string lastErrorText();

// A zero-filled 32-bit DIB section, top-down for a negative height.
HBITMAP CreateDIBSection(HDC dc, int width, int height, void** bits);
// An antialiased variable-pitch font of the default character set.
HFONT CreateFontA(int height, int weight, const char* face);
// The characters from the pen position, their cells filled with the background colour.
BOOL ExtTextOutA(HDC dc, int x, int y, const char* text, UINT count);

// The image files the program is about to load, in order. The platform's own loader reads each
// when it is asked for: nothing to do.
void prefetchImageFiles(std::span<const char* const> paths);
