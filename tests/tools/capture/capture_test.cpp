// Frames rendered by qev-capture from data folders made here: solid-colour images whose effect on
// the picture the drawing rules give exactly, and broken files that must count as absent.
#include "demo/content.h"
#include "tests/support/pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using picture = qevtest::image;

int red(std::uint32_t p)
{
    return int(p >> 16 & 255);
}
int green(std::uint32_t p)
{
    return int(p >> 8 & 255);
}
int blue(std::uint32_t p)
{
    return int(p & 255);
}

// A picture of one colour, written as its extension says.
bool writeImage(const fs::path& path, std::uint32_t argb, int width = 16, int height = 16)
{
    const std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height), argb);
    return qevtest::saveImage(pixels, width, height, path.string());
}

picture loadPng(const fs::path& path)
{
    return qevtest::loadImage(path.string());
}

class capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tool = std::getenv("QEV_CAPTURE");
        ASSERT_NE(tool, nullptr) << "QEV_CAPTURE names the tool";
        toolPath = tool;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              ("qev-capture-" + std::string(info->name()) + "-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Every image of the demo as one solid colour.
    void writeAll(std::uint32_t argb)
    {
        for (const char* name : imageFiles)
            ASSERT_TRUE(writeImage(dir / name, argb)) << name;
    }

    // An ffmpeg of the test's own, a bash script of `body`, first on the PATH that the returned
    // environment gives run().
    std::string standInFfmpeg(const std::string& body)
    {
        fs::create_directories(dir / "bin");
        std::ofstream(dir / "bin/ffmpeg") << "#!/bin/bash\n" << body;
        fs::permissions(dir / "bin/ffmpeg", fs::perms::owner_all);
        return "PATH='" + (dir / "bin").string() + ":/usr/bin:/bin'";
    }

    // Runs the tool in the data folder; returns its exit status and keeps its output.
    int run(const std::string& arguments, const std::string& environment = "")
    {
        return shell(environment + " '" + toolPath + "' " + arguments);
    }

    // Runs a shell command in the data folder, as run() does.
    int shell(const std::string& line)
    {
        const std::string command = "cd '" + dir.string() + "' && " + line + " > capture.log 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(dir / "capture.log");
        std::stringstream text;
        text << in.rdbuf();
        log = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Starts the tool in the data folder without waiting for it; finish() waits and keeps the
    // output as run() does.
    pid_t start(const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv{toolPath.data()};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const std::string logPath = (dir / "capture.log").string();
        const pid_t child = fork();
        if (child == 0) {
            const int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (chdir(dir.c_str()) != 0 || out < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
                _exit(127);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return child;
    }
    int finish(pid_t child)
    {
        int status = 0;
        waitpid(child, &status, 0);
        std::ifstream in(dir / "capture.log");
        std::stringstream text;
        text << in.rdbuf();
        log = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    picture frameAt(float t)
    {
        EXPECT_EQ(run("--time " + std::to_string(t) + " --out frame.png"), 0) << log;
        return loadPng(dir / "frame.png");
    }

    std::string toolPath;
    fs::path dir;
    std::string log;
};

TEST_F(capture, blackImagesLeaveTheTunnelOnItsGreyBackground)
{
    writeAll(0xFF000000);
    const picture p = frameAt(5.0f);
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    // Black sprites glow black; black stars add nothing; black logo and greets subtract nothing.
    for (std::uint32_t pixel : p.argb)
        ASSERT_EQ(pixel, 0xFF555555u);
}

TEST_F(capture, whiteStarFieldAddsItsLayerWeight)
{
    writeAll(0xFF000000);
    ASSERT_TRUE(writeImage(dir / "star.jpg", 0xFFFFFFFF));
    // t = 5: u = 1.5 and strength 0.5; layer 1 is mid-cycle with alpha 0.5 * sin(1.57) (packed
    // 127) and covers the screen, layer 2 restarts with alpha 0. Grey 85 + 127.
    const picture p = frameAt(5.0f);
    ASSERT_EQ(p.width, 640);
    for (std::uint32_t pixel : p.argb) {
        ASSERT_NEAR(red(pixel), 212, 2);
        ASSERT_NEAR(green(pixel), 212, 2);
        ASSERT_NEAR(blue(pixel), 212, 2);
    }
}

TEST_F(capture, cloudAtThirtyShowsTheFirstCaption)
{
    writeAll(0xFF000000);
    // The shells are lit by a light without blue; only the white captions bring blue.
    const picture p = frameAt(30.0f);
    ASSERT_EQ(p.width, 640);
    int lineBlue = 0, brightest = 0;
    long sumX = 0;
    int shellsLit = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::uint32_t px = p.at(x, y);
            shellsLit += red(px) > 0;
            if (blue(px) == 0)
                continue;
            // Block 1 at posY 0.1: four rows of 38.4 pixels from y = 24.5.
            ASSERT_LT(y, 24 + 4 * 39) << x << "," << y;
            if (y < 24 + 39) {
                ++lineBlue;
                sumX += x;
                brightest = std::max(brightest, blue(px));
            }
        }
    }
    EXPECT_GT(shellsLit, 1000);
    EXPECT_GT(lineBlue, 500);
    EXPECT_GE(brightest, 200); // the opening quote is drawn at full strength
    EXPECT_NEAR(double(sumX) / lineBlue, 320.0, 60.0); // centred
}

// The face shipped with the data draws the captions whatever fonts the machine has, none included:
// the same frame as with the installed fonts, caption and all (the faces at 37 s are cut out by
// the captions' blending).
TEST_F(capture, captionsAreTheSameWithoutInstalledFonts)
{
    writeAll(0xFF000000);
    ASSERT_TRUE(writeImage(dir / "data/zefhead.png", 0xFFFFFF00));
    fs::create_directories(dir / "fonts");
    fs::copy_file(std::getenv("QEV_TEXT_FACE_FILE"), dir / "fonts" / std::getenv("QEV_TEXT_FACE"));
    const std::string none =
        "FONTCONFIG_FILE='" + std::string(std::getenv("QEV_NO_FONTS_CONF")) + "'";
    for (const char* t : {"30", "37"}) {
        SCOPED_TRACE(t);
        ASSERT_EQ(run(std::string("--time ") + t + " --out installed.png"), 0) << log;
        ASSERT_EQ(run(std::string("--time ") + t + " --out none.png", none), 0) << log;
        const picture installed = loadPng(dir / "installed.png"),
                      shipped = loadPng(dir / "none.png");
        ASSERT_EQ(installed.width, 640);
        EXPECT_EQ(installed.argb, shipped.argb);
        // The captions are white; nothing else in these frames has blue.
        EXPECT_GT(std::count_if(shipped.argb.begin(), shipped.argb.end(),
                                [](std::uint32_t p) { return blue(p) > 128; }),
                  500);
    }
}

TEST_F(capture, endPictureIsOnScreenAtTheEnd)
{
    writeAll(0xFF000000);
    ASSERT_TRUE(writeImage(dir / "data/endimage.png", 0xFF0000FF));
    // t = 110: the end picture's second layer at alpha 0.7 * sin(1.57) (packed 178) covers the
    // screen; block 4 stands around posY 0.4.
    const picture p = frameAt(110.0f);
    ASSERT_EQ(p.width, 640);
    for (int y = 0; y < p.height; ++y) {
        if (y > 130 && y < 270)
            continue;
        for (int x = 0; x < p.width; ++x)
            ASSERT_NEAR(blue(p.at(x, y)), 178, 2) << x << "," << y;
    }
}

// [SECTION] Bad input

enum class damage { missing, empty, truncated, directory, huge };

void damageAll(const fs::path& dir, damage kind)
{
    for (const char* name : imageFiles) {
        const fs::path path = dir / name;
        switch (kind) {
        case damage::missing: break;
        case damage::empty: std::ofstream(path).close(); break;
        case damage::truncated: {
            ASSERT_TRUE(writeImage(path, 0xFF3366CC, 64, 64));
            fs::resize_file(path, fs::file_size(path) / 2);
            break;
        }
        case damage::directory: fs::create_directories(path); break;
        case damage::huge:
            // Wider or taller than the loader's 8192-texel limit, on alternate files.
            ASSERT_TRUE(writeImage(path, 0xFFFFFFFF, std::string(name).size() % 2 ? 8193 : 1,
                                   std::string(name).size() % 2 ? 1 : 8193));
            break;
        }
    }
}

TEST_F(capture, brokenImagesCountAsAbsent)
{
    // Frames 45 to 105 s every 10 s: faces, the tunnel, every picture and the end picture.
    const std::string range = "--from 45 --to 115 --fps 0.1 --out frames";
    ASSERT_EQ(run(range), 0) << log;
    std::vector<picture> absent;
    for (int k = 0; k < 7; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frames/frame-%05d.png", k);
        absent.push_back(loadPng(dir / name));
        ASSERT_EQ(absent.back().width, 640) << name;
    }
    fs::remove_all(dir / "frames");

    for (damage kind : {damage::empty, damage::truncated, damage::directory, damage::huge}) {
        SCOPED_TRACE(int(kind));
        damageAll(dir, kind);
        ASSERT_EQ(run(range), 0) << log;
        EXPECT_EQ(log.find("failure"), std::string::npos) << log;
        for (int k = 0; k < 7; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "frames/frame-%05d.png", k);
            const picture p = loadPng(dir / name);
            ASSERT_EQ(p.argb, absent[k].argb) << name;
        }
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
}

// [SECTION] Tool

TEST_F(capture, rangeStartsFromTheStateASingleFrameWouldHave)
{
    writeAll(0xFF202020);
    ASSERT_TRUE(writeImage(dir / "intehakkors5.png", 0xFFFFFFFF));
    ASSERT_EQ(run("--from 3 --to 3.1 --fps 20 --out frames"), 0) << log;
    // The unsaved frame before a single --time lies one step of --fps earlier, as in a range.
    ASSERT_EQ(run("--time 3 --fps 20 --out same.png"), 0) << log;
    const picture first = loadPng(dir / "frames/frame-00000.png");
    const picture same = loadPng(dir / "same.png");
    ASSERT_EQ(first.width, 640);
    EXPECT_EQ(first.argb, same.argb);
    // Two frames at 20 fps in 0.1 s; the second differs (the tunnel moves).
    const picture second = loadPng(dir / "frames/frame-00001.png");
    ASSERT_EQ(second.width, 640);
    EXPECT_NE(first.argb, second.argb);
    EXPECT_FALSE(fs::exists(dir / "frames/frame-00002.png"));
}

TEST_F(capture, videoWithoutFfmpegSaysSoAndWritesNothing)
{
    writeAll(0xFF000000);
    EXPECT_EQ(run("--from 0 --to 0.5 --fps 10 --video clip.mp4", "PATH=/nonexistent"), 3) << log;
    EXPECT_NE(log.find("ffmpeg is not installed"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "clip.mp4"));
}

// A stand-in ffmpeg on the PATH records its arguments and the bytes piped to it.
TEST_F(capture, videoPipesRawFramesAndTheSoundtrackToFfmpeg)
{
    writeAll(0xFF000000);
    const std::string path =
        standInFfmpeg("echo \"$@\" > ffmpeg.args\ncat > ffmpeg.raw\ntouch \"${@: -1}\"\n");

    ASSERT_EQ(run("--from 2 --to 2.5 --fps 10 --jobs 1 --video clip.mp4", path), 0) << log;
    EXPECT_EQ(fs::file_size(dir / "ffmpeg.raw"), 5u * 640 * 480 * 4);
    std::ifstream silent(dir / "ffmpeg.args");
    std::string args((std::istreambuf_iterator<char>(silent)), std::istreambuf_iterator<char>());
    EXPECT_NE(args.find("-pix_fmt bgra -s 640x480 -framerate 10 -i -"), std::string::npos) << args;
    EXPECT_EQ(args.find("brumvalp.mp3"), std::string::npos) << args;
    EXPECT_TRUE(fs::exists(dir / "clip.mp4"));

    // With the soundtrack there, it joins from the range's start.
    std::ofstream(dir / "brumvalp.mp3") << "not really music";
    ASSERT_EQ(run("--from 2 --to 2.5 --fps 10 --jobs 1 --video clip.mp4", path), 0) << log;
    std::ifstream withMusic(dir / "ffmpeg.args");
    args.assign((std::istreambuf_iterator<char>(withMusic)), std::istreambuf_iterator<char>());
    EXPECT_NE(args.find("-ss 2.000000 -i brumvalp.mp3"), std::string::npos) << args;
    EXPECT_NE(args.find("-map 1:a"), std::string::npos) << args;

    // At a scale, the frames go at the scaled size.
    ASSERT_EQ(run("--from 2 --to 2.2 --fps 10 --jobs 1 --scale 2 --video clip.mp4", path), 0)
        << log;
    EXPECT_EQ(fs::file_size(dir / "ffmpeg.raw"), 2u * 1280 * 960 * 4);
    std::ifstream scaled(dir / "ffmpeg.args");
    args.assign((std::istreambuf_iterator<char>(scaled)), std::istreambuf_iterator<char>());
    EXPECT_NE(args.find("-s 1280x960 "), std::string::npos) << args;
}

// The same with the real encoder, where it is installed.
TEST_F(capture, videoIsEncodedWhenFfmpegIsInstalled)
{
    if (std::system("command -v ffmpeg > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    writeAll(0xFF000000);
    ASSERT_EQ(run("--from 0 --to 0.5 --fps 10 --video clip.mp4"), 0) << log;
    EXPECT_GT(fs::file_size(dir / "clip.mp4"), 1000u);
}

// [SECTION] Files written whole

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of a folder whose names hold `part`.
std::vector<fs::path> filesWith(const fs::path& folder, const std::string& part)
{
    std::vector<fs::path> found;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(part) != std::string::npos)
            found.push_back(e.path());
    return found;
}

// The frames a folder holds must be frame-00000.png onwards without a gap, each byte for byte
// the one `reference` holds, and nothing half-written beside them; returns how many.
std::size_t expectWholeFramesFromTheFirst(const fs::path& folder, const fs::path& reference)
{
    EXPECT_TRUE(filesWith(folder, ".writing").empty());
    const std::size_t count = filesWith(folder, "frame-").size();
    for (std::size_t k = 0; k < count; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%05zu.png", k);
        EXPECT_TRUE(fs::exists(folder / name)) << name;
        EXPECT_EQ(contents(folder / name), contents(reference / name)) << name;
    }
    return count;
}

// A tmpfs of `bytes` at `where`, unmounted at the end of the scope; skips without root.
class smallDisk {
public:
    smallDisk(const fs::path& where, std::size_t bytes) : at(where)
    {
        fs::create_directories(at);
        const std::string size = "size=" + std::to_string(bytes);
        mounted = mount("tmpfs", at.c_str(), "tmpfs", 0, size.c_str()) == 0;
    }
    ~smallDisk()
    {
        if (mounted)
            umount(at.c_str());
    }
    fs::path at;
    bool mounted = false;
};

constexpr std::size_t page = 4096; // tmpfs gives files whole pages

std::size_t pagesOf(const fs::path& file)
{
    return (fs::file_size(file) + page - 1) / page * page;
}

TEST_F(capture, fullDiskIsAFailureThatKeepsTheFinishedFrames)
{
    writeAll(0xFF000000);
    ASSERT_TRUE(writeImage(dir / "data/zefhead.png", 0xFFFFFF00));
    const std::string range = "--from 36 --to 37 --fps 10 --jobs 1 --out ";
    ASSERT_EQ(run(range + "reference"), 0) << log;
    // Room for the first four frames and half of the fifth.
    std::size_t room = 0;
    for (const char* name :
         {"frame-00000.png", "frame-00001.png", "frame-00002.png", "frame-00003.png"})
        room += pagesOf(dir / "reference" / name);
    room += pagesOf(dir / "reference/frame-00004.png") / 2;
    {
        smallDisk disk(dir / "full", room);
        if (!disk.mounted)
            GTEST_SKIP() << "a tmpfs cannot be mounted here (it needs root)";
        EXPECT_EQ(run(range + "full/seq"), 1) << log;
        EXPECT_NE(log.find("cannot write full/seq/frame-00004.png: No space left on device"),
                  std::string::npos)
            << log;
        EXPECT_EQ(expectWholeFramesFromTheFirst(dir / "full/seq", dir / "reference"), 4u);
    }
    {
        // A single frame on a disk with no room leaves the file it would replace as it was.
        smallDisk disk(dir / "full", 2 * page);
        ASSERT_TRUE(disk.mounted);
        std::ofstream(dir / "full/one.png") << "the frame before";
        std::ofstream(dir / "full/filler") << std::string(page, 'x');
        EXPECT_EQ(run("--time 36 --out full/one.png"), 1) << log;
        EXPECT_NE(log.find("cannot write full/one.png: No space left on device"), std::string::npos)
            << log;
        EXPECT_EQ(contents(dir / "full/one.png"), "the frame before");
        EXPECT_TRUE(filesWith(dir / "full", ".writing").empty());
    }
    if (std::system("command -v ffmpeg > /dev/null 2>&1") == 0) {
        // The video: ffmpeg says the system's reason, the tool which file, and nothing is left.
        smallDisk disk(dir / "full", page);
        ASSERT_TRUE(disk.mounted);
        EXPECT_EQ(run("--from 0 --to 30 --fps 30 --jobs 1 --video full/clip.mp4"), 1) << log;
        EXPECT_NE(log.find("No space left on device"), std::string::npos) << log;
        EXPECT_NE(log.find("qev-capture: cannot write full/clip.mp4: ffmpeg"), std::string::npos)
            << log;
        EXPECT_TRUE(fs::is_empty(dir / "full"));
    }
}

// Waits (at most a minute) until `file` exists and holds something.
bool waitFor(const fs::path& file)
{
    for (int i = 0; i < 600; ++i) {
        std::error_code e;
        if (fs::file_size(file, e) > 0 && !e)
            return true;
        usleep(100000);
    }
    return false;
}

TEST_F(capture, signalMidRangeKeepsTheFinishedFramesWhole)
{
    writeAll(0xFF000000);
    ASSERT_TRUE(writeImage(dir / "data/zefhead.png", 0xFFFFFF00));
    ASSERT_EQ(run("--from 36 --to 37 --fps 10 --out reference"), 0) << log;
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        fs::remove_all(dir / "frames");
        const pid_t tool =
            start({"--from", "36", "--to", "136", "--fps", "10", "--jobs", "1", "--out", "frames"});
        if (!waitFor(dir / "frames/frame-00003.png"))
            kill(tool, SIGKILL);
        kill(tool, signal);
        EXPECT_EQ(finish(tool), 128 + signal) << log;
        EXPECT_NE(log.find("stopped by signal"), std::string::npos) << log;
        const std::size_t kept = expectWholeFramesFromTheFirst(dir / "frames", dir / "reference");
        EXPECT_GE(kept, 4u);
        EXPECT_LT(kept, 1000u);
    }
}

// Stream durations in seconds, as ffprobe reads them ("v" or "a").
double streamSeconds(const fs::path& video, const char* stream)
{
    const std::string command = "ffprobe -v error -select_streams " + std::string(stream) +
                                ":0 -show_entries stream=duration -of csv=p=0 '" + video.string() +
                                "'";
    FILE* probe = popen(command.c_str(), "r");
    double seconds = -1;
    if (probe && std::fscanf(probe, "%lf", &seconds) != 1)
        seconds = -1;
    if (probe)
        pclose(probe);
    return seconds;
}

TEST_F(capture, signalMidVideoKeepsItOnlyAsPartialWithTheSoundCutToIt)
{
    if (std::system("command -v ffmpeg > /dev/null 2>&1 && command -v ffprobe > /dev/null") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    writeAll(0xFF000000);
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i sine=duration=200 '" +
                           (dir / "brumvalp.mp3").string() + "'")
                              .c_str()),
              0);
    const pid_t tool =
        start({"--from", "0", "--to", "100", "--fps", "30", "--jobs", "1", "--video", "clip.mp4"});
    if (!waitFor(dir / "clip.writing.mp4"))
        kill(tool, SIGKILL);
    sleep(1);
    kill(tool, SIGTERM);
    EXPECT_EQ(finish(tool), 143) << log;
    EXPECT_NE(log.find("the video so far is kept as clip.partial.mp4"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "clip.mp4"));
    EXPECT_FALSE(fs::exists(dir / "clip.writing.mp4"));
    const double video = streamSeconds(dir / "clip.partial.mp4", "v");
    const double audio = streamSeconds(dir / "clip.partial.mp4", "a");
    EXPECT_GT(video, 0.5);
    EXPECT_LT(video, 99.0);
    EXPECT_NEAR(audio, video, 0.05) << "one AAC frame is 23 ms";
}

