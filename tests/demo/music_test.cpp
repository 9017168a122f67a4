// The soundtrack player: a tone encoded to MP3 is heard through SDL's disk audio driver, and
// every way the file or the media graph can fail leaves the output silent without an exception.
#include "demo/playmusic.h"

#include "app/exception.h"
#include "platform/core/faults.h"
#include "tone.h"

#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double toneFrequency = 440;
constexpr double toneSeconds = 0.5;

const std::vector<std::uint8_t>& toneMp3()
{
    static const std::vector<std::uint8_t> bytes = encodeToneMp3(toneFrequency, toneSeconds);
    return bytes;
}

void sleepMs(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Waits until the music has ended (false if it still plays after the timeout).
bool waitForEnd(double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (Mix_PlayingMusic()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        sleepMs(10);
    }
    return true;
}

// The left channel of what the disk driver wrote (16-bit samples, interleaved), full scale 1.
std::vector<float> leftChannel(const std::vector<std::uint8_t>& bytes, int channels)
{
    std::vector<float> left(bytes.size() / (2 * channels));
    for (std::size_t i = 0; i < left.size(); ++i) {
        std::int16_t sample;
        std::memcpy(&sample, bytes.data() + i * 2 * channels, 2);
        left[i] = sample / 32768.0f;
    }
    return left;
}

bool loud(float sample)
{
    return std::fabs(sample) > 0.05f;
}

// The trace without the lines in which the disk driver announces itself.
std::string withoutDiskDriverNotes(const std::string& trace)
{
    std::string rest;
    std::size_t line = 0;
    while (line < trace.size()) {
        const std::size_t end = std::min(trace.find('\n', line), trace.size());
        if (trace.compare(line, 9, "CRITICAL:") != 0)
            rest += trace.substr(line, end - line + 1);
        line = end + 1;
    }
    return rest;
}

// Releases what the player holds; the graph's last release closes the audio device, which
// flushes the disk driver's file.
void releasePlayer(musicplayer& player)
{
    for (IBaseFilter** filter : {&player.currentSource, &player.newSource})
        if (*filter)
            std::exchange(*filter, nullptr)->Release();
    if (player.seeking)
        std::exchange(player.seeking, nullptr)->Release();
    if (player.control)
        std::exchange(player.control, nullptr)->Release();
    if (player.graph)
        std::exchange(player.graph, nullptr)->Release();
}

// Each test runs in a fresh working directory, with the disk driver writing next to it.
class musicTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qev-music-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        previous = fs::current_path();
        fs::create_directory(root / "cwd");
        fs::current_path(root / "cwd");
        output = root / "audio.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "10", 1); // about four times faster than real time
    }

    void TearDown() override
    {
        releasePlayer(player);
        faultseam::reset();
        fs::current_path(previous);
        std::error_code ignored;
        fs::permissions(root / "cwd" / "brumvalp.mp3", fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }

    // Plays the name, lets the device run a while and closes it; what was written. The trace
    // (standard error) of those steps goes to `trace`.
    std::vector<std::uint8_t> playBriefly(const char* name = "brumvalp.mp3")
    {
        if (player.init() != 0)
            ADD_FAILURE() << "init failed";
        ::testing::internal::CaptureStderr();
        EXPECT_NO_THROW(player.play(name));
        EXPECT_EQ(Mix_PlayingMusic(), 0);
        sleepMs(120);
        releasePlayer(player);
        trace = ::testing::internal::GetCapturedStderr();
        return readBytes(output);
    }

    static bool silent(const std::vector<std::uint8_t>& bytes)
    {
        return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
    }

    fs::path root;
    fs::path previous;
    fs::path output;
    std::string trace;
    musicplayer player;
};

// [SECTION] playing

