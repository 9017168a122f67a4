#include "tools/capture/host.h"

#include "platform/core/renderscale.h"
#include "platform/d3d9/inspect.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>

extern char** environ;

namespace capturehost {

void prepare()
{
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
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

namespace {

// The shell behind each open pipe, to wait for when it is closed.
std::map<std::FILE*, pid_t> pipeChildren;

} // namespace

std::FILE* openPipe(const std::string& command)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    std::FILE* pipe = spawned == 0 ? fdopen(ends[1], "w") : nullptr;
    if (!pipe) {
        close(ends[1]);
        if (spawned == 0)
            waitpid(child, nullptr, 0);
        return nullptr;
    }
    pipeChildren[pipe] = child;
    return pipe;
}

int closePipe(std::FILE* pipe)
{
    const pid_t child = pipeChildren.at(pipe);
    pipeChildren.erase(pipe);
    std::fclose(pipe);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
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

std::vector<unsigned char> encodePng(const std::uint32_t* argb, int width, int height,
                                     std::string& error)
{
    // The encoder writes into memory through a stream that can only append (SDL_AllocRW leaves
    // every operation unset).
    std::vector<unsigned char> png;
    SDL_RWops* stream = SDL_AllocRW();
    if (stream) {
        stream->type = SDL_RWOPS_UNKNOWN;
        stream->hidden.unknown.data1 = &png;
        stream->size = [](SDL_RWops*) -> Sint64 { return -1; };
        stream->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
        stream->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
        stream->close = [](SDL_RWops*) { return 0; };
        stream->write = [](SDL_RWops* to, const void* data, size_t size, size_t count) -> size_t {
            auto& bytes = *static_cast<std::vector<unsigned char>*>(to->hidden.unknown.data1);
            const auto* from = static_cast<const unsigned char*>(data);
            try {
                bytes.insert(bytes.end(), from, from + size * count);
            } catch (const std::bad_alloc&) {
                return 0;
            }
            return count;
        };
    }
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb), width,
                                                           height, 32, width * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* rgb = from ? SDL_ConvertSurfaceFormat(from, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
    const bool ok = stream && rgb && IMG_SavePNG_RW(rgb, stream, 0) == 0;
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(from);
    if (stream)
        SDL_FreeRW(stream);
    if (!ok) {
        error = SDL_GetError();
        png.clear();
    }
    return png;
}

} // namespace capturehost
