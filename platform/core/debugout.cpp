#include "platform/core/debugout.h"

#include "platform/core/codepage.h"

#include <cstdio>

void OutputDebugStringA(const char* text)
{
    if (text)
        std::fputs(qev_platform::utf8FromCodePage(text).c_str(), stderr);
}