TEST_F(musicTest, playsTheToneOnceFromItsStart)
{
    writeBytes("brumvalp.mp3", toneMp3());
    ASSERT_EQ(player.init(), 0);
    player.play("brumvalp.mp3");
    ASSERT_EQ(Mix_PlayingMusic(), 1);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
    ASSERT_EQ(format, AUDIO_S16SYS);
    ASSERT_TRUE(waitForEnd(10)) << "a half-second file still plays after 10 s";
    sleepMs(100); // some silence after the end
    releasePlayer(player);

    const std::vector<float> left = leftChannel(readBytes(output), channels);
    const auto first = std::find_if(left.begin(), left.end(), loud);
    ASSERT_NE(first, left.end()) << "nothing but silence was written";
    const auto last = std::find_if(left.rbegin(), left.rend(), loud).base();
    const double span = static_cast<double>(last - first) / rate;
    // Once, not looped: the tone's length plus the encoder's padding.
    EXPECT_GT(span, toneSeconds - 0.05);
    EXPECT_LT(span, toneSeconds + 0.15);

    const std::vector<float> middle(first + (last - first) / 4, first + (last - first) / 4 + 8192);
    double power = 0;
    for (float s : middle)
        power += s * s;
    EXPECT_NEAR(std::sqrt(power / middle.size()), 0.5 / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(dominantFrequency(middle, rate, 100, 2000), toneFrequency, 2);
}

TEST_F(musicTest, aSecondPlayReplacesTheFirstSource)
{
    writeBytes("brumvalp.mp3", toneMp3());
    ASSERT_EQ(player.init(), 0);
    player.play("brumvalp.mp3");
    IBaseFilter* first = player.currentSource;
    ASSERT_NE(first, nullptr);
    player.play("brumvalp.mp3");
    EXPECT_NE(player.currentSource, nullptr);
    EXPECT_NE(player.currentSource, first);
    EXPECT_EQ(player.newSource, nullptr);
    EXPECT_EQ(Mix_PlayingMusic(), 1);

    IEnumFilters* filters = nullptr;
    ASSERT_EQ(player.graph->EnumFilters(&filters), S_OK);
    IBaseFilter* found[4] = {};
    ULONG count = 0;
    filters->Next(4, found, &count);
    filters->Release();
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(found[0], player.currentSource);
    found[0]->Release();
}

// [SECTION] pause and seek

// A second of 440 Hz, then a second of 880 Hz: where the music plays from is heard in its pitch.
const std::vector<std::uint8_t>& twoTonesMp3()
{
    static const std::vector<std::uint8_t> bytes = encodeTonesMp3({{440, 1.0}, {880, 1.0}});
    return bytes;
}

void setPosition(musicplayer& player, double seconds)
{
    LONGLONG position = LONGLONG(seconds * 1e7);
    ASSERT_EQ(player.seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                           AM_SEEKING_NoPositioning),
              S_OK);
}

// The loud stretches of the output: [first, last) sample indices, split at silences of at least
// `gap` samples.
std::vector<std::pair<std::size_t, std::size_t>> loudStretches(const std::vector<float>& samples,
                                                               std::size_t gap)
{
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!loud(samples[i]))
            continue;
        if (stretches.empty() || i - stretches.back().second >= gap)
            stretches.push_back({i, i + 1});
        else
            stretches.back().second = i + 1;
    }
    return stretches;
}

TEST_F(musicTest, pauseHoldsTheMusicAndRunGoesOnFromThere)
{
    writeBytes("brumvalp.mp3", twoTonesMp3());
    ASSERT_EQ(player.init(), 0);
    player.play("brumvalp.mp3");
    sleepMs(60); // at about four times real time: some of the first tone
    ASSERT_EQ(player.control->Pause(), S_OK);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    sleepMs(150); // silence meanwhile
    ASSERT_EQ(player.control->Run(), S_OK);
    EXPECT_EQ(Mix_PausedMusic(), 0);
    ASSERT_TRUE(waitForEnd(10));
    releasePlayer(player);

    const int rate = 44100;
    const std::vector<float> left = leftChannel(readBytes(output), 2);
    const auto stretches = loudStretches(left, rate / 20);
    ASSERT_EQ(stretches.size(), 2u) << "one pause, so two stretches of sound";
    EXPECT_GE(stretches[1].first - stretches[0].second, std::size_t(rate / 10)) << "the pause";
    // Resumed, not restarted: both stretches together are the file once.
    const double heard = double(stretches[0].second - stretches[0].first + stretches[1].second -
                                stretches[1].first) /
                         rate;
    EXPECT_NEAR(heard, 2.0, 0.15);
    const std::vector<float> end(left.begin() + stretches[1].second - 8192,
                                 left.begin() + stretches[1].second - 1024);
    EXPECT_NEAR(dominantFrequency(end, rate, 100, 2000), 880, 2);
}

