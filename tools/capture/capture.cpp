// qev-capture: renders the demo offline at fixed time steps and writes PNG frames or a video.
//
//   qev-capture --time T [--fps F] [--out FILE.png]
//   qev-capture --from A --to B --fps F [--out DIR]         (DIR/frame-00000.png, ...)
//   qev-capture --from A --to B --fps F --video FILE.mp4    (needs ffmpeg on PATH)
//   qev-capture --long-run FRAMES [--pass P]                (memory over a long run)
//   --scale K (1 to 4, with any of them) renders K times the demo's width and height
//   --startup (with --time or a range) reports start-up step by step and memory by owner
//   --jobs N (a range) splits it among N worker processes, one per core unless told (farm.cpp)
//   --part I/N (a range) renders part I of N: frames into --out DIR, or a video part into
//   --video DIR; --join DIR... --video FILE.mp4 joins video parts made anywhere
//
// One source for both builds: the frames are read back through the API as any program would
// (GetRenderTargetData into a system-memory surface, then locked), and what differs between the
// systems (PNG writer, pipes, processes, memory figures, the scale option) is in host.h.
//
// The content is built exactly as the demo builds it, from the images and music in the working
// directory (or, when it holds none of them, in the installed data folder), on Linux on SDL's
// offscreen video driver. Frames are drawn in time order with the demo's own frame function, so
// the device state and the random sequence carry over from frame to frame as in the running demo;
// one unsaved frame a step before the first gives the first frame the carried-over state the demo
// would have (drawWarmUpFrame). A part that starts at frame k > 0 draws frame k - 1 unsaved, with
// the random sequence first advanced by what frames -1 to k - 2 draw from it, so each of its
// frames is the continuous run's, byte for byte. There is no real-time clock and no sleeping: frame
// k is at A + k / F. A range without --out or --video renders and reads back every frame and
// reports the rate and where a frame's time goes, which is how the benchmark measures.
//
// Every file written (a frame, the single frame, the video) is written under a temporary name
// beside its own, every write and the close checked, and renamed to its name only when whole: a
// failure leaves one line naming the file and the system's reason, no temporary, and status 1,
// with the frames already finished intact. SIGINT or SIGTERM drops the frame in flight, keeps the
// finished ones, and ends ffmpeg by closing its input; the video so far is kept only as
// NAME.partial.EXT (a part's video is not kept). The status is then 128 plus the signal's number.
// A single frame is written at the PNG encoder's default level, the frames of a range (for
// editing and encoding, not for keeping) at its fastest.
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
#include "tools/capture/capture.h"

#include "app/exception.h"
#include "app/wholefile.h"
#include "d3d/readback.h"
#include "demo/content.h"
#include "texgen/random.h"
#include "tools/capture/growth.h"
#include "tools/capture/host.h"

#include <algorithm>
#include <cctype>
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

namespace capture {

namespace {

namespace fs = std::filesystem;

using clockType = std::chrono::steady_clock;

// [SECTION] Command line

constexpr const char* usageText =
    "usage: qev-capture --time T [--fps F] [--out FILE.png]\n"
    "       qev-capture --from A --to B --fps F [--out DIR | --video FILE.mp4] [--jobs N]\n"
    "       qev-capture --from A --to B --fps F --part I/N [--out DIR | --video DIR]\n"
    "       qev-capture --join DIR... --video FILE.mp4\n"
    "       qev-capture --long-run FRAMES [--pass P]\n"
    "  --scale K     render K times the width and height (K = 1 to %d)\n"
    "  --startup     report start-up step by step and memory by owner (one process)\n"
    "  --jobs N      split a range among N worker processes (default: the %d cores)\n"
    "  --part I/N    render part I of N of a range, frame-exact, for --join or a shared folder\n"
    "  --help, --version\n";

// A refused command line: one line saying why, status 2.
[[noreturn]] void refuse(const std::string& why)
{
    std::fprintf(stderr, "qev-capture: %s (qev-capture --help for usage)\n", why.c_str());
    std::exit(2);
}

double number(const char* text, const char* option)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != 0 || !std::isfinite(v))
        refuse(std::string("not a number for ") + option + ": " + text);
    return v;
}

