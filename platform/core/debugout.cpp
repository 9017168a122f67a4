#include "platform/core/debugout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
std::string recordedError;
}

void OutputDebugStringA(const char* text)
{
    std::fputs(text ? text : "", stderr);
}

void setLastErrorText(const std::string& text)
{
    recordedError = text;
}

std::string lastErrorText()
{
    if (!recordedError.empty())
        return recordedError;
    if (errno != 0)
        return std::strerror(errno);
    return {};
}
