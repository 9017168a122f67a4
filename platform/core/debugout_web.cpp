// The debugger channel in a page: the console's log, as a debugger's output is no error. The
// page maps standard output there (web/page.js, Module.print), one console line per line feed;
// standard error stays the page's error channel, for the runtime's own failures.
#include "platform/core/debugout.h"

#include "platform/core/codepage.h"

#include <cstdio>

void OutputDebugStringA(const char* text)
{
    if (text)
        std::fputs(qev_platform::utf8FromCodePage(text).c_str(), stdout);
}
