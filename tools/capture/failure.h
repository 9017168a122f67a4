// How both capture tools (this folder's and the Windows build's) end on the demo's exceptions:
// the failure's file, line and message, or the quit request, on standard error, and status 1.
#pragma once

#include "app/exception.h"

#include <cstdio>

template <class F>
int reportingFailures(F&& capture)
{
    try {
        return capture();
    } catch (const qev_d3d::exception&) {
        std::fprintf(stderr, "qev-capture: failure at %s line %d: %s\n", qev_d3d::errorRecord.file,
                     int(qev_d3d::errorRecord.line), qev_d3d::errorRecord.message);
    } catch (const qev_d3d::quitException&) {
        std::fprintf(stderr, "qev-capture: quit request\n");
    }
    return 1;
}