// A scene time, within what the demo's 32-bit time holds to a millisecond either way of 0.
double sceneTime(const char* text, const char* option)
{
    const double t = number(text, option);
    if (std::fabs(t) > latestSceneTime)
        refuse(std::string(option) + " takes a scene time from -" +
               std::to_string(int(latestSceneTime)) + " to " +
               std::to_string(int(latestSceneTime)) + " s, not " + text);
    return t;
}

// The most frames a range, a long run or a pass may have, checked before a count is rounded.
constexpr double mostFrames = 2147483647.0;

long wholeCount(const char* text, const char* option)
{
    const double n = number(text, option);
    if (std::fabs(n) > mostFrames)
        refuse(std::string(option) + " takes at most 2147483647 frames");
    return std::lround(n);
}

// A whole number from `least` to `most`.
int wholeNumber(const char* text, const char* option, int least, int most)
{
    const double n = number(text, option);
    if (n != std::floor(n) || n < least || n > most)
        refuse(std::string(option) + " takes a whole number from " + std::to_string(least) +
               " to " + std::to_string(most) + ", not " + text);
    return int(n);
}

bool endsWith(std::string text, const std::string& tail)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

constexpr int mostJobs = 1024;

// Checks what the options ask for together, once each has been read.
void checkTogether(options& o, bool haveFrom, bool haveTo, bool haveJobs)
{
    if (o.longRun > 0) {
        if (o.single || o.range || !o.out.empty() || !o.video.empty() || haveJobs || o.parts)
            refuse("--long-run takes no option but --pass and --scale");
        if (o.longRun < 4 * o.pass)
            refuse("a long run too short to judge: its growth is a line through the passes after "
                   "the first, and it needs four passes at least");
        return;
    }
    if (!o.join.empty()) {
        if (o.single || o.range || !o.out.empty() || haveJobs || o.parts || o.startup)
            refuse("--join takes the folders of the parts and --video FILE, nothing else");
        if (o.video.empty())
            refuse("--join needs --video FILE for the joined video");
    } else {
        if (o.single == o.range)
            refuse("give either --time or --from and --to");
        if (o.range && !(haveFrom && haveTo && o.to > o.from))
            refuse("a range needs --from A --to B with B > A");
        if (!(o.fps > 0.0))
            refuse("--fps must be positive");
        if (o.range && (o.to - o.from) * o.fps > mostFrames)
            refuse("a range takes at most 2147483647 frames");
    }
    if (o.single && !o.video.empty())
        refuse("--video needs a range");
    if (!o.video.empty() && !o.out.empty())
        refuse("give --out or --video, not both");
    if (o.video.find('\'') != std::string::npos)
        refuse("the video's name goes to a shell in single quotes; it cannot hold one");
    if (o.single && o.out.empty())
        o.out = "capture.png";
    if (o.single && !endsWith(o.out, ".png"))
        refuse("--out takes a .png file (the only kind written), not " + o.out);
    if (o.single && haveJobs)
        refuse("--jobs takes a range");
    if (o.parts) {
        if (o.single || haveJobs)
            refuse("--part takes a range and renders it in this process (no --jobs)");
        if (o.parts > frameCount(o))
            refuse("a range of " + std::to_string(frameCount(o)) +
                   " frames has at most as many parts");
        return;
    }
    if (o.single || !o.join.empty())
        return;
    if (!haveJobs)
        o.jobs = o.startup ? 1 : capturehost::cores();
    if (o.jobs > 1 && o.startup)
        refuse("--startup measures one process: give --jobs 1");
    if (o.jobs > 1 && !capturehost::farmsHere())
        refuse("this build renders a range in one process: give --jobs 1");
    o.jobs = int(std::min<long>(o.jobs, frameCount(o)));
}

