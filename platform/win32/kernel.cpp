// Kernel services: the performance counter, sleeping and the working directory.
#include "platform/win32/win32.h"

#include "platform/core/debugout.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {
constexpr std::int64_t ticksPerSecond = 1'000'000'000;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count)
        return FALSE;
    // steady_clock is CLOCK_MONOTONIC: it never steps back, whatever happens to the wall clock.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    count->QuadPart = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency)
        return FALSE;
    frequency->QuadPart = ticksPerSecond;
    return TRUE;
}

// In a web page the program's loop runs on the browser's own thread: a sleep is where the page
// gets that thread back (to show the canvas, play sound and deliver input) for the time asked,
// and the loop resumes after it.
void Sleep(DWORD milliseconds)
{
#ifdef __EMSCRIPTEN__
    emscripten_sleep(milliseconds);
#else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
#endif
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    std::error_code error;
    const std::string path = std::filesystem::current_path(error).string();
    if (error) {
        setLastErrorText(error.message());
        return 0;
    }
    const auto length = static_cast<DWORD>(path.size());
    if (!buffer || bufferLength < length + 1)
        return length + 1;
    std::memcpy(buffer, path.c_str(), length + 1);
    return length;
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, LPWSTR wide, int wideLength)
{
    if (codePage != CP_ACP || !text || length == 0 || length < -1 || wideLength < 0) {
        setLastErrorText("invalid parameter");
        return 0;
    }
    const int count = length == -1 ? static_cast<int>(std::strlen(text)) + 1 : length;
    if (wideLength == 0)
        return count;
    if (!wide || wideLength < count) {
        setLastErrorText("insufficient buffer");
        return 0;
    }
    for (int i = 0; i < count; ++i)
        wide[i] = static_cast<unsigned char>(text[i]);
    return count;
}
