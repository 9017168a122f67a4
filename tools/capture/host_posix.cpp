#include "tools/capture/host.h"

#include "platform/core/renderscale.h"
#include "platform/d3d9/inspect.h"

#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace capturehost {

void prepare()
{
    // The final 0 keeps a value already in the environment, so a caller can still pick another
    // driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::signal(SIGPIPE, SIG_IGN); // a video encoder that stops reading is reported, not fatal
}

bool setScale(int k)
{
    return qev_platform::setRenderScale(k);
}

int maxScale()
{
    return qev_platform::maxRenderScale;
}

std::filesystem::path programFile()
{
    std::error_code e;
    // On failure the error code overload returns an empty path instead of throwing;
    // chooseDataFolder then stays in the working directory.
    return std::filesystem::read_symlink("/proc/self/exe", e);
}

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    std::size_t start = 0;
    while (start <= dirs.size()) {
        // Without a further colon, find gives npos and min turns it into the length. For
        // "/usr/bin:/bin" end is 8, then 13, and start becomes 14, which ends the loop.
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::FILE* openPipe(const std::string& command)
{
    return popen(command.c_str(), "w");
}

int closePipe(std::FILE* pipe)
{
    // This is a wait status, not the plain exit code: exit 1 arrives as 256. Callers may only
    // compare it with 0.
    return pclose(pipe);
}

namespace {

// A /proc/self/status figure in MiB ("VmRSS:", "VmHWM:").
double statusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::strtod(line.c_str() + length, nullptr) / 1024.0;
    return 0.0;
}

} // namespace

double residentMiB()
{
    return statusMiB("VmRSS:");
}

double peakResidentMiB()
{
    return statusMiB("VmHWM:");
}

std::vector<ownedMemory> memoryByOwner()
{
    const qev_d3d9::memoryUse use = qev_d3d9::liveMemoryUse();
    const auto mib = [](std::size_t bytes) { return double(bytes) / (1024.0 * 1024.0); };
    return {{"stand-in copies of 2D textures", mib(use.textureCopies)},
            {"stand-in copies of volume textures", mib(use.volumeCopies)},
            {"stand-in copies of vertex and index buffers", mib(use.bufferCopies)},
            {"stand-in read-back surfaces", mib(use.surfaceCopies)},
            {"GL storage of textures", mib(use.glTextures)},
            {"GL storage of render targets and depth", mib(use.glTargets)},
            {"GL storage of buffers", mib(use.glBuffers)}};
}

long liveGpuObjects()
{
    return qev_d3d9::liveGlObjectCount();
}

long compiledPrograms()
{
    return qev_d3d9::compiledProgramCount();
}

bool writePng(const std::uint32_t* argb, int width, int height, const std::string& path)
{
    // The surface borrows the caller's pixels without copying them, so argb must outlive it; the
    // cast is sound because the surface is only read.
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb), width,
                                                           height, 32, width * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* rgb = from ? SDL_ConvertSurfaceFormat(from, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
    const bool ok = rgb && IMG_SavePNG(rgb, path.c_str()) == 0;
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(from);
    if (!ok)
        std::fprintf(stderr, "qev-capture: cannot write %s: %s\n", path.c_str(), SDL_GetError());
    return ok;
}

} // namespace capturehost
