#include "platform/core/debugout.h"

#include <cerrno>
#include <cstring>

namespace {
std::string recordedError;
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
