// qev-capture: renders the demo offline at fixed time steps and writes PNG frames or a video.
//
//   qev-capture --time T [--fps F] [--out FILE.png]
//   qev-capture --from A --to B --fps F [--out DIR]         (DIR/frame-00000.png, ...)
//   qev-capture --from A --to B --fps F --video FILE.mp4    (needs ffmpeg on PATH)
//   qev-capture --long-run FRAMES [--pass P]                (memory over a long run)
//   --scale K (1 to 4, with any of them) renders K times the demo's width and height
//   --startup (with --time or a range) reports start-up step by step and memory by owner
//
// One source for both builds: the frames are read back through the API as any program would
// (GetRenderTargetData into a system-memory surface, then locked), and what differs between the
// systems (PNG writer, pipes, memory figures, the scale option) is in host.h.
//
// The content is built exactly as the demo builds it, from the images and music in the working
// directory (or, when it holds none of them, in the installed data folder), on Linux on SDL's
// offscreen video driver. Frames are drawn in time order with the demo's own
// frame function, so the device state and the random sequence carry over from frame to frame as
// in the running demo; one unsaved frame a step before the first gives the first frame the
// carried-over state the demo would have (drawWarmUpFrame). There is no real-time clock and no
// sleeping: t is A + k / F. A range without --out or --video renders and reads back every frame and
// reports the rate, which is how the benchmark measures each scene.
//
// Every file written (a frame, the single frame, the video) is written under a temporary name
// beside its own, every write and the close checked, and renamed to its name only when whole: a
// failure leaves one line naming the file and the system's reason, no temporary, and status 1,
// with the frames already finished intact. SIGINT or SIGTERM drops the frame in flight, keeps the
// finished ones, and ends ffmpeg by closing its input; the video so far is kept only as
// NAME.partial.EXT. The status is then 128 plus the signal's number (130, 143).
//
// The scale is a creation option of the platform stand-ins: the demo builds its content and draws
// in its own 640 × 480 units, and the device draws each of its pixels as K × K.
//
// --long-run draws FRAMES frames in passes of P (2,000 unless --pass says) over the whole
// timeline (0 to 110 s, the end picture included), reading each back and writing nothing, and
// after every pass reports the resident memory and the GL objects the device holds: after the
// first pass every scene has made what it needs, so later passes show any growth. Through the
// passes after the first a line is fitted, whose growth per 1,000 frames is held to what the
// memory's swing allows (growth.h), and the GL objects may not grow from the second pass to the
// last; otherwise the run says so and exits with status 4. A run of fewer than four passes (three
// readings after the first) is too short to judge and is refused, status 2.
#include "d3d/readback.h"
#include "demo/content.h"
#include "app/exception.h"
#include "app/wholefile.h"
#include "tools/capture/growth.h"
#include "tools/capture/host.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using clockType = std::chrono::steady_clock;

struct options {
    bool single = false;
    double time = 0.0;
    double from = 0.0, to = 0.0;
    bool range = false;
    double fps = 30.0;
    int scale = 1;
    std::string out;
    std::string video;
    long longRun = 0; // frames, when a long run is asked for
    long pass = 2000; // frames of one pass of a long run
    bool startup = false; // report start-up step by step and memory by owner
};

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr,
                 "qev-capture: %s\n"
                 "usage: qev-capture --time T [--fps F] [--out FILE.png]\n"
                 "       qev-capture --from A --to B --fps F [--out DIR | --video FILE.mp4]\n"
                 "       either with --scale K (K = 1 to 4) for K times the width and height\n"
                 "       and --startup for start-up step by step and memory by owner\n"
                 "       qev-capture --long-run FRAMES [--pass P]\n",
                 why);
    std::exit(2);
}

double number(const char* text, const char* option)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != 0 || !std::isfinite(v))
        usage((std::string("not a number for ") + option + ": " + text).c_str());
    return v;
}

// A scene time, within what the demo's 32-bit time holds to a millisecond either way of 0.
double sceneTime(const char* text, const char* option)
{
    const double t = number(text, option);
    if (std::fabs(t) > latestSceneTime)
        usage((std::string(option) + " takes a scene time from -" +
               std::to_string(int(latestSceneTime)) + " to " +
               std::to_string(int(latestSceneTime)) + " s, not " + text)
                  .c_str());
    return t;
}

