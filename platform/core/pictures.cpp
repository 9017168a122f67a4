// The pictures folder of a desktop: the one xdg-user-dir names (the user's own setting, or the
// home folder when there is none), else the home folder.
#include "platform/core/pictures.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace qev_platform {

std::filesystem::path picturesFolder()
{
    std::error_code error;
    // A fixed command line: nothing of the program's input reaches it.
    if (FILE* answer = popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
        std::string folder;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, answer))
            folder += buffer;
        pclose(answer);
        while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r'))
            folder.pop_back();
        if (!folder.empty() && std::filesystem::is_directory(folder, error))
            return folder;
    }
    const char* home = std::getenv("HOME");
    if (home && *home && std::filesystem::is_directory(home, error))
        return home;
    return {};
}

void offerPicture(const std::filesystem::path&) {}

} // namespace qev_platform
