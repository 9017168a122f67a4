// Lettering for the images, rendered with the platform's text output (the same stand-in that
// draws the demo's font atlas), so the images use the fonts the demo itself finds.
#pragma once

#include "tools/assets/canvas.h"

#include <string>

namespace qev_assets {

// Coverage of one line of Windows-1252 text, `pixelHeight` pixels per em, in the installed face
// that best matches `face` and `weight` (100..900), with a margin of a quarter em all round so
// glows and overhangs fit. False, with `error`, when no font can be opened.
bool letterText(const std::string& text, const char* face, int weight, int pixelHeight, mask& out,
                std::string& error);

} // namespace qev_assets
