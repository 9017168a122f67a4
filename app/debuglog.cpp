#include "app/debuglog.h"

#include "platformextras.h"

#include <cstdarg>
#include <cstdio>
#include <windows.h>

namespace {
// Holds the last formatted line; every line of the program is far below its size.
char logBuffer[1024];
} // namespace

void debugLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(logBuffer, sizeof logBuffer, format, args);
    va_end(args);
    OutputDebugStringA(logBuffer);
    OutputDebugStringA("\n");
}

void logLastError(const char* prefix)
{
    // Read the error before logging the prefix: writing may touch errno.
    const std::string text = lastErrorText();
    if (prefix)
        debugLog("%s", prefix);
    if (!text.empty())
        debugLog("%s", text.c_str());
}