// The music reads its frames from the file it opened as it plays: the name taken by another file
// meanwhile changes nothing that is heard.
TEST_F(musicTest, playsTheFileItOpenedWhenTheNameIsReplaced)
{
    writeBytes("brumvalp.mp3", twoTonesMp3());
    ASSERT_EQ(player.init(), 0);
    player.play("brumvalp.mp3");
    fs::remove("brumvalp.mp3");
    writeBytes("brumvalp.mp3", std::vector<std::uint8_t>(100000, 0x55));
    ASSERT_TRUE(waitForEnd(10));
    releasePlayer(player);

    const int rate = 44100;
    const std::vector<float> left = leftChannel(readBytes(output), 2);
    const auto stretches = loudStretches(left, rate / 20);
    ASSERT_EQ(stretches.size(), 1u);
    const auto [first, last] = stretches[0];
    EXPECT_NEAR(double(last - first) / rate, 2.0, 0.15);
    const std::vector<float> end(left.begin() + last - 8192, left.begin() + last - 1024);
    EXPECT_NEAR(dominantFrequency(end, rate, 100, 2000), 880, 2);
}

TEST_F(musicTest, aPositionSetWhilePausedIsWhereRunStarts)
{
    writeBytes("brumvalp.mp3", twoTonesMp3());
    ASSERT_EQ(player.init(), 0);
    player.play("brumvalp.mp3");
    ASSERT_EQ(player.control->Pause(), S_OK);
    setPosition(player, 1.25); // into the high tone
    EXPECT_EQ(Mix_PlayingMusic(), 0) << "nothing plays until Run";
    sleepMs(50);
    ASSERT_EQ(player.control->Run(), S_OK);
    ASSERT_TRUE(waitForEnd(10));
    releasePlayer(player);

    const int rate = 44100;
    const std::vector<float> left = leftChannel(readBytes(output), 2);
    const auto stretches = loudStretches(left, rate / 20);
    ASSERT_FALSE(stretches.empty());
    const auto [first, last] = stretches.back();
    EXPECT_NEAR(double(last - first) / rate, 0.75, 0.1) << "from 1.25 s to the end";
    const std::vector<float> start(left.begin() + first + 1024, left.begin() + first + 9216);
    EXPECT_NEAR(dominantFrequency(start, rate, 100, 2000), 880, 2);
}

TEST_F(musicTest, aPositionAtOrPastTheEndIsSilence)
{
    writeBytes("brumvalp.mp3", twoTonesMp3());
    ASSERT_EQ(player.init(), 0);
    player.play("brumvalp.mp3");
    for (const double seconds : {2.5, 600.0}) {
        setPosition(player, seconds);
        EXPECT_EQ(Mix_PlayingMusic(), 0) << seconds;
    }
    ASSERT_EQ(player.control->Pause(), S_OK);
    ASSERT_EQ(player.control->Run(), S_OK); // resuming what ended plays nothing either
    const std::size_t before = readBytes(output).size();
    sleepMs(150);
    releasePlayer(player);
    const std::vector<std::uint8_t> bytes = readBytes(output);
    ASSERT_GT(bytes.size(), before + 4096) << "the device ran on";
    // The buffer being written when the position was set may still hold the file's start.
    EXPECT_TRUE(
        silent(std::vector<std::uint8_t>(bytes.begin() + before + 4 * 2048 * 4, bytes.end())));
}

// The full path is the working directory, "/" and the name, at most 260 characters.
TEST_F(musicTest, aPathOfTwoHundredSixtyCharactersPlaysAndOneMoreIsMissing)
{
    const std::string name = "brumvalp.mp3";
    for (std::size_t length : {260u, 261u}) {
        SCOPED_TRACE(length);
        fs::path directory = root / "cwd";
        const std::size_t room = length - name.size() - 1 - directory.string().size() - 1;
        directory /= std::string(room, length == 260 ? 'a' : 'b');
        fs::create_directory(directory);
        fs::current_path(directory);
        ASSERT_EQ((directory / name).string().size(), length);
        writeBytes(name, toneMp3());

        musicplayer deep;
        ASSERT_EQ(deep.init(), 0);
        deep.play(name.c_str());
        EXPECT_EQ(Mix_PlayingMusic(), length == 260 ? 1 : 0);
        releasePlayer(deep);
    }
}