TEST_F(capture, outputsThatCannotBeMadeAreOneLineAndStatusOne)
{
    writeAll(0xFF000000);
    std::ofstream(dir / "afile") << "x";
    const struct {
        const char* arguments;
        const char* says;
    } rows[] = {
        {"--from 0 --to 0.2 --fps 10 --out afile", "cannot make the folder afile: "},
        {"--from 0 --to 0.2 --fps 10 --out afile/frames", "cannot make the folder afile/frames"},
        {"--time 1 --out afile/one.png", "cannot write afile/one.png: Not a directory"},
        {"--time 1 --out nowhere/one.png", "cannot write nowhere/one.png: No such file"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(run(r.arguments), 1) << r.arguments;
        EXPECT_NE(log.find(std::string("qev-capture: ") + r.says), std::string::npos) << log;
    }
    // A working folder deleted under the tool.
    fs::create_directories(dir / "gone");
    const std::string gone = "cd '" + (dir / "gone").string() + "' && rmdir ../gone && '" +
                             toolPath + "' --time 1 > '" + (dir / "gone.log").string() + "' 2>&1";
    const int status = std::system(gone.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << contents(dir / "gone.log");
    EXPECT_NE(contents(dir / "gone.log").find("qev-capture: filesystem error: cannot get current"),
              std::string::npos)
        << contents(dir / "gone.log");
}

// [SECTION] Scale

// The mean of each k × k block, per channel.
picture boxDownsampled(const picture& p, int k)
{
    picture out;
    out.width = p.width / k;
    out.height = p.height / k;
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sum[3] = {};
            for (int j = 0; j < k; ++j)
                for (int i = 0; i < k; ++i) {
                    const std::uint32_t px = p.at(k * x + i, k * y + j);
                    sum[0] += red(px);
                    sum[1] += green(px);
                    sum[2] += blue(px);
                }
            const int n = k * k;
            out.argb.push_back(0xFF000000u | std::uint32_t((sum[0] + n / 2) / n) << 16 |
                               std::uint32_t((sum[1] + n / 2) / n) << 8 |
                               std::uint32_t((sum[2] + n / 2) / n));
        }
    }
    return out;
}

