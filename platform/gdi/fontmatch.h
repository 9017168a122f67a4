// Which font file a face name and weight are drawn with: on Linux the installed font that
// fontconfig matches best; in a web page the one font file the page ships (fontmatch_web.cpp).
#pragma once

#include <string>

namespace qev_platform {

// The file and face index of the font that best matches the face name and weight (1 to 1000).
bool matchFont(const char* face, int weight, std::string& file, int& index);

} // namespace qev_platform
