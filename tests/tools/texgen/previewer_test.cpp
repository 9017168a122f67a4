// The qev-texgen previewer, run as a program: the PNG it writes holds the generator's channels,
// and bad input ends with a message on standard error and exit status 2.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "tests/texgen/testing.h"

namespace qev::texgen {
namespace {

struct run {
    // The exit status, or -1 when the program did not end by a normal exit, for example when a
    // signal killed it.
    int status;
    std::string errors;
};

// The arguments go through the shell, so callers quote what holds spaces and may add a redirection
// of their own.
run previewer(const std::string& args)
{
    const char* tool = std::getenv("QEV_TEXGEN_TOOL");
    EXPECT_NE(tool, nullptr) << "QEV_TEXGEN_TOOL names the previewer";
    // With the variable unset the command becomes "false", which exits with 1. That matches
    // neither the 0 nor the 2 the tests expect, so they fail instead of running the arguments as a
    // command.
    const std::string command = std::string(tool ? tool : "false") + " " + args + " 2>stderr.txt";
    const int raw = std::system(command.c_str());
    std::ifstream in("stderr.txt");
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

// The PNG's pixels as 0x00RRGGBB.
std::vector<std::uint32_t> readPng(const char* path)
{
    std::vector<std::uint32_t> out;
    SDL_Surface* loaded = IMG_Load(path);
    // A missing or unreadable file gives an empty vector, as does a picture that is not 256 by
    // 256, so callers see a wrong size or content.
    if (!loaded)
        return out;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    if (rgb && rgb->w == 256 && rgb->h == 256)
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                out.push_back(
                    static_cast<const std::uint32_t*>(rgb->pixels)[y * rgb->pitch / 4 + x] &
                    0xFFFFFFu);
    SDL_FreeSurface(rgb);
    return out;
}

TEST(texgenPreviewer, writesTheColourTreesAsRgb)
{
    ASSERT_EQ(previewer("rings rings.png").status, 0);
    auto expected = testing::build(ringsProgram);
    // readPng masks the top byte away, so the expected pixels must lose their alpha before the two
    // compare equal.
    for (auto& p : expected)
        p &= 0xFFFFFFu;
    EXPECT_EQ(readPng("rings.png"), expected);
}

TEST(texgenPreviewer, writesOneTreeAsGrey)
{
    const std::string hex = "01 11 01 22 01 33 01 44"; // red 0x11 ... alpha 0x44
    struct option {
        const char* flag;
        std::uint32_t grey;
    };
    // Channels count from 1: channel 2 is green, 0x22, repeated as 0x222222. With no flag the
    // three colours stay apart as 0x112233.
    for (const option& o : {option{"--alpha", 0x444444}, option{"--channel 2", 0x222222},
                            option{"--channel 1", 0x111111}, option{"", 0x112233}}) {
        ASSERT_EQ(previewer(std::string(o.flag) + " '" + hex + "' grey.png").status, 0) << o.flag;
        const auto pixels = readPng("grey.png");
        ASSERT_EQ(pixels.size(), 65536u);
        EXPECT_EQ(pixels[1234], o.grey) << o.flag;
    }
}

TEST(texgenPreviewer, badInputExitsWithStatus2)
{
    struct failure {
        const char* args;
        const char* message;
    };
    // Offsets count bytes, not digits: 1E00 is two bytes, so the program runs out at offset 2. The
    // first case's byte 0x13 is the operator index 19.
    for (const failure& f :
         {failure{"13000000 out.png", "offset 0: operator index 19 names no operator"},
          failure{"1E00 out.png", "offset 2: program ends inside the node at offset 0"},
          failure{"0G out.png", "not a hexadecimal digit"}, failure{"000 out.png", "even"},
          failure{"--channel 5 rings out.png", "--channel"}, failure{"rings", "usage"},
          failure{"nonsense out.png", "'nonsense' is no stored program (marble, rings)"},
          failure{"--bogus rings out.png", "unknown option --bogus (qev-texgen --help"},
          failure{"rings /nonexistent/dir/out.png", "cannot write"}}) {
        const run r = previewer(f.args);
        EXPECT_EQ(r.status, 2) << f.args;
        EXPECT_NE(r.errors.find(f.message), std::string::npos) << f.args << ": " << r.errors;
        // One newline means the message is a single line, even for the usage error.
        EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1)
            << f.args << ": " << r.errors;
    }
}

// --help and --version answer on standard output with status 0, whatever else is given.
TEST(texgenPreviewer, helpAndVersionAnswer)
{
    for (const char* args : {"--help", "--version", "rings --help", "--version out.png"}) {
        const run r = previewer(std::string(args) + " >stdout.txt");
        EXPECT_EQ(r.status, 0) << args;
        std::ifstream in("stdout.txt");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(std::string(args).find("help") != std::string::npos
                                      ? "usage: qev-texgen"
                                      : "qev-texgen 1."),
                  std::string::npos)
            << args << ": " << text.str();
    }
}

} // namespace
} // namespace qev::texgen