options parse(int argc, char** argv)
{
    options o;
    bool haveFrom = false, haveTo = false, haveJobs = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::printf(usageText, capturehost::maxScale(), capturehost::cores());
            std::exit(0);
        }
        if (a == "--version") {
            std::printf("qev-capture %s\n", QEV_VERSION);
            std::exit(0);
        }
        if (a == "--startup") {
            o.startup = true;
            continue;
        }
        if (a == "--join") {
            while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0)
                o.join.push_back(argv[++i]);
            if (o.join.empty())
                refuse("--join needs the folders of the parts");
            continue;
        }
        if (i + 1 >= argc) {
            static const std::string valued[] = {"--time", "--from",     "--to",    "--fps",
                                                 "--out",  "--video",    "--scale", "--jobs",
                                                 "--part", "--long-run", "--pass"};
            refuse((std::find(std::begin(valued), std::end(valued), a) != std::end(valued)
                        ? "missing value after "
                        : "unknown option ") +
                   a);
        }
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
            const int k = wholeNumber(v, "--scale", 1, capturehost::maxScale());
            if (!capturehost::setScale(k))
                refuse(std::string("--scale ") + v + " cannot be rendered here");
            o.scale = k;
        } else if (a == "--jobs") {
            haveJobs = true;
            o.jobs = wholeNumber(v, "--jobs", 1, mostJobs);
        } else if (a == "--part") {
            int used = 0;
            if (std::sscanf(v, "%d/%d%n", &o.part, &o.parts, &used) != 2 || v[used] != 0 ||
                o.parts < 1 || o.parts > 9999 || o.part < 1 || o.part > o.parts)
                refuse(std::string("--part takes I/N with 1 <= I <= N <= 9999, not ") + v);
        } else if (a == "--long-run") {
            o.longRun = wholeCount(v, "--long-run");
            if (o.longRun < 1)
                refuse("--long-run needs a positive number of frames");
        } else if (a == "--pass") {
            o.pass = wholeCount(v, "--pass");
            if (o.pass < 1)
                refuse("--pass needs a positive number of frames");
        } else {
            refuse("unknown option " + a);
        }
    }
    o.range = haveFrom || haveTo;
    checkTogether(o, haveFrom, haveTo, haveJobs);
    return o;
}

// [SECTION] Files written whole

