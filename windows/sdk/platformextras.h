// What the program's code needs beyond the platform's own names, over the real platform: the last
// error's text, the simplified text-output calls the glyph atlas makes, the image loader's hint,
// the render scale and the pictures folder. windows/extras.cpp implements them.
#pragma once

#include "platform/core/pictures.h"
#include "platform/d3dx/imagehint.h"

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

namespace qev_platform {

// The player's render scales are 1 to this: the window is sized by K.
constexpr int maxRenderScale = 4;
// The real device draws every pixel once: 1 is the one scale it renders at (true), and any other
// is refused (false); a window K times larger shows the picture stretched.
bool setRenderScale(int k);

} // namespace qev_platform