// The most frames a range, a long run or a pass may have, checked before a count is rounded.
constexpr double mostFrames = 2147483647.0;

long frameCount(const char* text, const char* option)
{
    const double n = number(text, option);
    if (std::fabs(n) > mostFrames)
        usage((std::string(option) + " takes at most 2147483647 frames").c_str());
    return std::lround(n);
}

options parse(int argc, char** argv)
{
    options o;
    bool haveFrom = false, haveTo = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--startup") {
            o.startup = true;
            continue;
        }
        if (i + 1 >= argc)
            usage(("missing value after " + a).c_str());
        const char* v = argv[++i];
        if (a == "--time") {
            o.single = true;
            o.time = sceneTime(v, "--time");
        } else if (a == "--from") {
            haveFrom = true;
            o.from = sceneTime(v, "--from");
        } else if (a == "--to") {
            haveTo = true;
            o.to = sceneTime(v, "--to");
        } else if (a == "--fps") {
            o.fps = number(v, "--fps");
        } else if (a == "--out") {
            o.out = v;
        } else if (a == "--video") {
            o.video = v;
        } else if (a == "--scale") {
            const double k = number(v, "--scale");
            if (k != std::floor(k) || !capturehost::setScale(int(k)))
                usage((std::string("--scale takes a whole number from 1 to ") +
                       std::to_string(capturehost::maxScale()) + ", not " + v)
                          .c_str());
            o.scale = int(k);
        } else if (a == "--long-run") {
            o.longRun = frameCount(v, "--long-run");
            if (o.longRun < 1)
                usage("--long-run needs a positive number of frames");
        } else if (a == "--pass") {
            o.pass = frameCount(v, "--pass");
            if (o.pass < 1)
                usage("--pass needs a positive number of frames");
        } else {
            usage(("unknown option " + a).c_str());
        }
    }
    o.range = haveFrom || haveTo;
    if (o.longRun > 0) {
        if (o.single || o.range || !o.out.empty() || !o.video.empty())
            usage("--long-run takes no option but --pass and --scale");
        if (o.longRun < 4 * o.pass)
            usage("a long run too short to judge: its growth is a line through the passes after "
                  "the first, and it needs four passes at least");
        return o;
    }
    if (o.single == o.range)
        usage("give either --time or --from and --to");
    if (o.range && !(haveFrom && haveTo && o.to > o.from))
        usage("a range needs --from A --to B with B > A");
    if (!(o.fps > 0.0))
        usage("--fps must be positive");
    if (o.range && (o.to - o.from) * o.fps > mostFrames)
        usage("a range takes at most 2147483647 frames");
    if (o.single && !o.video.empty())
        usage("--video needs a range");
    if (!o.video.empty() && !o.out.empty())
        usage("give --out or --video, not both");
    if (o.video.find('\'') != std::string::npos)
        usage("the video's name goes to a shell in single quotes; it cannot hold one");
    if (o.single && o.out.empty())
        o.out = "capture.png";
    return o;
}

// [SECTION] Files written whole

// The signal that asked the capture to stop, or 0.
volatile std::sig_atomic_t stopSignal = 0;

void noteStop(int signal)
{
    stopSignal = signal;
}

void reportUnwritten(const fs::path& file, const std::string& reason)
{
    std::fprintf(stderr, "qev-capture: cannot write %s: %s\n", file.string().c_str(),
                 reason.c_str());
}

// Renames the temporary of `file` to `as`; false, with the temporary removed and one line said,
// when it cannot.
bool keepAs(const fs::path& file, const fs::path& as)
{
    const std::string reason = keepWhole(writingName(file), as);
    if (!reason.empty())
        reportUnwritten(as, reason);
    return reason.empty();
}

// Writes `bytes` as `file` through its temporary (app/wholefile.h); false, with one line saying
// why, when it cannot.
bool writeWhole(const std::vector<unsigned char>& bytes, const fs::path& file)
{
    const std::string reason = writeWholeFile(file, bytes.data(), bytes.size());
    if (!reason.empty())
        reportUnwritten(file, reason);
    return reason.empty();
}