void noteStop(int signal)
{
    stopSignal = signal;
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

// [SECTION] Frames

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

// The scene time of frame k of a range, or of the single frame: the same sum in every process,
// so that a part's frames are at the continuous run's times to the bit.
double frameTime(const options& o, long k)
{
    return (o.single ? o.time : o.from) + double(k) * (1.0 / o.fps);
}

// Draws, unsaved, the frame before `first` with the state the continuous run gives it: before
// frame 0 a step earlier (drawWarmUpFrame), before a later frame the frame itself, once the
// random sequence has been advanced by the frames before that one.
void warmUp(content& c, const options& o, long first)
{
    const double step = 1.0 / o.fps;
    if (first == 0) {
        drawWarmUpFrame(c, frameTime(o, 0), step);
        return;
    }
    skipRandomDrawsOf(float(frameTime(o, 0) - step)); // frame -1, the run's own warm-up
    for (long k = 0; k + 1 < first; ++k)
        skipRandomDrawsOf(float(frameTime(o, k)));
    drawFrame(c, float(frameTime(o, first - 1)));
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

// Where a range's time goes, summed over its frames.
struct frameTimes {
    double drawing = 0.0;  // the demo's frame function: its calls into the device
    double readBack = 0.0; // the read-back, which waits for the renderer to finish the frame
    double encoding = 0.0; // PNG encoding
    double writing = 0.0;  // the files, or the pipe to ffmpeg
};

// [SECTION] Where the frames go

// ffmpeg reading raw frames from a pipe into `file`, with the soundtrack from the range's start
// when the music file is there and this is no part. A part's encoder has its share of the cores
// (one thread when the parts fill them): x264's own choice, 1.5 threads a core with a frame in
// flight each, is 1.6 GB at scale 4, and fifteen of them beside their renderers outgrow a 24 GiB
// machine.
FILE* openVideo(const options& o, const frameBuffer& frame, const fs::path& file)
{
    char command[4096];
    const soundtrackArguments music = o.parts == 0 ? soundtrackFrom(o.from) : soundtrackArguments{};
    const std::string threads =
        o.parts ? " -threads " + std::to_string(std::max(1, capturehost::cores() / o.parts)) : "";
    std::snprintf(command, sizeof command,
                  "ffmpeg -y -loglevel error -f rawvideo -pix_fmt bgra -s %dx%d -framerate %.9g "
                  "-i -%s -map 0:v%s -c:v libx264%s -pix_fmt yuv420p%s '%s'",
                  frame.width, frame.height, o.fps, music.input.c_str(), music.map.c_str(),
                  threads.c_str(), music.codec.c_str(), writingName(file).string().c_str());
    std::printf("%s\n", command);
    return capturehost::openPipe(command);
}

// The frames of a range or the single frame, in order: to ffmpeg, to PNG files, or nowhere.
class frameSink {
public:
    explicit frameSink(const options& o) : o(o)
    {
        if (!o.video.empty())
            videoFile = o.parts ? partVideo(o.video, o.part, o.parts) : fs::path(o.video);
    }
    ~frameSink()
    {
        if (video)
            endVideo(videoFile, true, false);
    }

    // Starts ffmpeg, when the frames go to a video; false, said, when it cannot.
    bool open(const frameBuffer& frame)
    {
        if (videoFile.empty())
            return true;
        video = openVideo(o, frame, videoFile);
        if (!video)
            std::fprintf(stderr, "qev-capture: cannot start ffmpeg\n");
        return video != nullptr;
    }

    // Frame k, whole; false when it cannot be written (said) or a signal came meanwhile.
    bool take(long k, const frameBuffer& frame, frameTimes& times)
    {
        auto at = clockType::now();
        if (video) {
            const std::size_t bytes = frame.argb.size() * 4;
            if (std::fwrite(frame.argb.data(), 1, bytes, video) != bytes) {
                endVideo(videoFile, true);
                return false;
            }
            times.writing += secondsSince(at);
            return true;
        }
        if (o.out.empty())
            return true;
        const fs::path path = fileOf(k);
        std::string why;
        const std::vector<unsigned char> png =
            capturehost::encodePng(frame.argb.data(), frame.width, frame.height, why, !o.single);
        times.encoding += secondsSince(at);
        if (png.empty()) {
            reportUnwritten(path, why);
            return false;
        }
        if (stopSignal)
            return false;
        at = clockType::now();
        if (!writeWhole(png, path))
            return false;
        times.writing += secondsSince(at);
        return true;
    }

    // After the last frame: the video ended and kept; false, said, when it cannot be.
    bool finish()
    {
        if (video && !endVideo(videoFile))
            return false;
        return true;
    }

    // After a signal: what is kept, said as the rest of the tool's line.
    std::string stop()
    {
        if (!video)
            return o.out.empty() ? "nothing was being written" : "the frames finished are kept";
        if (o.parts) {
            endVideo(videoFile, true, false);
            return "the part's video is not kept";
        }
        const fs::path partial = besideName(videoFile, ".partial");
        if (!endVideo(partial))
            return "no video is kept";
        return "the video so far is kept as " + partial.string();
    }

    // What was written, for the line that names it.
    std::string written(long first, long end) const
    {
        if (!videoFile.empty())
            return videoFile.string();
        if (o.single)
            return o.out == "capture.png" ? fs::absolute(o.out).string() : o.out;
        if (end - first == 1)
            return fileOf(first).string();
        return fileOf(first).string() + " to " + fileOf(end - 1).filename().string();
    }

private:
    fs::path fileOf(long k) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05ld.png", k);
        return o.single ? fs::path(o.out) : fs::path(o.out) / name;
    }

    // Ends the video: ffmpeg finishes what it has been given, and its file is kept as `as`. A
    // failure is one line of ours after ffmpeg's own (which gives the system's reason); so is an
    // ending asked for after ffmpeg stopped reading, unless `say` is false.
    bool endVideo(const fs::path& as, bool abandon = false, bool say = true)
    {
        const int status = capturehost::closePipe(std::exchange(video, nullptr));
        if (status != 0 || abandon) {
            if (say)
                reportUnwritten(as, abandon ? "ffmpeg stopped reading" : "ffmpeg failed");
            std::error_code ignored;
            fs::remove(writingName(videoFile), ignored);
            return false;
        }
        return keepAs(videoFile, as);
    }

    const options& o;
    fs::path videoFile;
    FILE* video = nullptr;
};

// [SECTION] Start-up

// Moves to the installed data folder (QEV_DATA_FROM_BIN from the tool's own folder) when the
// working directory holds none of the demo's files and that folder does, with the output paths
// made absolute first; says which folder the content reads.
void chooseDataFolder(options& o)
{
    const auto holdsData = [](const fs::path& folder) {
        std::error_code e;
        return fs::exists(folder / soundtrackFile, e) ||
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
        for (std::string& folder : o.join)
            folder = fs::absolute(folder).string();
        fs::current_path(installed);
    }
    if (!o.parts)
        std::printf("qev-capture: the demo's data from %s\n", fs::current_path().string().c_str());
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
        std::printf("| %s | %.3f | %.1f | %.1f |\n", s.name.c_str(), s.end, 1000.0 * (s.end - last),
                    s.residentMiB);
        last = s.end;
    }
    std::printf("| first frame read back | %.3f | %.1f | %.1f |\n", firstFrame,
                1000.0 * (firstFrame - last), capturehost::residentMiB());
    reportPeak();
    for (const capturehost::ownedMemory& m : capturehost::memoryByOwner())
        std::printf("  %-45s %7.1f MiB\n", m.owner, m.mib);
}

