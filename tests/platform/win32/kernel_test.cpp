// The kernel stand-ins: counter, sleep, working directory, text widening and the debugger channel.
#include "platform/core/debugout.h"
#include "platform/win32/win32.h"
#include "tests/support/trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::int64_t counterNow()
{
    LARGE_INTEGER now{};
    EXPECT_TRUE(QueryPerformanceCounter(&now));
    return now.QuadPart;
}

TEST(counter, sleepAdvancesTheCounterByAtLeastTheSleepInFrequencyTicks)
{
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_EQ(frequency.QuadPart, 1'000'000'000);
    const std::int64_t before = counterNow();
    Sleep(15);
    const std::int64_t after = counterNow();
    EXPECT_GE(after - before, frequency.QuadPart * 15 / 1000);
}

TEST(counter, neverGoesBackAcrossManyReads)
{
    std::int64_t previous = counterNow();
    for (int i = 0; i < 100000; ++i) {
        const std::int64_t now = counterNow();
        ASSERT_GE(now, previous) << "read " << i;
        previous = now;
    }
}

TEST(counter, rejectsAbsentOutput)
{
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

class workingDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        dir = std::filesystem::temp_directory_path() /
              ("qev-cwd-" + std::to_string(getpid()) + "-with-a-longer-name-than-usual");
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path previous, dir;
};

TEST_F(workingDirectory, copiesThePathAndReturnsItsLength)
{
    const std::string expected = std::filesystem::current_path().string();
    char buffer[4096];
    std::memset(buffer, 'x', sizeof buffer);
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(std::string(buffer), expected);
}

TEST_F(workingDirectory, aBufferTooSmallGetsTheNeededSizeAndIsLeftAlone)
{
    const std::string expected = std::filesystem::current_path().string();
    // One byte short of the path and its zero byte.
    std::vector<char> buffer(expected.size(), 'x');
    EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data()),
              expected.size() + 1);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), std::string(expected.size(), 'x'));
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), expected.size() + 1);
}

// The media calls take paths in wide form: every byte of a file name must come back unchanged,
// the zero byte included when the length is -1, and a short buffer gets nothing.
TEST(wideText, everyByteWidensToTheCharacterOfItsValue)
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, nullptr, 0);
    ASSERT_EQ(needed, 256);
    std::vector<WCHAR> wide(256, L'x');
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, wide.data(), 256), 256);
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ(static_cast<int>(wide[i]), i + 1);
    EXPECT_EQ(wide[255], L'\0');

    std::vector<WCHAR> small(255, L'x');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes.c_str(), -1, small.data(), 255), 0);
    EXPECT_EQ(small[0], L'x');
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", 2, wide.data(), 256), 2) << "no zero byte";
}

// The program's strings are Windows-1252; the debugger channel gives them to this platform's
// terminals as UTF-8, so the trace reads as the program meant it: "används", the euro sign and
// the curly quote of 0x80 to 0x9F, and the codes that page leaves undefined as their C1 controls.
TEST(debuggerChannel, writesTheCodePagesTextAsUtf8)
{
    const struct {
        const char* program;
        const char* shown;
    } cases[] = {
        {"Format som anv\xE4nds\n", "Format som anv\xC3\xA4nds\n"},
        {"\x80 \x92 \x81 \x9F", "\xE2\x82\xAC \xE2\x80\x99 \xC2\x81 \xC5\xB8"},
        {"\xC5\xE5\xFF", "\xC3\x85\xC3\xA5\xC3\xBF"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qevtest::traceOf([&] { OutputDebugStringA(c.program); }), c.shown) << c.program;
    EXPECT_EQ(qevtest::traceOf([] { OutputDebugStringA(nullptr); }), "");
}

} // namespace
