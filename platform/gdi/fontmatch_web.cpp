#include "platform/gdi/fontmatch.h"

namespace qev_platform {

// A page has no font configuration: it ships the one file that the Linux build's fontconfig
// matches for the demo's face (scripts/build-web copies it here), and every face is drawn with it.
bool matchFont(const char*, int, std::string& file, int& index)
{
    file = "/fonts/text-face";
    index = 0;
    return true;
}

} // namespace qev_platform
