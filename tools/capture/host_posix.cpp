/*
 * Supplies what a capture program needs from a POSIX host: a headless setup, a pipe into a shell
 * command, memory and GL figures, PNG encoding in memory, and worker processes that run the same
 * executable again. A parent creates workers with startWorker and calls watchWorkers repeatedly,
 * which counts their frames, forwards their messages and collects their exit status. In a worker,
 * prepare takes the progress descriptor from the environment and frameFinished writes one byte to
 * it for a finished frame. So prepare has to run before SDL starts and before the first frame is
 * reported.
 */
#include "tools/capture/host.h"

#include "platform/core/renderscale.h"
#include "platform/d3d9/inspect.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <fcntl.h>
#include <poll.h>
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
#include <thread>

extern char** environ;

namespace capturehost {

namespace {

// A worker's progress descriptor: the farm passes its number in this variable.
constexpr const char* progressVariable = "QEV_CAPTURE_PROGRESS";
constexpr int workerProgressFd = 3;
// Stays -1 in a process that was not started as a worker, which turns frameFinished into a no-op.
// It also returns to -1 once a report fails.
int progressFd = -1;

} // namespace

void prepare()
{
    // The last argument 0 keeps a value already in the environment, so a user can still choose
    // another driver.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::signal(SIGPIPE, SIG_IGN); // a video encoder that stops reading is reported, not fatal
    if (const char* fd = std::getenv(progressVariable)) {
        progressFd = std::atoi(fd);
        // Not handed on to ffmpeg, whose own end would keep the farm's pipe open.
        fcntl(progressFd, F_SETFD, FD_CLOEXEC);
        // Removed so that programs started from here do not take themselves for workers and use a
        // descriptor number that means nothing to them.
        unsetenv(progressVariable);
    }
}

bool setScale(int k)
{
    return qev_platform::setRenderScale(k);
}

int maxScale()
{
    return qev_platform::maxRenderScale;
}

// Takes the error code overload, so a failed read gives an empty path instead of an exception.
// startWorker then fails at the spawn.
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
    // The comparison is <= so that an empty last entry is still tried. With "/bin:" the second
    // round starts at 5, equal to the size, and the empty directory joined with the program is a
    // name relative to the working directory, which is what an empty PATH entry means.
    while (start <= dirs.size()) {
        // find gives npos after the last colon, and min turns that into the end of the string, so
        // the last entry needs no case of its own.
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

// Like popen for writing, but the shell gets its own process group and its id is kept for
// closePipe. Returns null when the pipe, the spawn or the stream cannot be made, with nothing left
// open.
std::FILE* openPipe(const std::string& command)
{
    int ends[2];
    // Both ends are close-on-exec, so no later child inherits the write end. An inherited copy
    // would keep the command from ever seeing the end of its input.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return nullptr;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy made by dup2 lacks close-on-exec, so standard input survives into the shell while
    // the original descriptors close.
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Process group 0 means a new group led by the child. An interrupt typed at the terminal goes
    // to the foreground group and so does not reach the command, which can still finish its output
    // when the pipe is closed.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    // posix_spawn returns an error number rather than setting errno, so zero is the only success.
    std::FILE* pipe = spawned == 0 ? fdopen(ends[1], "w") : nullptr;
    if (!pipe) {
        // Closing the write end first gives a shell that did start its end of input. Without that
        // the wait below could last forever.
        close(ends[1]);
        if (spawned == 0)
            waitpid(child, nullptr, 0);
        return nullptr;
    }
    pipeChildren[pipe] = child;
    return pipe;
}

// Takes only a stream that openPipe returned and that is still open; for another one, at() throws.
// The result is the raw wait status, 0 for an exit with code 0, or -1 if the wait itself fails.
int closePipe(std::FILE* pipe)
{
    const pid_t child = pipeChildren.at(pipe);
    pipeChildren.erase(pipe);
    // Has to come before the wait: it flushes the buffered data and closes the write end, and a
    // command that reads to the end of its input finishes only after that.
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

namespace {

// RGB rows through libpng at its fastest level, into memory.
std::vector<unsigned char> encodePngFast(const std::uint32_t* argb, int width, int height,
                                         std::string& error)
{
    std::vector<unsigned char> png;
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    // Built before setjmp, as are the writer and info pointers, so a jump back from libpng finds
    // them intact and the row buffer is still released normally.
    std::vector<unsigned char> row(std::size_t(width) * 3);
    // libpng reports errors by jumping back here, so this branch serves both a failed creation and
    // a failure in the calls below. Bytes gathered so far are dropped, and an empty result with
    // the error text marks the failure.
    if (!info || setjmp(png_jmpbuf(writer))) {
        png_destroy_write_struct(&writer, &info);
        error = "the PNG encoder failed";
        return {};
    }
    png_set_write_fn(
        writer, &png,
        [](png_structp w, png_bytep data, png_size_t size) {
            auto& bytes = *static_cast<std::vector<unsigned char>*>(png_get_io_ptr(w));
            try {
                bytes.insert(bytes.end(), data, data + size);
            } catch (const std::bad_alloc&) {
                png_error(w, "out of memory");
            }
        },
        nullptr);
    png_set_IHDR(writer, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 1 trades a larger file for speed; the pixels are the same at any level.
    png_set_compression_level(writer, 1);
    png_write_info(writer, info);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* from = argb + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            // Shifts take the colours out of the number, so byte order in memory does not matter:
            // 0xFF336699 gives 0x33, 0x66, 0x99, and the alpha byte is dropped.
            row[3 * std::size_t(x) + 0] = static_cast<unsigned char>(from[x] >> 16);
            row[3 * std::size_t(x) + 1] = static_cast<unsigned char>(from[x] >> 8);
            row[3 * std::size_t(x) + 2] = static_cast<unsigned char>(from[x]);
        }
        png_write_row(writer, row.data());
    }
    png_write_end(writer, nullptr);
    png_destroy_write_struct(&writer, &info);
    return png;
}

} // namespace

// Returns the whole PNG file as bytes, or an empty vector with the reason in error. The pixels are
// rows of width values without padding, top row first.
std::vector<unsigned char> encodePng(const std::uint32_t* argb, int width, int height,
                                     std::string& error, bool fast)
{
    if (fast)
        return encodePngFast(argb, width, height, error);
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
        // Returning 0 items when memory runs out tells SDL the write failed, and keeps the
        // exception from passing through C code.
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
    // This surface borrows the caller's pixels without copying them; the cast is needed for SDL's
    // signature, and the conversion below only reads from it. The second surface owns its RGB
    // copy.
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(argb), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* rgb = from ? SDL_ConvertSurfaceFormat(from, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
    // The 0 leaves the stream to this function, which releases it below whether or not the save
    // succeeds.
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

bool outputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

// [SECTION] Worker processes of a farm

int cores()
{
    // The library may answer 0 when it cannot tell, hence the lower limit of 1.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

bool farmsHere()
{
    return true;
}

// Runs this same program with the given arguments, its standard output discarded and its progress
// and standard error on pipes. On success the caller's worker owns both read ends until
// watchWorkers closes them; on failure false is returned, w is untouched and no descriptor stays
// open.
bool startWorker(const std::vector<std::string>& arguments, worker& w)
{
    int ends[2], errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0)
        return false;
    if (pipe2(ends, O_CLOEXEC) != 0) {
        close(errors[0]);
        close(errors[1]);
        return false;
    }
    // The write end goes to the worker as descriptor 3; from a number above it, so that dup2
    // always makes a copy (the copy has no close-on-exec).
    const int writeEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    close(ends[1]);
    if (writeEnd < 0) {
        close(ends[0]);
        close(errors[0]);
        close(errors[1]);
        return false;
    }
    const std::string program = programFile().string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables{std::string(progressVariable) + "=" +
                                       std::to_string(workerProgressFd)};
    // A value the user has set is passed on unchanged with the rest of the environment.
    if (!std::getenv("LP_NUM_THREADS"))
        variables.push_back("LP_NUM_THREADS=1");
    // As many workers as cores keep every core busy: the Direct3D 9 stand-in's own GL thread
    // would only add a thread to each (the whole demo took 47.2 s with it, 46.5 without) and
    // memory to each process (9 MiB at the first frame).
    if (!std::getenv("QEV_D3D9_WORKER"))
        variables.push_back("QEV_D3D9_WORKER=0");
    // Pointers are taken only once the list of variables is complete, since a growing vector may
    // move its strings. The new entries stand before the inherited ones.
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, workerProgressFd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its copies of the write ends. While it held one, reading a worker's pipe
    // would never reach the end.
    close(writeEnd);
    close(errors[1]);
    if (spawned != 0) {
        close(ends[0]);
        close(errors[0]);
        return false;
    }
    w = worker{};
    w.id = child;
    w.progress = ends[0];
    w.errors = errors[0];
    return true;
}

namespace {

// Reads what a worker's standard error holds now (all of it when `toEnd`), passing on the tool's
// own lines; closes it at its end.
void readErrors(worker& w, bool toEnd)
{
    char bytes[4096];
    ssize_t n;
    // Without toEnd, one read is made per call, after poll has reported the descriptor, so it does
    // not block. A return of 0 is the end of the stream and leads to the close below.
    while (w.errors >= 0 && (n = read(w.errors, bytes, sizeof bytes)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        w.line.append(bytes, std::size_t(n));
        std::size_t end;
        // A read may end in the middle of a line, so the rest stays in w.line until its newline
        // arrives. Complete lines without the 12-character prefix are dropped.
        while ((end = w.line.find('\n')) != std::string::npos) {
            if (w.line.compare(0, 12, "qev-capture:") == 0)
                std::fprintf(stderr, "%s\n", w.line.substr(0, end).c_str());
            w.line.erase(0, end + 1);
        }
        if (!toEnd)
            return;
    }
    close(w.errors);
    w.errors = -1;
}

} // namespace

// Waits up to the given time for news from the workers, then takes in what has arrived and
// collects those that have ended. With no descriptor left to watch, poll simply sleeps for that
// time. Meant to be called in a loop until each status is 0 or more.
void watchWorkers(std::vector<worker>& workers, int milliseconds)
{
    std::vector<pollfd> waiting;
    for (const worker& w : workers) {
        if (w.progress >= 0)
            waiting.push_back({w.progress, POLLIN, 0});
        if (w.errors >= 0)
            waiting.push_back({w.errors, POLLIN, 0});
    }
    if (poll(waiting.data(), waiting.size(), milliseconds) > 0) {
        for (worker& w : workers) {
            const auto e = std::find_if(waiting.begin(), waiting.end(),
                                        [&](const pollfd& f) { return f.fd == w.errors; });
            // Any event counts, not only POLLIN: a closed write end may show as POLLHUP alone, and
            // the read is what discovers the end. A closed descriptor, -1, matches nothing in the
            // list.
            if (e != waiting.end() && e->revents != 0)
                readErrors(w, false);
            const auto p = std::find_if(waiting.begin(), waiting.end(),
                                        [&](const pollfd& f) { return f.fd == w.progress; });
            if (p == waiting.end() || p->revents == 0)
                continue;
            char bytes[256];
            const ssize_t n = read(w.progress, bytes, sizeof bytes);
            if (n > 0) {
                // One byte stands for one frame, so a read that returns 3 adds 3 frames.
                w.frames += n;
            } else if (n == 0 || errno != EINTR) {
                close(w.progress);
                w.progress = -1;
            }
        }
    }
    // Runs after a timeout too, since a worker can end without its pipes waking poll.
    for (worker& w : workers) {
        if (w.status >= 0)
            continue;
        int status = 0;
        if (waitpid(pid_t(w.id), &status, WNOHANG) == pid_t(w.id)) {
            // A negative status means still running, so both kinds of ending are mapped to 0 or
            // more, as a shell does: exit code 2 gives 2, and an end by SIGTERM, signal 15, gives
            // 143.
            w.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            if (w.progress >= 0) {
                // What it wrote before it ended still counts.
                char bytes[256];
                ssize_t n;
                while ((n = read(w.progress, bytes, sizeof bytes)) > 0)
                    w.frames += n;
                close(w.progress);
                w.progress = -1;
            }
            readErrors(w, true);
        }
    }
}

// Only asks the worker to end; watchWorkers must still run to collect it. The status check matters
// because the system may reuse the id of a collected process.
void stopWorker(const worker& w)
{
    if (w.status < 0)
        kill(pid_t(w.id), SIGTERM);
}

void frameFinished()
{
    // Sends the terminating zero of the empty string as the one byte. Since prepare ignores
    // SIGPIPE, a parent that is gone makes the write fail instead of ending the worker, which then
    // stops reporting and renders on.
    if (progressFd >= 0 && write(progressFd, "", 1) != 1)
        progressFd = -1;
}

} // namespace capturehost