TEST_F(capture, scaleTwoBoxDownsampledIsTheScaleOnePicture)
{
    writeAll(0xFF000000);
    ASSERT_TRUE(writeImage(dir / "data/zefhead.png", 0xFFFFFF00));
    // t = 37: the shells, the yellow face, a caption; edges of every kind.
    const picture one = frameAt(37.0f);
    ASSERT_EQ(run("--time 37 --scale 1 --out same.png"), 0) << log;
    EXPECT_EQ(loadPng(dir / "same.png").argb, one.argb) << "--scale 1 is the plain picture";
    ASSERT_EQ(run("--time 37 --scale 2 --out two.png"), 0) << log;
    EXPECT_NE(log.find("1280 x 960"), std::string::npos) << log;
    const picture two = loadPng(dir / "two.png");
    ASSERT_EQ(two.width, 1280);
    ASSERT_EQ(two.height, 960);
    // The same picture, finer: edges (caption glyphs above all) may move within their pixel.
    const picture down = boxDownsampled(two, 2);
    double total = 0;
    int far = 0;
    for (std::size_t i = 0; i < one.argb.size(); ++i) {
        const std::uint32_t a = one.argb[i], b = down.argb[i];
        const int d = std::max({std::abs(red(a) - red(b)), std::abs(green(a) - green(b)),
                                std::abs(blue(a) - blue(b))});
        total += d;
        far += d > 32;
    }
    EXPECT_LT(total / double(one.argb.size()), 2.5) << "mean difference";
    EXPECT_LT(far, int(one.argb.size() / 50)) << "pixels more than 32 off";
}

