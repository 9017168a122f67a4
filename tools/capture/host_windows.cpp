/*
 * Provides the capture tool's host functions on Windows with the system's own calls and
 * stb_image_write. Rendering happens in one process at scale 1, so the worker functions do nothing
 * or report failure, and the GL counts have no source here. The remaining functions each stand
 * alone and share no state apart from stb's global compression level.
 */
#include "tools/capture/host.h"

#include <windows.h>

#include <psapi.h>

#include <io.h>

#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_UTF8
#include <stb_image_write.h>

namespace capturehost {

void prepare() {}

// The real Direct3D 9 draws at the size the program asks for.
bool setScale(int k)
{
    return k == 1;
}

int maxScale()
{
    return 1;
}

std::filesystem::path programFile()
{
    char name[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, name, MAX_PATH);
    // A length equal to MAX_PATH means the name was cut off, so it yields an empty path like a
    // failure does.
    return length > 0 && length < MAX_PATH ? std::filesystem::path(name) : std::filesystem::path();
}

bool onPath(const char* program)
{
    char found[MAX_PATH];
    // The extension is added only to a name that has none. The result is a length, so anything
    // above 0 means found.
    return SearchPathA(nullptr, program, ".exe", MAX_PATH, found, nullptr) > 0;
}

std::FILE* openPipe(const std::string& command)
{
    // Binary mode, because text mode would turn each byte 0x0A into 0x0D 0x0A and spoil raw
    // frames.
    return _popen(command.c_str(), "wb");
}

int closePipe(std::FILE* pipe)
{
    return _pclose(pipe);
}

double residentMiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0.0;
    return double(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

double peakResidentMiB()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0.0;
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

long liveGpuObjects()
{
    // -1 sets "not known" apart from a true count of 0.
    return -1;
}

long compiledPrograms()
{
    return -1;
}

std::vector<ownedMemory> memoryByOwner()
{
    return {};
}

std::vector<unsigned char> encodePng(const std::uint32_t* argb, int width, int height,
                                     std::string& error, bool fast)
{
    // This is a global of the library, so it is set on each call rather than left from the last
    // one.
    stbi_write_png_compression_level = fast ? 1 : 8; // 8: stb's own default
    std::vector<unsigned char> rgb(std::size_t(width) * std::size_t(height) * 3);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
        rgb[3 * i + 0] = static_cast<unsigned char>(argb[i] >> 16);
        rgb[3 * i + 1] = static_cast<unsigned char>(argb[i] >> 8);
        rgb[3 * i + 2] = static_cast<unsigned char>(argb[i]);
    }
    std::vector<unsigned char> png;
    const auto append = [](void* to, void* data, int size) {
        auto* bytes = static_cast<unsigned char*>(data);
        static_cast<std::vector<unsigned char>*>(to)->insert(
            static_cast<std::vector<unsigned char>*>(to)->end(), bytes, bytes + size);
    };
    // stb hands its output to append, and a return of 0 is a failure.
    if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3)) {
        error = "the PNG encoder failed";
        png.clear();
    }
    return png;
}

bool outputIsTerminal()
{
    return _isatty(_fileno(stdout)) != 0;
}

// A range renders in one process here: no farm.
int cores()
{
    return 1;
}

bool farmsHere()
{
    return false;
}

bool startWorker(const std::vector<std::string>&, worker&)
{
    return false;
}

void watchWorkers(std::vector<worker>&, int) {}

void stopWorker(const worker&) {}

void frameFinished() {}

} // namespace capturehost
