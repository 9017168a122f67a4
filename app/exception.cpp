/*
 * Copies each failure's texts into one process-wide record as its exception is constructed, since
 * the macros' file tag is a temporary that is gone after the throw.
 */
#include "app/exception.h"

#include <cstring>
#include <string_view>

namespace qev_d3d {

errorRecordData errorRecord{};

namespace {
void copyCut(char (&to)[1024], const char* from)
{
    std::size_t n = std::strlen(from);
    if (n > sizeof to - 1)
        n = sizeof to - 1;
    std::memcpy(to, from, n);
    to[n] = '\0';
}
} // namespace

exception::exception(const char* message, const char* file, std::int32_t line)
{
    copyCut(errorRecord.file, file ? file : "unknown file");
    copyCut(errorRecord.message, message ? message : "unknown error");
    errorRecord.line = line;
}

std::string fileTag(const char* path)
{
    std::string_view p(path ? path : "");
    // The folder goes first, so a dot in it cannot end the tag: "../app/x.y.cpp" gives ".\x".
    if (auto slash = p.find_last_of("/\\"); slash != std::string_view::npos)
        p.remove_prefix(slash + 1);
    if (auto dot = p.find('.'); dot != std::string_view::npos)
        p = p.substr(0, dot);
    return ".\\" + std::string(p);
}

} // namespace qev_d3d
