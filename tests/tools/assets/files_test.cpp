// The generator writes every file the demo loads, in the format its name says, and writes the
// same bytes every time.
#include "decode.h"
#include "generated.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Makes a fresh folder, runs the tool on it and returns the folder's path. If the folder cannot be
// made or QEV_ASSETS_TOOL is unset, the result is empty and status is left alone, so the initial
// -1 in generatedRuns still marks the run as failed.
std::string runInto(int& status)
{
    std::string folder = (fs::temp_directory_path() / "qev-assets-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so from here on folder holds the real name.
    if (!mkdtemp(folder.data()))
        return {};
    const char* tool = std::getenv("QEV_ASSETS_TOOL");
    if (!tool)
        return {};
    // The quotes keep paths with spaces in one piece. Only standard output is dropped; the tool's
    // error messages still reach the test log.
    std::string command = std::string("'") + tool + "' '" + folder + "' >/dev/null";
    int result = std::system(command.c_str());
    // std::system returns a wait status, not an exit code; anything but a normal exit becomes -1.
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return folder;
}

} // namespace

// Both output folders go when the test program ends.
struct ownedRuns : generatedRuns {
    ownedRuns()
    {
        first = runInto(firstStatus);
        second = runInto(secondStatus);
    }
    ~ownedRuns()
    {
        // The error_code overload reports a failed removal through its argument, where the other
        // overload would throw out of the destructor.
        std::error_code ignored;
        for (const std::string& folder : {first, second})
            if (!folder.empty())
                fs::remove_all(folder, ignored);
    }
};

const generatedRuns& generated()
{
    // Built on the first call and shared by the tests after it, so the generator runs twice per
    // process, not twice per test. Its destructor removes the folders at exit.
    static const ownedRuns runs;
    return runs;
}

namespace {

enum class kind { png, jpeg };
// Selects the checks made in hasTheAlphaAndLayoutItsUseNeeds; unused and backdrop files get only
// the format, size, contrast and repeatability tests.
enum class use {
    unused,   // loaded, never drawn
    sprite,   // point sprite: alpha fading from an opaque centre to transparent corners
    cutout,   // face: alpha cuts the figure out, transparent corners
    picture,  // zoomed additively: colourful, not washed out, subject in the centre
    tiling,   // scrolled sideways with wrap: left and right edges match
    backdrop, // full-frame, any content
};

struct expectedFile {
    const char* name;
    kind format;
    use purpose;
};

// One row per file, each run through every generatedFile test. Names are relative to the output
// folder and must stay distinct after fileLabel has replaced their punctuation, because GoogleTest
// rejects duplicate test names.
const expectedFile expectedFiles[] = {
    {"intehakkors.png", kind::png, use::unused},
    {"intehakkors2.png", kind::png, use::unused},
    {"intehakkors3.png", kind::png, use::unused},
    {"intehakkors4.png", kind::png, use::unused},
    {"intehakkors5.png", kind::png, use::sprite},
    {"greets.png", kind::png, use::tiling},
    {"qev.png", kind::png, use::tiling},
    {"bush.png", kind::png, use::unused},
    {"bush2.png", kind::png, use::unused},
    {"cloud.jpg", kind::jpeg, use::unused},
    {"star.jpg", kind::jpeg, use::backdrop},
    {"paskkruka.jpg", kind::jpeg, use::unused},
    {"data/im1.png", kind::png, use::picture},
    {"data/im2.png", kind::png, use::picture},
    {"data/im3.png", kind::png, use::picture},
    {"data/im4.png", kind::png, use::picture},
    {"data/endimage.png", kind::png, use::picture},
    {"data/zefhead.png", kind::png, use::cutout},
    {"data/zefkuk.png", kind::png, use::cutout},
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a parameter
// instead of the raw bytes of the struct.
void PrintTo(const expectedFile& file, std::ostream* out)
{
    *out << file.name;
}

struct pixels {
    int width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<SDL_Color> rgba; // row-major, top row first
    const SDL_Color& at(int x, int y) const { return rgba[std::size_t(y) * width + x]; }
};

// Returns an image of width 0 when loading or converting fails, so callers assert on the width
// before they touch a pixel.
pixels load(const std::string& path)
{
    pixels out;
    SDL_Surface* surface = IMG_Load(path.c_str());
    if (!surface)
        return out;
    // Must be read before the conversion: RGBA32 has an alpha channel whatever the file held.
    out.hasAlpha = surface->format->Amask != 0;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!converted)
        return out;
    out.width = converted->w;
    out.height = converted->h;
    for (int y = 0; y < converted->h; ++y) {
        // Rows are pitch bytes apart, which can be more than 4 * width, so each row start is
        // computed from the pitch.
        const auto* row = static_cast<const Uint8*>(converted->pixels) + y * converted->pitch;
        // SDL_PIXELFORMAT_RGBA32 means red, green, blue, alpha in memory order on either
        // endianness, so the bytes can be read directly.
        for (int x = 0; x < converted->w; ++x)
            out.rgba.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]});
    }
    SDL_FreeSurface(converted);
    return out;
}

bool powerOfTwo(int v)
{
    // v & (v - 1) clears the lowest set bit: 256 & 255 = 0, but 384 & 383 = 256. Zero would pass
    // that test, hence v > 0.
    return v > 0 && (v & (v - 1)) == 0;
}

float luminance(const SDL_Color& c)
{
    // The weights add up to 1, so black gives 0 and white gives 1.
    return (0.299f * c.r + 0.587f * c.g + 0.114f * c.b) / 255.0f;
}