// Ends a capture that a signal stopped: what it says, and the status a shell expects.
int stopped(long finished, const std::string& kept)
{
    std::fprintf(stderr, "qev-capture: stopped by signal %d after %ld frames; %s\n",
                 int(stopSignal), finished, kept.c_str());
    return 128 + int(stopSignal);
}

// The back buffer as ARGB, top row first.
struct frameBuffer {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

// Reads the back buffer through the API, as any program would (d3d/readback.h), at the drawn
// size: the demo's size times the scale.
class frameReader {
public:
    frameReader(device& d, int scale) : reader(d.d3ddev, d.targetSurfaces[0], scale) {}

    void read(frameBuffer& frame)
    {
        if (!reader.read(frame.argb)) {
            std::fprintf(stderr, "qev-capture: the back buffer cannot be read\n");
            std::exit(1);
        }
        frame.width = reader.width;
        frame.height = reader.height;
    }

private:
    targetReader reader;
};

// ffmpeg reading raw frames from a pipe, with the soundtrack from the range's start when the
// music file is there.
FILE* openVideo(const options& o, const frameBuffer& frame)
{
    char command[4096];
    std::error_code e;
    const bool music = fs::is_regular_file("brumvalp.mp3", e);
    const std::string audio =
        music ? " -ss " + std::to_string(std::max(o.from, 0.0)) + " -i brumvalp.mp3" : "";
    std::snprintf(command, sizeof command,
                  "ffmpeg -y -loglevel error -f rawvideo -pix_fmt bgra -s %dx%d -framerate %.9g "
                  "-i -%s -map 0:v%s -c:v libx264 -pix_fmt yuv420p%s '%s'",
                  frame.width, frame.height, o.fps, audio.c_str(), music ? " -map 1:a" : "",
                  music ? " -c:a aac -shortest" : "", writingName(o.video).string().c_str());
    std::printf("%s\n", command);
    return capturehost::openPipe(command);
}

// Moves to the installed data folder (QEV_DATA_FROM_BIN from the tool's own folder) when the
// working directory holds none of the demo's files and that folder does, with the output paths
// made absolute first; says which folder the content reads.
void chooseDataFolder(options& o)
{
    namespace fs = std::filesystem;
    const auto holdsData = [](const fs::path& folder) {
        std::error_code e;
        return fs::exists(folder / "brumvalp.mp3", e) ||
               std::any_of(std::begin(imageFiles), std::end(imageFiles),
                           [&](const char* name) { return fs::exists(folder / name, e); });
    };
    const fs::path program = capturehost::programFile();
    const fs::path installed = program.parent_path() / QEV_DATA_FROM_BIN;
    if (!program.empty() && !holdsData(fs::current_path()) && holdsData(installed)) {
        if (!o.out.empty())
            o.out = fs::absolute(o.out).string();
        if (!o.video.empty())
            o.video = fs::absolute(o.video).string();
        fs::current_path(installed);
    }
    std::printf("qev-capture: the demo's data from %s\n", fs::current_path().string().c_str());
}

// CPU time of the whole process, every thread (the GL driver draws on its own), in seconds.
double processCpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double secondsSince(clockType::time_point start)
{
    return std::chrono::duration<double>(clockType::now() - start).count();
}

int longRun(const options& o)
{
    content c;
    constexpr double timeline = 110.0;
    frameReader reader(*c.dev, o.scale);
    frameBuffer frame;
    const auto start = clockType::now();
    std::vector<memoryAt> afterFirst;
    long objectsAtSecond = 0;
    for (long k = 0; k < o.longRun; ++k) {
        if (stopSignal)
            return stopped(k, "nothing was being written");
        drawFrame(c, float(timeline * double(k % o.pass) / double(o.pass)));
        reader.read(frame);
        if ((k + 1) % o.pass == 0 || k + 1 == o.longRun) {
            const double memory = capturehost::residentMiB();
            const long objects = capturehost::liveGpuObjects();
            std::printf("frame %ld: resident %.1f MiB, %ld GL objects, %.1f frames/s\n", k + 1,
                        memory, objects, double(k + 1) / secondsSince(start));
            std::fflush(stdout);
            if (k + 1 > o.pass)
                afterFirst.push_back({k + 1, memory});
            if (k + 1 == 2 * o.pass)
                objectsAtSecond = objects;
        }
    }
    const growthVerdict memory = judgeGrowth(afterFirst);
    const long made = capturehost::liveGpuObjects() - objectsAtSecond;
    std::printf("after the first pass: resident %+.3f MiB per 1,000 frames (a line through %zu "
                "passes; at most %.3f), GL objects %+ld from the second pass (none)\n",
                memory.perThousandFrames, afterFirst.size(), memory.bound, made);
    if (memory.grew || made > 0) {
        std::fprintf(stderr, "qev-capture: the long run grew\n");
        return 4;
    }
    return 0;
}

struct startupStep {
    std::string name;
    double end;         // seconds after process start
    double residentMiB; // after the step
};

// The peak resident memory so far, and the shader programs built for it where the platform says.
void reportPeak()
{
    std::printf("peak resident memory %.1f MiB", capturehost::peakResidentMiB());
    if (const long programs = capturehost::compiledPrograms(); programs >= 0)
        std::printf(", %ld shader programs built", programs);
    std::printf("\n");
}

// The start-up steps with their times and the resident memory after each, then the first frame,
// the peak, and what the device's objects hold by owner.
void reportStartup(const std::vector<startupStep>& steps, double firstFrame)
{
    std::printf("| start-up step | ends at (s) | took (ms) | resident after (MiB) |\n"
                "|---|---|---|---|\n");
    double last = 0.0;
    for (const startupStep& s : steps) {
        std::printf("| %s | %.3f | %.1f | %.1f |\n", s.name.c_str(), s.end,
                    1000.0 * (s.end - last), s.residentMiB);
        last = s.end;
    }
    std::printf("| first frame read back | %.3f | %.1f | %.1f |\n", firstFrame,
                1000.0 * (firstFrame - last), capturehost::residentMiB());
    reportPeak();
    for (const capturehost::ownedMemory& m : capturehost::memoryByOwner())
        std::printf("  %-45s %7.1f MiB\n", m.owner, m.mib);
}

int run(const options& o, clockType::time_point processStart)
{
    if (o.longRun > 0)
        return longRun(o);
    if (!o.out.empty() && o.range) {
        std::error_code e;
        fs::create_directories(o.out, e);
        if (e) {
            std::fprintf(stderr, "qev-capture: cannot make the folder %s: %s\n", o.out.c_str(),
                         e.message().c_str());
            return 1;
        }
    }
    std::vector<startupStep> steps;
    startupObserver observe;
    if (o.startup)
        observe = [&](const char* name) {
            steps.push_back({name, secondsSince(processStart), capturehost::residentMiB()});
        };
    content c(demoDisplay, observe);
    frameReader reader(*c.dev, o.scale);
    const double startup = secondsSince(processStart);

    const double step = 1.0 / o.fps;
    const double first = o.single ? o.time : o.from;
    const long count = o.single ? 1 : std::max(1L, std::lround((o.to - o.from) * o.fps));
    frameBuffer frame;

    // The frame a step earlier leaves the state that the demo would carry into the first one.
    drawWarmUpFrame(c, first, step);
    reader.read(frame);
    const double firstFrame = secondsSince(processStart);
    std::printf("start-up %.3f s, first frame %.3f s after process start\n", startup, firstFrame);
    std::printf("rendering %d x %d (scale %d)\n", frame.width, frame.height, o.scale);
    if (o.startup)
        reportStartup(steps, firstFrame);

    FILE* video = nullptr;
    if (!o.video.empty()) {
        video = openVideo(o, frame);
        if (!video) {
            std::fprintf(stderr, "qev-capture: cannot start ffmpeg\n");
            return 1;
        }
    }
    // Ends the video: ffmpeg finishes what it has been given, and its file is kept as `as`. A
    // failure is one line of ours after ffmpeg's own (which gives the system's reason).
    const auto endVideo = [&](const fs::path& as, bool stoppedReading = false) {
        if (capturehost::closePipe(std::exchange(video, nullptr)) != 0 || stoppedReading) {
            reportUnwritten(as, stoppedReading ? "ffmpeg stopped reading" : "ffmpeg failed");
            std::error_code ignored;
            fs::remove(writingName(o.video), ignored);
            return false;
        }
        return keepAs(o.video, as);
    };

    const auto renderStart = clockType::now();
    const double cpuStart = processCpuSeconds();
    auto lastReport = renderStart;
    long finished = 0;
    for (long k = 0; k < count && !stopSignal; ++k) {
        const double t = first + double(k) * step;
        drawFrame(c, float(t));
        reader.read(frame);
        if (stopSignal)
            break; // the frame in flight is dropped
        if (video) {
            const std::size_t bytes = frame.argb.size() * 4;
            if (std::fwrite(frame.argb.data(), 1, bytes, video) != bytes) {
                endVideo(o.video, true);
                return 1;
            }
        } else if (!o.out.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%05ld.png", k);
            const fs::path path = o.single ? fs::path(o.out) : fs::path(o.out) / name;
            std::string why;
            const std::vector<unsigned char> png =
                capturehost::encodePng(frame.argb.data(), frame.width, frame.height, why);
            if (png.empty()) {
                reportUnwritten(path, why);
                return 1;
            }
            if (stopSignal)
                break;
            if (!writeWhole(png, path))
                return 1;
        }
        finished = k + 1;
        if (clockType::now() - lastReport > std::chrono::seconds(1)) {
            lastReport = clockType::now();
            std::printf("frame %ld/%ld  t = %.3f s  %d x %d  %.1f frames/s\n", k + 1, count, t,
                        frame.width, frame.height, double(k + 1) / secondsSince(renderStart));
            std::fflush(stdout);
        }
    }
    if (stopSignal) {
        if (!video)
            return stopped(finished, o.out.empty() ? "nothing was being written"
                                                   : "the frames finished are kept");
        const fs::path partial = besideName(o.video, ".partial");
        if (!endVideo(partial))
            return stopped(finished, "no video is kept");
        return stopped(finished, "the video so far is kept as " + partial.string());
    }
    const double elapsed = secondsSince(renderStart);
    if (video && !endVideo(o.video))
        return 1;
    // The CPU time per frame does not depend on how busy the machine is, as the rate does.
    std::printf("%ld frames of %d x %d in %.3f s: %.1f frames/s, %.1f ms of CPU per frame\n", count,
                frame.width, frame.height, elapsed, double(count) / elapsed,
                1000.0 * (processCpuSeconds() - cpuStart) / double(count));
    if (o.startup && o.range) {
        std::printf("after the last frame: ");
        reportPeak();
    }
    return 0;
}

// Ends on the demo's exceptions: the failure's file, line and message, or the quit request, on
// standard error, and status 1.
template <class F>
int reportingFailures(F&& capture)
{
    try {
        return capture();
    } catch (const qev_d3d::exception&) {
        std::fprintf(stderr, "qev-capture: failure at %s line %d: %s\n", qev_d3d::errorRecord.file,
                     int(qev_d3d::errorRecord.line), qev_d3d::errorRecord.message);
    } catch (const qev_d3d::quitException&) {
        std::fprintf(stderr, "qev-capture: quit request\n");
    } catch (const std::exception& failure) {
        // A folder that went away under it, memory refused: said, never an abort.
        std::fprintf(stderr, "qev-capture: %s\n", failure.what());
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const auto processStart = clockType::now();
    options o = parse(argc, argv);
    if (!o.video.empty() && !capturehost::onPath("ffmpeg")) {
        std::fprintf(stderr, "qev-capture: ffmpeg is not installed; no video written\n");
        return 3;
    }
    // Headless by default; the music plays nowhere.
    capturehost::prepare();
    std::signal(SIGINT, noteStop);
    std::signal(SIGTERM, noteStop);
    return reportingFailures([&] {
        chooseDataFolder(o);
        return run(o, processStart);
    });
}
