// Without an OpenGL 3.3 context (the driver is held to an older version by the test's
// environment), device creation fails through the error path, naming the device-creation site.
#include "d3d/dxbase.h"

#include "app/dxmain.h"
#include "app/exception.h"
#include "tests/support/gpu.h"
#include "tests/support/source.h"
#include "tests/support/trace.h"

#include <gtest/gtest.h>

namespace {

using qevtest::throwLine;
using qevtest::traceOf;

TEST(withoutOpenGL33, deviceCreationReachesTheProgramEntryAsAFailureOfDxbase)
{
    qevtest::useOffscreenDriver(); // the error dialog must not wait for a viewer
    int status = 0;
    const std::string trace = traceOf([&] {
        status = winMain(nullptr, [] {
            display screen;
            screen.createDevice(displayconfig{1, 640, 480, 75, D3DFMT_X8R8G8B8, 1});
        });
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(trace.find("d3d exception catched\n"), std::string::npos) << trace;
    EXPECT_STREQ(qev_d3d::errorRecord.file, ".\\dxbase");
    EXPECT_STREQ(qev_d3d::errorRecord.message, "auto throw(d3d)");
    EXPECT_EQ(qev_d3d::errorRecord.line, throwLine("d3d/dxbase.cpp", "direct3d->CreateDevice("));
}

} // namespace
