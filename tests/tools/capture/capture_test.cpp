// Frames rendered by qev-capture from data folders made here: solid-colour images whose effect on
// the picture the drawing rules give exactly, and broken files that must count as absent.
#include "demo/content.h"
#include "tests/support/pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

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

    // Runs the tool in the data folder; returns its exit status and keeps its output.
    int run(const std::string& arguments, const std::string& environment = "")
    {
        const std::string command = "cd '" + dir.string() + "' && " + environment + " '" +
                                    toolPath + "' " + arguments + " > capture.log 2>&1";
        const int status = std::system(command.c_str());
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
    fs::create_directories(dir / "bin");
    {
        std::ofstream script(dir / "bin/ffmpeg");
        script << "#!/bin/bash\necho \"$@\" > ffmpeg.args\ncat > ffmpeg.raw\n"
                  "touch \"${@: -1}\"\n";
    }
    fs::permissions(dir / "bin/ffmpeg", fs::perms::owner_all);
    const std::string path = "PATH='" + (dir / "bin").string() + ":/usr/bin:/bin'";

    ASSERT_EQ(run("--from 2 --to 2.5 --fps 10 --video clip.mp4", path), 0) << log;
    EXPECT_EQ(fs::file_size(dir / "ffmpeg.raw"), 5u * 640 * 480 * 4);
    std::ifstream silent(dir / "ffmpeg.args");
    std::string args((std::istreambuf_iterator<char>(silent)), std::istreambuf_iterator<char>());
    EXPECT_NE(args.find("-pix_fmt bgra -s 640x480 -framerate 10 -i -"), std::string::npos) << args;
    EXPECT_EQ(args.find("brumvalp.mp3"), std::string::npos) << args;
    EXPECT_TRUE(fs::exists(dir / "clip.mp4"));

    // With the soundtrack there, it joins from the range's start.
    std::ofstream(dir / "brumvalp.mp3") << "not really music";
    ASSERT_EQ(run("--from 2 --to 2.5 --fps 10 --video clip.mp4", path), 0) << log;
    std::ifstream withMusic(dir / "ffmpeg.args");
    args.assign((std::istreambuf_iterator<char>(withMusic)), std::istreambuf_iterator<char>());
    EXPECT_NE(args.find("-ss 2.000000 -i brumvalp.mp3"), std::string::npos) << args;
    EXPECT_NE(args.find("-map 1:a"), std::string::npos) << args;

    // At a scale, the frames go at the scaled size.
    ASSERT_EQ(run("--from 2 --to 2.2 --fps 10 --scale 2 --video clip.mp4", path), 0) << log;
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

// A short long run: three passes over the whole timeline, the third held to the second's memory
// (within the stated bound) and GL objects (exactly).
TEST_F(capture, longRunComparesItsLastPassWithItsSecond)
{
    writeAll(0xFF808080);
    ASSERT_EQ(run("--long-run 90 --pass 30"), 0) << log;
    for (const char* line : {"frame 30: resident", "frame 60: resident", "frame 90: resident"})
        EXPECT_NE(log.find(line), std::string::npos) << log;
    EXPECT_NE(log.find("from the second pass to the last: resident"), std::string::npos) << log;
    EXPECT_NE(log.find("GL objects +0 (none)"), std::string::npos) << log;
    // Two passes leave nothing to compare, and say so.
    ASSERT_EQ(run("--long-run 20 --pass 10"), 0) << log;
    EXPECT_NE(log.find("no pass after the second"), std::string::npos) << log;
    EXPECT_EQ(run("--long-run 20 --pass 0"), 2) << log;
    EXPECT_EQ(run("--long-run 20 --time 3"), 2) << log;
}

// --startup: every start-up step in order, then the first frame, the peak and memory by owner.
TEST_F(capture, startupReportNamesEveryStepAndEachOwner)
{
    writeAll(0xFF808080);
    ASSERT_EQ(run("--time 1 --startup --out one.png"), 0) << log;
    std::size_t at = 0;
    for (const char* step : {"| window and device |", "| intehakkors.png |", "| greets.png |",
                             "| generated textures |", "| data/zefkuk.png |", "| noise volume |",
                             "| font |", "| music |", "| point mesh |", "| first frame read back |",
                             "peak resident memory", "stand-in copies of 2D textures",
                             "GL storage of textures"}) {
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
          "--from 0 --to 1 --fps 0", "--time 3 --video v.mp4", "--frobnicate 1"}) {
        EXPECT_EQ(run(arguments), 2) << arguments;
        EXPECT_NE(log.find("usage"), std::string::npos) << arguments;
    }
}

} // namespace
