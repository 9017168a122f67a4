// Which font file a face name and weight are drawn with. On Linux: the file shipped with the
// program's data for that face (fonts/FACE in the working directory, which the build copies from
// what fontconfig resolves on the build machine), so that text looks the same on every machine;
// else the installed font that fontconfig matches best; else, with no font installed at all, any
// face shipped in fonts/, as the platform's text renderer always finds some face. In a web page:
// the one font file the page ships (fontmatch_web.cpp).
#pragma once

#include <string>

namespace qev_platform {

// The file and face index of the font that best matches the face name and weight (1 to 1000);
// false when there is none at all.
bool matchFont(const char* face, int weight, std::string& file, int& index);

} // namespace qev_platform
