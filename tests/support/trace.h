// The trace (standard error) of a call: captured for a test to compare, or sent nowhere.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace qevtest {

// What the last traceOf captured, also when its function threw.
inline std::string& lastTrace()
{
    static std::string trace;
    return trace;
}

// Runs fn and returns what it wrote to standard error. When fn throws, the capture ends, what
// was written is kept in lastTrace(), and the exception passes.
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

// Runs fn with standard error sent nowhere (for benchmarks, whose report it would break up).
template <typename F>
void quietly(F&& fn)
{
    std::fflush(stderr);
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
    struct restore {
        int saved;
        ~restore()
        {
            std::fflush(stderr);
            dup2(saved, 2);
            close(saved);
        }
    } restoreOnExit{saved};
    std::forward<F>(fn)();
}

} // namespace qevtest
