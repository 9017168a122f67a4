/*
 * Writes debugger text to standard error as UTF-8 and keeps one process-wide error string between
 * the call that records it and later queries.
 */
#include "platform/core/debugout.h"

#include "platform/core/codepage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
std::string recordedError;
}

void OutputDebugStringA(const char* text)
{
    if (text)
        std::fputs(qev_platform::utf8FromCodePage(text).c_str(), stderr);
}

void setLastErrorText(const std::string& text)
{
    recordedError = text;
}

void reportRefused(const char* what, const std::string& reason)
{
    std::fprintf(stderr, "%s: %s\n", what, reason.c_str());
}

std::string lastErrorText()
{
    // A recorded text keeps hiding errno until an empty string is recorded over it.
    if (!recordedError.empty())
        return recordedError;
    if (errno != 0)
        return std::strerror(errno);
    return {};
}