// A short long run: four passes over the whole timeline, a line through the last three held to
// the swing's bound and the GL objects to the second pass's. GL objects are counted exactly; the
// resident memory of so short a run on a loaded two-core machine settles past the bound as often
// as not (+4.2 to +6.6 MiB per 1,000 frames measured, this tool and the one before the Direct3D 9
// worker alike, where 1,500 frames on five cores stay within +0.3), so the memory verdict is
// checked against the figures it printed, and judged over long runs by the benchmark
// (docs/performance.md) and the verdict's own suite (growth_test.cpp).
TEST_F(capture, longRunFitsItsGrowthThroughThePassesAfterTheFirst)
{
    writeAll(0xFF808080);
    const int status = run("--long-run 400 --pass 100");
    ASSERT_TRUE(status == 0 || status == 4) << log;
    for (const char* line : {"frame 100: resident", "frame 200: resident", "frame 300: resident",
                             "frame 400: resident"})
        EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find("GL objects +0 from the second pass (none)"), std::string::npos) << log;
    const std::size_t at = log.find("after the first pass: resident ");
    ASSERT_NE(at, std::string::npos) << log;
    double slope = 0, bound = 0;
    int passes = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + at,
                          "after the first pass: resident %lf MiB per 1,000 frames (a line "
                          "through %d passes; at most %lf",
                          &slope, &passes, &bound),
              3)
        << log;
    EXPECT_EQ(passes, 3);
    EXPECT_DOUBLE_EQ(bound, 4.0); // twice the swing, 0.4 MiB, over the line's 200 frames
    EXPECT_EQ(status == 4, slope > bound) << log;
    EXPECT_EQ(status == 4, log.find("the long run grew") != std::string::npos) << log;
    // Fewer than three passes after the first leave no line to judge, and say so.
    for (const char* arguments : {"--long-run 90 --pass 30", "--long-run 20 --pass 10"}) {
        EXPECT_EQ(run(arguments), 2) << arguments;
        EXPECT_NE(log.find("too short to judge"), std::string::npos) << log;
    }
    EXPECT_EQ(run("--long-run 20 --pass 0"), 2) << log;
    EXPECT_EQ(run("--long-run 20 --time 3"), 2) << log;
}