// The path goes to the media calls in wide form and back to the file system: a name whose bytes
// are not ASCII still names the same file.
TEST_F(musicTest, aNameWithBytesAboveAsciiPlays)
{
    const std::string name = "brumv\xE4lp\xC3\xA4.mp3";
    writeBytes(name.c_str(), toneMp3());
    ASSERT_EQ(player.init(), 0);
    player.play(name.c_str());
    EXPECT_EQ(Mix_PlayingMusic(), 1);
}

// [SECTION] bad files

struct badFile {
    const char* name;
    void (*make)(const char* path);
};

const badFile badFiles[] = {
    {"missing", [](const char*) {}},
    {"empty", [](const char* path) { writeBytes(path, {}); }},
    {"truncatedInsideTheFirstFrame",
     [](const char* path) {
         writeBytes(path, std::vector<std::uint8_t>(toneMp3().begin(), toneMp3().begin() + 300));
     }},
    {"text",
     [](const char* path) {
         const std::string text(20000, 'x');
         writeBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
     }},
    {"waveOfTheSameTone",
     [](const char* path) {
         // A playable sound in another format: the player decodes MP3 only.
         std::vector<std::uint8_t> wave = {
             'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A',  'V',  'E',  'f', 'm',  't',
             ' ', 16,  0,   0,   0,  1, 0,   1,   0,   0x44, 0xAC, 0,    0,   0x88, 0x58,
             1,   0,   2,   0,   16, 0, 'd', 'a', 't', 'a',  0x88, 0x58, 1,   0};
         for (int i = 0; i < 44100; ++i) {
             const auto s = static_cast<std::int16_t>(16384 * std::sin(2 * M_PI * 440 * i / 44100));
             wave.push_back(static_cast<std::uint8_t>(s & 0xFF));
             wave.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
         }
         writeBytes(path, wave);
     }},
    {"directory", [](const char* path) { fs::create_directory(path); }},
    {"pipe", [](const char* path) { mkfifo(path, 0600); }}, // opening it would block
    // A regular file whose reading fails, for every user, the superuser included (a file without
    // permissions would be read by the superuser, as CI runs): this process's memory, which
    // has nothing mapped at address 0.
    {"readFails", [](const char* path) { fs::create_symlink("/proc/self/mem", path); }},
};

void PrintTo(const badFile& file, std::ostream* out)
{
    *out << file.name;
}

class badFileTest : public musicTest, public ::testing::WithParamInterface<badFile> {};

TEST_P(badFileTest, leavesTheOutputSilent)
{
    GetParam().make("brumvalp.mp3");
    EXPECT_TRUE(silent(playBriefly()));
    EXPECT_EQ(player.currentSource, nullptr);
    EXPECT_EQ(trace, "");
}

// Damaged but playable files: what is whole plays, and nothing reaches the trace, neither from
// a frame cut short (the decoder never sees it) nor from frames whose side information is
// garbage (the decoder skips them and keeps its complaints to itself).
struct damagedFile {
    const char* name;
    std::vector<std::uint8_t> (*make)();
};

const damagedFile damagedFiles[] = {
    {"cutInsideAFrame",
     [] {
         const std::vector<std::uint8_t>& tone = toneMp3();
         return std::vector<std::uint8_t>(tone.begin(), tone.begin() + tone.size() * 3 / 5 + 7);
     }},
    {"garbageSideInformation",
     [] {
         // Every frame header (the first one's sync, version, layer and bit rate) is kept;
         // from the third frame on, the bytes after it are scrambled.
         std::vector<std::uint8_t> bytes = toneMp3();
         std::size_t first = 0;
         while (first + 1 < bytes.size() &&
                !(bytes[first] == 0xFF && (bytes[first + 1] & 0xE0) == 0xE0))
             ++first;
         int frame = 0;
         for (std::size_t at = first; at + 40 < bytes.size(); ++at) {
             if (bytes[at] != 0xFF || bytes[at + 1] != bytes[first + 1] ||
                 (bytes[at + 2] & 0xF0) != (bytes[first + 2] & 0xF0))
                 continue;
             if (++frame > 2)
                 for (std::size_t i = at + 6; i < at + 30; ++i)
                     bytes[i] = static_cast<std::uint8_t>(bytes[i] * 73 + 41);
             at += 30;
         }
         return bytes;
     }},
};

void PrintTo(const damagedFile& file, std::ostream* out)
{
    *out << file.name;
}