// A range's folder, made when it is not there; false, said, when it cannot be.
bool makeFolder(const std::string& folder)
{
    std::error_code e;
    fs::create_directories(folder, e);
    if (e)
        std::fprintf(stderr, "qev-capture: cannot make the folder %s: %s\n", folder.c_str(),
                     e.message().c_str());
    return !e;
}

// [SECTION] Runs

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

// The summary of a range: the rate, the CPU per frame (which does not depend on how busy the
// machine is, as the rate does) and where a frame's time went.
void reportRange(long frames, const frameBuffer& frame, double elapsed, double cpu,
                 const frameTimes& t)
{
    const double n = double(frames), ms = 1000.0 / n;
    std::printf("%ld frames of %d x %d in %.3f s: %.1f frames/s, %.1f ms of CPU per frame\n",
                frames, frame.width, frame.height, elapsed, n / elapsed, 1000.0 * cpu / n);
    std::printf("a frame's time: drawing %.1f ms, read-back %.1f ms (the renderer finishing the "
                "frame), PNG encoding %.1f ms, writing %.1f ms, the rest %.1f ms\n",
                t.drawing * ms, t.readBack * ms, t.encoding * ms, t.writing * ms,
                std::max(0.0, elapsed - t.drawing - t.readBack - t.encoding - t.writing) * ms);
}