// --startup: every start-up step in order, then the first frame, the peak and memory by owner.
TEST_F(capture, startupReportNamesEveryStepAndEachOwner)
{
    writeAll(0xFF808080);
    ASSERT_EQ(run("--time 1 --startup --out one.png"), 0) << log;
    std::size_t at = 0;
    for (const char* step :
         {"| window and device |", "| intehakkors.png |", "| greets.png |",
          "| generated textures |", "| data/zefkuk.png |", "| noise volume |", "| font |",
          "| music |", "| point mesh |", "| first frame read back |", "peak resident memory",
          "stand-in copies of 2D textures", "GL storage of textures"}) {
        const std::size_t next = log.find(step, at);
        ASSERT_NE(next, std::string::npos) << step << " after " << at << ":\n" << log;
        at = next;
    }
    EXPECT_TRUE(fs::exists(dir / "one.png"));
}

TEST_F(capture, refusesScalesOutsideOneToFour)
{
    for (const char* scale : {"0", "5", "-1", "1.5", "two"}) {
        EXPECT_EQ(run(std::string("--time 1 --scale ") + scale), 2) << scale;
        EXPECT_NE(log.find("--scale"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(dir / "capture.png")) << scale;
    }
}

TEST_F(capture, refusesMalformedCommandLines)
{
    for (const char* arguments :
         {"", "--time", "--time x", "--from 2 --to 1 --fps 5", "--time 1 --from 0 --to 2",
          "--from 0 --to 1 --fps 0", "--time 3 --video v.mp4", "--frobnicate 1",
          // Times beyond what the 32-bit scene time holds to a millisecond, and frame counts too
          // large to round.
          "--time 16383.5", "--time -1e10", "--from 0 --to 1e300 --fps 1e300",
          "--from 0 --to 100 --fps 1e300", "--long-run 1e300", "--long-run 9 --pass -1e300",
          // An extension it does not write, and the farm's options where they do not belong.
          "--time 3 --out x.jpg", "--time 3 --out frame", "--from 0 --to 1 --jobs 0",
          "--from 0 --to 1 --jobs 2.5", "--time 3 --jobs 2", "--from 0 --to 1 --part 3/2",
          "--from 0 --to 1 --part 1/2 --jobs 2", "--from 0 --to 1 --fps 2 --part 1/3",
          "--from 0 --to 1 --startup --jobs 2", "--join", "--join parts",
          "--join parts --from 0 --to 1 --video v.mp4"}) {
        EXPECT_EQ(run(arguments), 2) << arguments;
        EXPECT_NE(log.find("usage"), std::string::npos) << arguments;
        // One line, the tool's, and nothing written.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(log.rfind("qev-capture: ", 0), 0u) << log;
        EXPECT_FALSE(fs::exists(dir / "x.jpg"));
    }
    // The reason names what is wrong, an option last on the line too.
    for (const auto& [arguments, reason] :
         {std::pair{"--frobnicate", "unknown option --frobnicate"},
          std::pair{"--time 3 --frobnicate", "unknown option --frobnicate"},
          std::pair{"--time", "missing value after --time"}}) {
        EXPECT_EQ(run(arguments), 2) << arguments;
        EXPECT_NE(log.find(reason), std::string::npos) << arguments << ": " << log;
    }
}

TEST_F(capture, answersHelpAndVersionAndNamesWhatItWrote)
{
    ASSERT_EQ(run("--help"), 0) << log;
    for (const char* option : {"usage: qev-capture --time T", "--jobs N", "--part I/N", "--join"})
        EXPECT_NE(log.find(option), std::string::npos) << option << " in\n" << log;
    ASSERT_EQ(run("--version"), 0) << log;
    EXPECT_EQ(log.rfind("qev-capture 1.", 0), 0u) << log;

    writeAll(0xFF000000);
    // --time without --out writes capture.png in the working folder and says where.
    ASSERT_EQ(run("--time 3"), 0) << log;
    EXPECT_NE(log.find("qev-capture: wrote " + (dir / "capture.png").string() + "\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(dir / "capture.png"));
    ASSERT_EQ(run("--time 3 --out one.png"), 0) << log;
    EXPECT_NE(log.find("qev-capture: wrote one.png\n"), std::string::npos) << log;
    for (const char* jobs : {"1", "2"}) {
        ASSERT_EQ(run(std::string("--from 3 --to 3.3 --fps 10 --out seq --jobs ") + jobs), 0)
            << log;
        EXPECT_NE(log.find("qev-capture: wrote seq/frame-00000.png to frame-00002.png\n"),
                  std::string::npos)
            << log;
    }
    // On a pipe, no progress: the output ends with the summary and the file's name.
    EXPECT_EQ(log.find("frames/s  "), std::string::npos) << log;
}

// [SECTION] Farm

// The frames of `folder` by name.
std::vector<std::string> framesOf(const fs::path& folder)
{
    std::vector<fs::path> files = filesWith(folder, "frame-");
    std::sort(files.begin(), files.end());
    std::vector<std::string> names;
    for (const fs::path& f : files)
        names.push_back(f.filename().string());
    return names;
}

// Parts that start in the tunnel (whose flicker draws from the random sequence), at the scene
// change at 20 s, in the cloud and in the second tunnel, over a range that crosses 20, 50 and
// 64 s: seven parts of eight frames, starting at 20, 28, 36, 44, 52 and 60 s.
TEST_F(capture, farmFramesAreTheOneProcessFramesByteForByte)
{
    writeAll(0xFF404040);
    ASSERT_TRUE(writeImage(dir / "intehakkors5.png", 0xFFFFFFFF)); // the sprites: a bright glow
    const std::string range = "--from 12 --to 68 --fps 1 --out ";
    ASSERT_EQ(run(range + "one --jobs 1"), 0) << log;
    ASSERT_EQ(run(range + "seven --jobs 7"), 0) << log;
    EXPECT_NE(log.find("56 frames of 640 x 480"), std::string::npos) << log;
    EXPECT_NE(log.find("in 7 processes"), std::string::npos) << log;
    const std::vector<std::string> frames = framesOf(dir / "one");
    ASSERT_EQ(frames.size(), 56u);
    EXPECT_EQ(framesOf(dir / "seven"), frames);
    for (const std::string& name : frames)
        EXPECT_TRUE(contents(dir / "seven" / name) == contents(dir / "one" / name)) << name;
    // The tunnel's frames do differ from one another (the test would pass on a still picture).
    EXPECT_TRUE(contents(dir / "one/frame-00040.png") != contents(dir / "one/frame-00041.png"));
}

// ffprobe's count of a video's frames, and the largest departure of the steps between its
// frames' times (in presentation order) from 1 / fps.
struct videoFrames {
    int count = 0;
    double worstStep = 0.0;
};

videoFrames probeFrames(const fs::path& video, double fps)
{
    const std::string command = "ffprobe -v error -select_streams v:0 -show_entries frame=pts_time "
                                "-of csv=p=0 '" +
                                video.string() + "'";
    FILE* probe = popen(command.c_str(), "r");
    std::vector<double> times;
    double t = 0;
    char line[128];
    while (probe && std::fgets(line, sizeof line, probe))
        if (std::sscanf(line, "%lf", &t) == 1)
            times.push_back(t);
    if (probe)
        pclose(probe);
    std::sort(times.begin(), times.end());
    videoFrames f;
    f.count = int(times.size());
    for (std::size_t i = 1; i < times.size(); ++i)
        f.worstStep = std::max(f.worstStep, std::fabs(times[i] - times[i - 1] - 1.0 / fps));
    return f;
}

bool have(const char* programs)
{
    return std::system(("for p in " + std::string(programs) +
                        "; do command -v $p > /dev/null 2>&1 || exit 1; done")
                           .c_str()) == 0;
}

// Parts made by GNU parallel's local jobs, each into a folder of its own, then joined; the same
// as the tool's own farm. (Hosts over ssh would need an ssh server and keys on this machine,
// which a test cannot set up without root and a daemon of its own.)
TEST_F(capture, partsMadeUnderGnuParallelJoinIntoOneVideoWithoutASeam)
{
    if (!have("parallel ffmpeg ffprobe"))
        GTEST_SKIP() << "GNU parallel or ffmpeg is not installed";
    writeAll(0xFF404040);
    ASSERT_TRUE(writeImage(dir / "intehakkors5.png", 0xFFFFFFFF));
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i sine=duration=30 '" +
                           (dir / "brumvalp.mp3").string() + "'")
                              .c_str()),
              0);
    const std::string range = "--from 18 --to 22 --fps 10";
    ASSERT_EQ(shell("parallel -j 3 \"'" + toolPath + "' " + range +
                    " --part {}/3 --video parts/{}\" ::: 1 2 3 && '" + toolPath +
                    "' --join parts/1 parts/2 parts/3 --video joined.mp4"),
              0)
        << log;
    EXPECT_NE(log.find("qev-capture: wrote joined.mp4 (3 parts joined)"), std::string::npos) << log;
    ASSERT_EQ(run(range + " --jobs 3 --video farm.mp4"), 0) << log;
    EXPECT_FALSE(fs::exists(dir / "farm.mp4.parts")) << "the parts are removed once joined";
    for (const char* video : {"joined.mp4", "farm.mp4"}) {
        SCOPED_TRACE(video);
        const videoFrames f = probeFrames(dir / video, 10.0);
        EXPECT_EQ(f.count, 40);
        EXPECT_LT(f.worstStep, 1e-4) << "a gap or an overlap at a seam";
        EXPECT_NEAR(streamSeconds(dir / video, "v"), 4.0, 1e-3);
        EXPECT_NEAR(streamSeconds(dir / video, "a"), 4.0, 0.05) << "one AAC frame is 23 ms";
    }
    // A part missing, or one of another range: refused, nothing joined.
    fs::remove_all(dir / "parts/2");
    EXPECT_EQ(run("--join parts/1 parts/3 --video again.mp4"), 1) << log;
    EXPECT_NE(log.find("part 2 of 3 is missing"), std::string::npos) << log;
    ASSERT_EQ(run("--from 18 --to 22.1 --fps 10 --part 2/3 --video parts/2"), 0) << log;
    EXPECT_EQ(run("--join parts/1 parts/2 parts/3 --video again.mp4"), 1) << log;
    EXPECT_NE(log.find("is a part of another capture"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "again.mp4"));
}

