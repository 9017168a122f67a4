/*
 * Pins down the exact text debugLog and logLastError write to stderr, line feeds included. Each
 * check runs one call through captured and compares all it wrote. The logLastError tests also rest
 * on shared state, the platform's error text and errno, which they set up themselves.
 */
#include "app/debuglog.h"
#include "platform/core/debugout.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Takes a plain function pointer, so the lambdas passed in can capture nothing.
std::string captured(void (*write)())
{
    testing::internal::CaptureStderr();
    write();
    return testing::internal::GetCapturedStderr();
}

TEST(debugLog, writesTheFormattedTextThenALineFeed)
{
    EXPECT_EQ(captured([] { debugLog("abc"); }), "abc\n");
    EXPECT_EQ(captured([] { debugLog("total bytesize = %d", 5400000); }),
              "total bytesize = 5400000\n");
}

TEST(debugLog, aFormatEndingInALineFeedLeavesAnEmptyLine)
{
    EXPECT_EQ(captured([] { debugLog("target %d har xres = %d och yres = %d!\n", 2, 640, 480); }),
              "target 2 har xres = 640 och yres = 480!\n\n");
}

TEST(debugLog, cutsAnOverlongLineInsteadOfOverrunning)
{
    const std::string out = captured([] { debugLog("%s", std::string(5000, 'x').c_str()); });
    // Of 5000 characters 1023 remain, and the line feed still follows the cut.
    EXPECT_EQ(out, std::string(1023, 'x') + "\n");
}

TEST(logLastError, writesThePrefixThenThePlatformsText)
{
    setLastErrorText("");
    EXPECT_EQ(captured([] {
                  // Set inside the lambda, so that starting the capture cannot change errno before
                  // the call.
                  errno = ENOENT;
                  logLastError("From showDialog");
              }),
              "From showDialog\n" + std::string(std::strerror(ENOENT)) + "\n");

    setLastErrorText("No available video device");
    EXPECT_EQ(captured([] { logLastError("From showDialog"); }),
              "From showDialog\nNo available video device\n");

    // A '%' in the platform's text is text, not a conversion.
    setLastErrorText("100% broken");
    // With a null prefix there is no prefix line, not even an empty one.
    EXPECT_EQ(captured([] { logLastError(nullptr); }), "100% broken\n");
    setLastErrorText("");
}

TEST(logLastError, withoutAnyErrorTextWritesOnlyThePrefix)
{
    setLastErrorText("");
    EXPECT_EQ(captured([] {
                  errno = 0;
                  logLastError("x");
              }),
              "x\n");
}

} // namespace