// The single frame, a whole range or one part of it, in this process.
int renderFrames(const options& o, clockType::time_point processStart)
{
    if (!o.out.empty() && o.range && !makeFolder(o.out))
        return 1;
    if (o.parts && !o.video.empty() && !makeFolder(o.video))
        return 1;
    std::vector<startupStep> steps;
    startupObserver observe;
    if (o.startup)
        observe = [&](const char* name) {
            steps.push_back({name, secondsSince(processStart), capturehost::residentMiB()});
        };
    content c(demoDisplay, observe);
    frameReader reader(*c.dev, o.scale);
    const double startup = secondsSince(processStart);

    const frameSpan span = o.parts ? partFrames(frameCount(o), o.part, o.parts)
                                   : frameSpan{0, o.single ? 1 : frameCount(o)};
    frameBuffer frame;
    warmUp(c, o, span.first);
    reader.read(frame);
    const double firstFrame = secondsSince(processStart);
    std::printf("start-up %.3f s, first frame %.3f s after process start\n", startup, firstFrame);
    std::printf("rendering %d x %d (scale %d)\n", frame.width, frame.height, o.scale);
    if (o.startup)
        reportStartup(steps, firstFrame);

    frameSink sink(o);
    if (!sink.open(frame))
        return 1;
    progress shown(span.end - span.first);
    frameTimes times;
    const auto renderStart = clockType::now();
    const double cpuStart = processCpuSeconds();
    long finished = 0;
    const auto draw = [&](long k) {
        const auto at = clockType::now();
        drawFrame(c, float(frameTime(o, k)));
        times.drawing += secondsSince(at);
    };
    if (span.first < span.end)
        draw(span.first);
    for (long k = span.first; k < span.end && !stopSignal; ++k) {
        const auto at = clockType::now();
        reader.read(frame);
        times.readBack += secondsSince(at);
        if (stopSignal)
            break; // the frame in flight is dropped
        // The next frame's calls go to the renderer before this one is encoded: the renderer
        // draws it meanwhile (on the Direct3D 9 stand-in's worker and the driver's threads).
        if (k + 1 < span.end)
            draw(k + 1);
        if (!sink.take(k, frame, times)) {
            if (stopSignal)
                break;
            shown.finish();
            return 1;
        }
        ++finished;
        capturehost::frameFinished();
        shown.show(finished);
    }
    shown.finish();
    if (stopSignal)
        return stopped(finished, sink.stop());
    const double elapsed = secondsSince(renderStart);
    if (!sink.finish())
        return 1;
    if (o.parts && !o.video.empty() && !describePart(o, span))
        return 1;
    reportRange(span.end - span.first, frame, elapsed, processCpuSeconds() - cpuStart, times);
    if (!o.out.empty() || !o.video.empty())
        std::printf("qev-capture: wrote %s\n", sink.written(span.first, span.end).c_str());
    if (o.startup && o.range) {
        std::printf("after the last frame: ");
        reportPeak();
    }
    return 0;
}

int run(const options& o, clockType::time_point processStart)
{
    if (o.longRun > 0)
        return longRun(o);
    if (!o.join.empty())
        return joinParts(o);
    if (o.jobs > 1)
        return runFarm(o);
    return renderFrames(o, processStart);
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

volatile std::sig_atomic_t stopSignal = 0;

void reportUnwritten(const fs::path& file, const std::string& reason)
{
    std::fprintf(stderr, "qev-capture: cannot write %s: %s\n", file.string().c_str(),
                 reason.c_str());
}

soundtrackArguments soundtrackFrom(double from)
{
    std::error_code e;
    if (!fs::is_regular_file(soundtrackFile, e))
        return {};
    return {" -ss " + std::to_string(std::max(from, 0.0)) + " -i " + soundtrackFile, " -map 1:a",
            " -c:a aac -shortest"};
}

bool keepAs(const fs::path& file, const fs::path& as)
{
    const std::string reason = keepWhole(writingName(file), as);
    if (!reason.empty())
        reportUnwritten(as, reason);
    return reason.empty();
}

long frameCount(const options& o)
{
    return std::max(1L, std::lround((o.to - o.from) * o.fps));
}

frameSpan partFrames(long count, int part, int parts)
{
    const auto at = [&](int p) { return long((long long)(count)*p / parts); };
    return {at(part - 1), at(part)};
}

} // namespace capture

int main(int argc, char** argv)
{
    using namespace capture;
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