// A stand-in ffmpeg that takes the frames and fails for the second part.
TEST_F(capture, aFailedOrStoppedPartLeavesNoVideoAndSaysWhichPart)
{
    writeAll(0xFF000000);
    const std::string path = standInFfmpeg(
        "cat > /dev/null\ncase \"${@: -1}\" in *part-02*) exit 1;; esac\ntouch \"${@: -1}\"\n");
    EXPECT_EQ(run("--from 0 --to 0.9 --fps 10 --jobs 3 --video clip.mp4", path), 1) << log;
    EXPECT_NE(log.find("qev-capture: part 2 of 3 (frames 3 to 5) failed (status 1); no video is "
                       "written"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(dir / "clip.mp4"));
    EXPECT_FALSE(fs::exists(dir / "clip.mp4.parts"));

    // Stopped while the parts render: the same, with the signal's status.
    if (!have("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is not installed";
    const pid_t tool =
        start({"--from", "0", "--to", "100", "--fps", "30", "--jobs", "3", "--video", "clip.mp4"});
    if (!waitFor(dir / "clip.mp4.parts/part-01-of-03.writing.mp4"))
        kill(tool, SIGKILL);
    kill(tool, SIGTERM);
    EXPECT_EQ(finish(tool), 143) << log;
    EXPECT_NE(log.find("stopped by signal 15"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir / "clip.mp4"));
    EXPECT_FALSE(fs::exists(dir / "clip.mp4.parts"));
}

} // namespace
