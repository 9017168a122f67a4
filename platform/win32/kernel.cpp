// Kernel services: the performance counter, sleeping and the working directory.
#include "platform/win32/win32.h"

#include "platform/core/debugout.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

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

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer)
{
    // getcwd has no way to ask for the length alone, so read into a buffer that grows.
    std::string path(256, '\0');
    while (!getcwd(path.data(), path.size())) {
        if (errno != ERANGE) {
            setLastErrorText(std::strerror(errno));
            return 0;
        }
        path.resize(path.size() * 2);
    }
    const auto length = static_cast<DWORD>(std::strlen(path.c_str()));
    if (!buffer || bufferLength < length + 1)
        return length + 1;
    std::memcpy(buffer, path.c_str(), length + 1);
    return length;
}
