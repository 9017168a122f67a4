// The three endings of the program entry, run as real processes with no display, so the error
// dialog cannot open and its failure is traced instead.
#include "tests/support/source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

struct run {
    int status;
    std::string err;
};

run runProbe(const std::string& ending)
{
    const char* probe = std::getenv("QEV_ENTRY_PROBE");
    EXPECT_NE(probe, nullptr);
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 '" +
                                std::string(probe) + "' " + ending + " 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string err;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        err.append(buffer, n);
    const int raw = pclose(pipe);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
}

TEST(entry, quitRequestEndsWithItsStatusAndNoDialog)
{
    const run r = runProbe("quit");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "entering main\nquit exception catched\n");
}

TEST(entry, reportedFailureShowsTheDialogOrTracesWhyItCouldNot)
{
    const run r = runProbe("failure");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("entering main\nd3d exception catched\nFrom showDialog\n", 0), 0u)
        << r.err;
    // The platform's reason follows, then what the dialog would have shown.
    EXPECT_NE(r.err.find("\nFile: .\\entry_probe\nLine: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nMessage: auto throw(d3d)\n"), std::string::npos) << r.err;
}

TEST(entry, unknownExceptionBecomesTheFixedFailure)
{
    const run r = runProbe("unknown");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err.rfind(
            "entering main\nunknown exception catched\nd3d exception catched\nFrom showDialog\n",
            0),
        0u)
        << r.err;
    const int line = qevtest::throwLine("app/dxmain.cpp", "QEV_THROW(\"Couldve been anything..\")");
    EXPECT_NE(r.err.find("\nFile: .\\dxmain\nLine: " + std::to_string(line) +
                         "\nMessage: Couldve been anything..\n"),
              std::string::npos)
        << r.err;
}

TEST(entry, demoThatReturnsEndsWithZero)
{
    // demoMain never returns in the program; the entry still gives a defined status.
    EXPECT_EQ(runProbe("").status, 0);
}

} // namespace
