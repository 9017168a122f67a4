// Helpers of the display tests: the trace that a call writes, and the line of a throw site read
// from the source, so that the expected lines follow the code.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>

// Runs fn and returns what it wrote to standard error. When fn throws, the capture ends, what
// was written is kept in lastTrace(), and the exception passes.
inline std::string& lastTrace()
{
    static std::string trace;
    return trace;
}

template <typename F>
std::string traceOf(F&& fn)
{
    testing::internal::CaptureStderr();
    try {
        std::forward<F>(fn)();
    } catch (...) {
        lastTrace() = testing::internal::GetCapturedStderr();
        throw;
    }
    lastTrace() = testing::internal::GetCapturedStderr();
    return lastTrace();
}

// The 1-based number of the one line of the source file (relative to the source tree) that holds
// `needle`; 0, with a test failure, when no line or more than one line holds it.
inline int sourceLine(const std::string& file, const std::string& needle)
{
    std::ifstream in(std::string(QEV_SOURCE_DIR) + "/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::string text;
    int number = 0, found = 0, matches = 0;
    while (std::getline(in, text)) {
        ++number;
        if (text.find(needle) != std::string::npos) {
            found = number;
            ++matches;
        }
    }
    EXPECT_EQ(matches, 1) << "'" << needle << "' in " << file;
    return matches == 1 ? found : 0;
}
