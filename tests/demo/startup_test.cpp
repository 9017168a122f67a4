// Start-up as a whole: a failing noise volume is reported from the demo's own file and line, and
// the generated textures built before it are destroyed on the way out; a complete start-up
// destroys exactly the two textures (with their trace lines) when the content goes.
#include "app/exception.h"
#include "demo/content.h"
#include "platform/core/faults.h"
#include "tests/support/source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Builds the content in a child process, with `failing` (if any) made to fail once; ends with 3
// after a reported failure, 0 after a complete start-up and the content's destruction.
[[noreturn]] void startUp(std::optional<fault> failing)
{
    if (failing)
        faultseam::failNext(*failing, D3DERR_OUTOFVIDEOMEMORY);
    try {
        content c;
        std::fprintf(stderr, "STARTED\n");
    } catch (const qev_d3d::exception&) {
        std::fprintf(stderr, "FAILED %s %d %s\n", qev_d3d::errorRecord.file,
                     int(qev_d3d::errorRecord.line), qev_d3d::errorRecord.message);
        std::fflush(stderr);
        _exit(3);
    }
    std::fflush(stderr);
    _exit(0);
}

const char* texturesDestroyed = "entering ~texture\\.\\.\n"
                                "leaving ~texture\\.\\.\n"
                                "entering ~texture\\.\\.\n"
                                "leaving ~texture\\.\\.\n";

TEST(startupDeathTest, noiseVolumeFailuresAreReportedFromMain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct {
        fault call;
        const char* site;
    } cases[] = {
        {fault::CreateVolumeTexture, "if (created != D3D_OK)"},
        {fault::LockBox, "volume->LockBox(0, &box, nullptr, 0)"},
    };
    for (const auto& c : cases) {
        const std::string expected = std::string(texturesDestroyed) + "FAILED \\.\\\\main " +
                                     std::to_string(qevtest::throwLine("demo/main.cpp", c.site)) +
                                     " auto throw\\(d3d\\)\n$";
        EXPECT_EXIT(startUp(c.call), testing::ExitedWithCode(3), expected)
            << faultseam::name(c.call);
    }
}

TEST(startupDeathTest, theContentDestroysItsTwoGeneratedTexturesLast)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // After "STARTED" the content goes: the volumes write nothing, each texture two lines.
    EXPECT_EXIT(startUp(std::nullopt), testing::ExitedWithCode(0),
                std::string("target [0-9]+ har xres = 640 och yres = 480!\n(.|\n)*STARTED\n") +
                    texturesDestroyed + "$");
}

} // namespace
