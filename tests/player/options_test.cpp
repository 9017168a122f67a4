// The player's command line and keys: what is accepted, what is refused with which reason, which
// key message becomes which command, and the render scale chosen for a display.
#include "player/keys.h"
#include "player/options.h"
#include "player/player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a command line as main would get it, with the program's name in front, which the parser
// must skip. The vector is taken by value so that the name can be inserted into the test's own
// copy.
parsed parseLine(std::vector<const char*> args)
{
    args.insert(args.begin(), "qev");
    return parseOptions(int(args.size()), args.data());
}

TEST(playerOptions, acceptedLines)
{
    struct row {
        std::vector<const char*> args;
        bool fullscreen;
        int scale;
        double start;
    };
    // A scale of 0 stands for none asked, which renderScaleFor later resolves. "1.0" passes
    // because its value is whole, however it is written.
    const row rows[] = {
        {{}, false, 0, 0.0},
        {{"--fullscreen"}, true, 0, 0.0},
        {{"--scale", "3"}, false, 3, 0.0},
        {{"--scale=4"}, false, 4, 0.0},
        {{"--scale", "1.0"}, false, 1, 0.0},
        {{"--start", "37.5", "--fullscreen", "--scale", "2"}, true, 2, 37.5},
        {{"--start=0"}, false, 0, 0.0},
        {{"--start", "64", "--start", "20"}, false, 0, 20.0}, // the last one counts
        {{"--start", "16383"}, false, 0, 16383.0},            // the latest it takes
    };
    for (const row& r : rows) {
        const parsed p = parseLine(r.args);
        // The first row has no arguments, so there is no args[0] to read for it.
        SCOPED_TRACE(r.args.empty() ? "(none)" : r.args[0]);
        ASSERT_EQ(p.outcome, parsed::play) << p.reason;
        EXPECT_EQ(p.options.fullscreen, r.fullscreen);
        EXPECT_EQ(p.options.scale, r.scale);
        // Compared exactly, which is fine because 37.5, 20 and 16383 have exact binary forms.
        EXPECT_EQ(p.options.start, r.start);
    }
}

TEST(playerOptions, refusedLinesSayWhy)
{
    struct row {
        std::vector<const char*> args;
        const char* reason;
    };
    // The limit on --start comes from 32-bit floats with their 24 significant bits: between 8192
    // and 16384 neighbouring values lie 1/1024 s apart, and from 16384 on 1/512 s. The last row
    // shows that the leftmost mistake is the one reported and that a --help after it no longer
    // helps.
    const row rows[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-f"}, "unknown option -f"},
        {{"37"}, "unknown option 37"},
        {{"--scale"}, "--scale needs a value K"},
        {{"--scale", "0"}, "--scale takes a whole number from 1 to 4, not 0"},
        {{"--scale", "5"}, "--scale takes a whole number from 1 to 4, not 5"},
        {{"--scale", "1.5"}, "--scale takes a whole number from 1 to 4, not 1.5"},
        {{"--scale", "two"}, "--scale takes a whole number from 1 to 4, not two"},
        {{"--scale="}, "--scale takes a whole number from 1 to 4, not "},
        {{"--start", "-1"}, "--start takes a time in seconds from 0 to 16383, not -1"},
        {{"--start", "nan"}, "--start takes a time in seconds from 0 to 16383, not nan"},
        {{"--start", "inf"}, "--start takes a time in seconds from 0 to 16383, not inf"},
        {{"--start", "3s"}, "--start takes a time in seconds from 0 to 16383, not 3s"},
        // Beyond 2^14 s the 32-bit scene time steps by more than a millisecond.
        {{"--start", "16383.5"}, "--start takes a time in seconds from 0 to 16383, not 16383.5"},
        {{"--start", "1e10"}, "--start takes a time in seconds from 0 to 16383, not 1e10"},
        {{"--start", "1e300"}, "--start takes a time in seconds from 0 to 16383, not 1e300"},
        {{"--fullscreen=1"}, "--fullscreen takes no value"},
        {{"--fullscreen", "--bogus", "--help"}, "unknown option --bogus"},
    };
    for (const row& r : rows) {
        const parsed p = parseLine(r.args);
        SCOPED_TRACE(r.reason);
        EXPECT_EQ(p.outcome, parsed::refused);
        // The reason has to begin with the expected text but may go on after it. It must stay on
        // one line.
        EXPECT_EQ(p.reason.find(r.reason), 0u) << p.reason;
        EXPECT_EQ(p.reason.find('\n'), std::string::npos);
    }
}

TEST(playerOptions, helpAndVersionAnswerBeforeLaterMistakes)
{
    // Arguments are judged from left to right and --help or --version ends the reading, so neither
    // --bogus nor the scale of 9 behind them is reached. With a value attached, --help is itself a
    // mistake.
    EXPECT_EQ(parseLine({"--help"}).outcome, parsed::help);
    EXPECT_EQ(parseLine({"--scale", "2", "--help", "--bogus"}).outcome, parsed::help);
    EXPECT_EQ(parseLine({"--version", "--scale", "9"}).outcome, parsed::version);
    EXPECT_EQ(parseLine({"--help=x"}).outcome, parsed::refused);
}

// [SECTION] keys

LPARAM keyParam(bool alt, bool repeat)
{
    // Packs lParam as Windows does for a key message: a repeat count of 1 in the low word, Alt in
    // bit 29 and "was already down" in bit 30. Alt and repeat together give 0x60000001.
    return 1 | (alt ? LPARAM(KF_ALTDOWN) << 16 : 0) | (repeat ? 1L << 30 : 0);
}