class generatedFile : public ::testing::TestWithParam<expectedFile> {};

TEST(assetGenerator, runsTwiceWithoutFailure)
{
    EXPECT_EQ(generated().firstStatus, 0);
    EXPECT_EQ(generated().secondStatus, 0);
}

TEST_P(generatedFile, isWrittenInTheFormatOfItsName)
{
    const expectedFile& file = GetParam();
    std::vector<std::uint8_t> bytes = readFile(generated().first + "/" + file.name);
    // Eight bytes cover the whole PNG signature, so the comparisons below cannot read past the
    // end.
    ASSERT_GE(bytes.size(), 8u) << file.name << " is missing or empty";
    if (file.format == kind::png) {
        const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        EXPECT_TRUE(std::equal(signature, signature + 8, bytes.begin()));
    } else {
        // A JPEG opens with the start-of-image marker FF D8, and the next marker begins with
        // another FF.
        EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF);
    }
}

TEST_P(generatedFile, decodesToAPowerOfTwoImageWithContent)
{
    const expectedFile& file = GetParam();
    pixels image = load(generated().first + "/" + file.name);
    ASSERT_GT(image.width, 0) << IMG_GetError();
    // Power-of-two sizes reach the GPU as they are, without the loader resampling them.
    EXPECT_TRUE(powerOfTwo(image.width) && powerOfTwo(image.height))
        << image.width << " x " << image.height;
    auto [low, high] = std::minmax_element(
        image.rgba.begin(), image.rgba.end(),
        [](const SDL_Color& a, const SDL_Color& b) { return luminance(a) < luminance(b); });
    EXPECT_GT(luminance(*high) - luminance(*low), 0.5f) << "nearly uniform";
}

TEST_P(generatedFile, hasTheAlphaAndLayoutItsUseNeeds)
{
    const expectedFile& file = GetParam();
    pixels image = load(generated().first + "/" + file.name);
    ASSERT_GT(image.width, 0);
    const int w = image.width, h = image.height;
    switch (file.purpose) {
    case use::sprite:
        ASSERT_TRUE(image.hasAlpha);
        EXPECT_EQ(image.at(0, 0).a, 0);
        EXPECT_EQ(image.at(w - 1, h - 1).a, 0);
        EXPECT_EQ(image.at(w / 2, h / 2).a, 255);
        // Colour fades with alpha, so the sprite also reads as a glow when drawn opaque.
        EXPECT_LT(luminance(image.at(w / 8, h / 2)), luminance(image.at(w / 2, h / 2)));
        break;
    case use::cutout: {
        ASSERT_TRUE(image.hasAlpha);
        int opaque = 0, clear = 0;
        for (const SDL_Color& c : image.rgba) {
            // Partly transparent edge pixels count towards neither total. At 256 x 256 the figure
            // needs more than 3276 opaque pixels and the cut-away part more than 21845 clear ones.
            opaque += c.a == 255;
            clear += c.a == 0;
        }
        EXPECT_GT(opaque, w * h / 20) << "too little figure";
        EXPECT_GT(clear, w * h / 3) << "too little cut away";
        for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}})
            EXPECT_EQ(image.at(x, y).a, 0) << "corner " << x << "," << y;
        break;
    }
    case use::picture: {
        // The middle, which the zoom shows, is mid-bright and holds strong colours.
        double sum = 0.0;
        int colourful = 0, count = 0;
        // The middle half in each direction, a quarter of the image's area.
        for (int y = h / 4; y < 3 * h / 4; ++y)
            for (int x = w / 4; x < 3 * w / 4; ++x) {
                const SDL_Color& c = image.at(x, y);
                sum += luminance(c);
                // The spread between the strongest and weakest channel stands for colour strength:
                // any grey gives 0, while (200, 80, 60) gives 140 and counts.
                colourful += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 100;
                ++count;
            }
        EXPECT_GT(sum / count, 0.08);
        EXPECT_LT(sum / count, 0.6) << "would wash out to white when added";
        // More than one pixel in fifty must be strongly coloured; for a 256 x 256 image that is
        // over 327 of 16384.
        EXPECT_GT(colourful, count / 50);
        break;
    }
    case use::tiling: {
        double difference = 0.0;
        for (int y = 0; y < h; ++y)
            difference += std::fabs(luminance(image.at(0, y)) - luminance(image.at(w - 1, y)));
        // The mean over all rows, so a few differing rows are tolerated; 0.02 is about 5 of 255
        // grey levels.
        EXPECT_LT(difference / h, 0.02) << "left and right edges do not meet";
        break;
    }
    case use::unused:
    case use::backdrop: break;
    }
}

TEST_P(generatedFile, isTheSameBytesOnEveryRun)
{
    const expectedFile& file = GetParam();
    std::vector<std::uint8_t> first = readFile(generated().first + "/" + file.name);
    ASSERT_FALSE(first.empty());
    // A file absent from the second run reads as empty and so differs from the non-empty first.
    // EXPECT_TRUE keeps a mismatch from printing the contents of both files.
    EXPECT_TRUE(first == readFile(generated().second + "/" + file.name));
}

std::string fileLabel(const ::testing::TestParamInfo<expectedFile>& info)
{
    std::string label = info.param.name;
    // GoogleTest allows only letters, digits and underscores in these names: data/im1.png becomes
    // data_im1_png.
    for (char& c : label)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return label;
}

INSTANTIATE_TEST_SUITE_P(demoLoads, generatedFile, ::testing::ValuesIn(expectedFiles), fileLabel);

} // namespace
