/*
 * Keeps one error text in a variable shared by all callers, and answers with that text, else with
 * errno's message, else with an empty string.
 */
#include "platform/core/debugout.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
std::string recordedError;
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
    if (!recordedError.empty())
        return recordedError;
    if (errno != 0)
        return std::strerror(errno);
    return {};
}