class damagedFileTest : public musicTest, public ::testing::WithParamInterface<damagedFile> {};

TEST_P(damagedFileTest, playsWhatIsWholeQuietly)
{
    writeBytes("brumvalp.mp3", GetParam().make());
    ASSERT_EQ(player.init(), 0);
    ::testing::internal::CaptureStderr();
    player.play("brumvalp.mp3");
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_TRUE(waitForEnd(10));
    releasePlayer(player);
    EXPECT_EQ(withoutDiskDriverNotes(::testing::internal::GetCapturedStderr()), "");
    EXPECT_FALSE(silent(readBytes(output)));
}

INSTANTIATE_TEST_SUITE_P(music, damagedFileTest, ::testing::ValuesIn(damagedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(music, badFileTest, ::testing::ValuesIn(badFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(musicTest, noAudioDeviceLeavesItSilent)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    writeBytes("brumvalp.mp3", toneMp3());
    EXPECT_TRUE(silent(playBriefly()));
    EXPECT_EQ(player.currentSource, nullptr);
    EXPECT_EQ(trace, "no audio device: Audio target 'no-such-driver' not available\n");
}

// Without a sound card, ALSA would report the failed open on standard error, the trace: only the
// one line that says which device was refused and SDL's reason is there.
TEST_F(musicTest, aMissingSoundCardLeavesNoTrace)
{
    if (fs::exists("/dev/snd"))
        GTEST_SKIP() << "this machine has sound devices";
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    writeBytes("brumvalp.mp3", toneMp3());
    playBriefly();
    EXPECT_EQ(player.currentSource, nullptr);
    EXPECT_EQ(trace.rfind("no audio device: ALSA: ", 0), 0u) << trace;
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 1) << trace;
}

// [SECTION] failing graph calls

// Each case is named by its point.
std::string faultName(const ::testing::TestParamInfo<fault>& info)
{
    return faultseam::name(info.param);
}

// Each call that play makes stops the sequence when it fails, and the demo stays silent.
class failingCallTest : public musicTest, public ::testing::WithParamInterface<fault> {};

TEST_P(failingCallTest, leavesTheOutputSilent)
{
    writeBytes("brumvalp.mp3", toneMp3());
    faultseam::failNext(GetParam(), E_FAIL);
    EXPECT_TRUE(silent(playBriefly()));
}

INSTANTIATE_TEST_SUITE_P(music, failingCallTest,
                         ::testing::Values(fault::AddSourceFilter, fault::FindPin, fault::Stop,
                                           fault::EnumFilters, fault::RemoveFilter,
                                           fault::AddFilter, fault::Render, fault::SetPositions,
                                           fault::Run),
                         faultName);

TEST_F(musicTest, playWithoutAGraphDoesNothing)
{
    writeBytes("brumvalp.mp3", toneMp3());
    EXPECT_NO_THROW(player.play("brumvalp.mp3"));
    EXPECT_EQ(Mix_PlayingMusic(), 0);
}

// [SECTION] initialisation

class failingInitTest : public musicTest, public ::testing::WithParamInterface<fault> {};

TEST_P(failingInitTest, isFatalWithTheFileTag)
{
    faultseam::failNext(GetParam(), E_OUTOFMEMORY);
    EXPECT_EQ(player.init(), E_OUTOFMEMORY);
    releasePlayer(player);
    faultseam::failNext(GetParam(), E_OUTOFMEMORY);
    EXPECT_THROW(player.initOrThrow(), qev_d3d::exception);
    EXPECT_STREQ(qev_d3d::errorRecord.file, ".\\playmusic");
    EXPECT_STREQ(qev_d3d::errorRecord.message, "auto throw(d3d)");
}

INSTANTIATE_TEST_SUITE_P(music, failingInitTest,
                         ::testing::Values(fault::CoInitializeEx, fault::CoCreateInstance,
                                           fault::QueryInterface),
                         faultName);

TEST_F(musicTest, anAlreadyInitialisedThreadStillGetsAGraph)
{
    faultseam::failNext(fault::CoInitializeEx, S_FALSE);
    EXPECT_NO_THROW(player.initOrThrow());
    EXPECT_NE(player.graph, nullptr);
    EXPECT_NE(player.control, nullptr);
    EXPECT_NE(player.seeking, nullptr);
}

} // namespace
