// What the capture tool needs of the system it runs on, one implementation per platform:
// host_posix.cpp (the stand-ins, SDL) and host_windows.cpp (Win32, the real Direct3D 9).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace capturehost {

// Before anything is created: headless video, silent audio and no SIGPIPE where these apply.
void prepare();

// Renders at K times the demo's size from now on; false, with nothing changed, when this platform
// cannot (only the stand-ins scale). maxScale is the largest K.
bool setScale(int k);
int maxScale();

// This program's file, for the installed data folder beside it.
std::filesystem::path programFile();

// Whether `program` is found on PATH; a pipe to a shell command, and its exit status. The command
// runs in a process group of its own, so a Ctrl-C at the terminal reaches only this program, which
// then ends the command by closing the pipe.
bool onPath(const char* program);
std::FILE* openPipe(const std::string& command);
int closePipe(std::FILE* pipe);

// Resident memory of this process in MiB, and the GPU objects the device holds now (-1 where the
// platform does not count them).
double residentMiB();
double peakResidentMiB();
long liveGpuObjects();
// Shader programs the device has built for the program's states so far (-1 where the platform does
// not say).
long compiledPrograms();

// What the device's objects hold, by owner, in MiB (the stand-in's inspect.h; empty where the
// platform does not say).
struct ownedMemory {
    const char* owner;
    double mib;
};
std::vector<ownedMemory> memoryByOwner();

// ARGB pixels, top row first, encoded as an RGB PNG in memory; empty, with the reason in `error`,
// when the encoder fails. The caller writes the bytes, checking every write. `fast` trades size
// for speed (the lowest compression level); otherwise the encoder's default level.
std::vector<unsigned char> encodePng(const std::uint32_t* argb, int width, int height,
                                     std::string& error, bool fast = false);

// Whether standard output is a terminal (progress is drawn there, in place).
bool outputIsTerminal();

// [SECTION] Worker processes of a farm

// The processors this machine offers, and whether this platform runs a farm at all (where it does
// not, a range renders in one process).
int cores();
bool farmsHere();

// One worker: this program again, running in the background. It writes one byte to its progress
// descriptor for each frame it finishes (frameFinished).
struct worker {
    long id = 0;
    int progress = -1; // the read end, -1 once the worker has closed it
    int errors = -1;   // its standard error's read end, likewise
    std::string line;  // the part of an error line read so far
    long frames = 0;   // finished so far
    int status = -1;   // the exit status once it has ended (128 + N for signal N), else -1
};

// Starts this program with `arguments`, its standard output discarded and of its standard error
// (the demo's trace) only the tool's own lines passed on, with one llvmpipe thread unless
// LP_NUM_THREADS says otherwise; false when it cannot.
bool startWorker(const std::vector<std::string>& arguments, worker& w);
// Waits up to `milliseconds` for progress, counting the frames each worker has finished and
// noting those that have ended.
void watchWorkers(std::vector<worker>& workers, int milliseconds);
// Asks a running worker to stop (SIGTERM): it keeps what it finished and ends.
void stopWorker(const worker& w);

// In a worker: tells the farm that one more frame is finished (nothing when not a worker).
void frameFinished();

} // namespace capturehost