TEST(playerKeys, keyMessagesToCommands)
{
    struct row {
        UINT message;
        WPARAM key;
        bool alt, repeat;
        std::optional<command> expected;
    };
    // Seeking and stepping go on while the key is held, but a held Space or Alt+Enter must not
    // toggle again and again. The WM_CLOSE row carries Space's code to show that the message is
    // checked as well as the key.
    const row rows[] = {
        {WM_KEYDOWN, VK_SPACE, false, false, command::togglePause},
        {WM_KEYDOWN, VK_SPACE, false, true, std::nullopt}, // held Space does not flicker
        {WM_KEYUP, VK_SPACE, false, false, std::nullopt},
        {WM_KEYDOWN, VK_LEFT, false, false, command::seekBack},
        {WM_KEYDOWN, VK_RIGHT, false, true, command::seekForward}, // held, it seeks on
        {WM_KEYDOWN, VK_HOME, false, false, command::seekStart},
        {WM_KEYDOWN, VK_OEM_PERIOD, false, true, command::stepFrame},
        {WM_KEYDOWN, VK_F11, false, false, command::toggleFullscreen},
        {WM_SYSKEYDOWN, VK_RETURN, true, false, command::toggleFullscreen},
        {WM_SYSKEYDOWN, VK_RETURN, true, true, std::nullopt},
        {WM_KEYDOWN, VK_RETURN, false, false, std::nullopt}, // Enter alone is nothing
        {WM_SYSKEYDOWN, VK_SPACE, true, false, std::nullopt},
        {WM_KEYDOWN, VK_ESCAPE, false, false, std::nullopt}, // the demo's own
        {WM_KEYDOWN, 'A', false, false, std::nullopt},
        {WM_CLOSE, VK_SPACE, false, false, std::nullopt},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "message " << r.message << " key " << r.key << " alt "
                                          << r.alt << " repeat " << r.repeat);
        // An empty optional equals only another empty one, so a row with nullopt fails if any
        // command at all comes back.
        EXPECT_EQ(commandFor(r.message, r.key, keyParam(r.alt, r.repeat)), r.expected);
    }
}

// [SECTION] render scale

TEST(playerScale, largestThatFitsInFullScreenElseAsAsked)
{
    struct row {
        bool fullscreen;
        int asked, displayW, displayH, expected;
    };
    // In full screen the scale is the smaller of width / 640 and height / 480, rounded down and
    // kept from 1 to 4. For 1920x1080 that is 3 and 2.25, so 2; for 7680x4320 it is 12 and 9, so
    // 4. Height 959 still gives 1 and 960 gives 2. A scale that was asked for is kept even when it
    // does not fit: 3 on 1920x1080 would need 1440 lines. In a window the default is 1.
    const row rows[] = {
        {true, 0, 1920, 1080, 2},  {true, 0, 1920, 1440, 3}, {true, 0, 3840, 2160, 4},
        {true, 0, 7680, 4320, 4},  {true, 0, 1280, 959, 1},  {true, 0, 1280, 960, 2},
        {true, 0, 800, 600, 1},    {true, 0, 0, 0, 1},       {true, 3, 1920, 1080, 3},
        {false, 0, 3840, 2160, 1}, {false, 2, 0, 0, 2},
    };
    for (const row& r : rows) {
        playerOptions o;
        o.fullscreen = r.fullscreen;
        o.scale = r.asked;
        EXPECT_EQ(renderScaleFor(o, r.displayW, r.displayH), r.expected)
            << r.fullscreen << " " << r.asked << " " << r.displayW << "x" << r.displayH;
    }
}

// [SECTION] the picture's place in the window

// The largest rectangle of the picture's shape in the client area, centred between bars of (nearly)
// equal width.
TEST(playerLetterbox, largestRectangleOfThePicturesShapeCentred)
{
    struct row {
        RECT client;
        int w, h;
        RECT expected;
    };
    // For 1920x1080 the full height allows 1080 * 640 / 480 = 1440 columns, and half of the 480
    // left over puts the left edge at 240. The same result for 1280x960 shows that only the
    // picture's shape counts. An odd remainder is halved downwards: 4x1 gives a width of 1.33,
    // rounded to 1, and a left edge of 3 / 2 = 1. The empty client must give an empty rectangle.
    const row rows[] = {
        {{0, 0, 640, 480}, 640, 480, {0, 0, 640, 480}},
        {{0, 0, 1920, 1080}, 640, 480, {240, 0, 1680, 1080}}, // bars left and right
        {{0, 0, 1920, 1080}, 1280, 960, {240, 0, 1680, 1080}},
        {{0, 0, 800, 1000}, 640, 480, {0, 200, 800, 800}}, // bars above and below
        {{0, 0, 1001, 500}, 640, 480, {167, 0, 834, 500}}, // 666.67 rounds to 667
        {{0, 0, 641, 480}, 640, 480, {0, 0, 640, 480}},    // one spare column stays black
        {{0, 0, 1, 1}, 640, 480, {0, 0, 1, 1}},
        {{0, 0, 4, 1}, 640, 480, {1, 0, 2, 1}},
        {{10, 20, 650, 500}, 640, 480, {10, 20, 650, 500}}, // a client not at the origin
        {{0, 0, 0, 0}, 640, 480, {0, 0, 0, 0}},             // nothing to fit into
    };
    for (const row& r : rows) {
        const RECT got = letterbox(r.client, r.w, r.h);
        SCOPED_TRACE(::testing::Message()
                     << r.w << "x" << r.h << " in " << r.client.right << "x" << r.client.bottom);
        // Compared edge by edge, so that a failure says which side is wrong.
        EXPECT_EQ(got.left, r.expected.left);
        EXPECT_EQ(got.top, r.expected.top);
        EXPECT_EQ(got.right, r.expected.right);
        EXPECT_EQ(got.bottom, r.expected.bottom);
    }
}

} // namespace
