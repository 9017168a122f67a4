// The image loader on the Direct3D stand-in: files written by the test with SDL2_image, loaded,
// read back level by level and drawn; every PNG and JPEG variant with its colours or absent;
// every kind of bad file refused without a texture; nothing in the trace.
#include "platform/d3dx/d3dx9.h"

#include "platform/core/faults.h"
#include "platform/d3d9/inspect.h"
#include "platform/d3dx/imageprefetch.h"
#include "tests/platform/d3d9/fixture.h"
#include "tests/support/imagefiles.h"
#include "tests/support/trace.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes image files into a temporary directory, loads them through D3DXCreateTextureFromFileA and
// compares result code, format, levels and texels with what was written. The directory path is
// shared by the whole program: the environment fills it in before the first test and removes the
// directory after the last, so pathOf and the writers built on it work only inside tests. Most
// checks read texels back through levelTexels, and one draws the texture instead. The later tests
// repeat loads with a prefetch hint and with device calls made to fail, and expect the same images
// or a clean refusal.
fs::path dir;

// Runs once around all the tests, not around each one, so files written by one test stay in place
// for the next. A name used twice is overwritten.
class loaderEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // The process id keeps two runs at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("qev-loader-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};
// Registered during static initialisation, before the tests are run. GoogleTest takes ownership of
// the object and deletes it, so nothing here may.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new loaderEnvironment);

// The stand-in's shared device, at its defaults before every test.
class loader : public d3d9test::gpuTest {
protected:
    void SetUp() override
    {
        // The base goes first, so that d3ddev copies the pointer that dev holds once the device is
        // ready for this test.
        gpuTest::SetUp();
        d3ddev = dev;
    }
    IDirect3DDevice9* d3ddev = nullptr;
};

std::string pathOf(const std::string& name)
{
    return (dir / name).string();
}

// Writes w × h ARGB pixels as a PNG (with or without its alpha channel) or a JPEG.
std::string writeImage(const std::string& name, int w, int h,
                       const std::vector<std::uint32_t>& argb, bool alpha = true)
{
    const std::string path = pathOf(name);
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value. A failed
    // write is reported and the path is still returned, so the load that follows fails as well.
    EXPECT_TRUE(qevtest::saveImage(argb, w, h, path, alpha)) << SDL_GetError();
    return path;
}

std::string writeBytes(const std::string& name, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before the caller gets the path.
    std::ofstream(pathOf(name), std::ios::binary) << bytes;
    return pathOf(name);
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty string, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies one level out as tightly packed 32-bit texels, top row first. It suits only formats of
// four bytes a texel, which both formats expected in these tests are.
std::vector<std::uint32_t> levelTexels(IDirect3DTexture9* texture, UINT level)
{
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::vector<std::uint32_t> texels(desc.Width * desc.Height);
    // Copied row by row because Pitch is the distance in bytes between rows and may be more than
    // Width * 4; one copy of the whole level would then take in padding.
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&texels[y * desc.Width], static_cast<char*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    texture->UnlockRect(level);
    return texels;
}

D3DFORMAT formatOf(IDirect3DTexture9* texture)
{
    D3DSURFACE_DESC desc{};
    EXPECT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    return desc.Format;
}

TEST_F(loader, aPngWithAlphaKeepsItsTexelsTopRowFirstWithAFullMipChain)
{
    std::vector<std::uint32_t> argb(5 * 3);
    // Every texel differs, so a flipped or shifted row shows up: texel 5, the first of the second
    // row, is 0x55500025. Texel 0 is 0x00000020, whose blue must survive an alpha of 0, so colours
    // may not be multiplied by alpha.
    for (int i = 0; i < 15; ++i)
        argb[i] = (static_cast<std::uint32_t>(17 * i) << 24) | (0x10u * i << 16) | (0x20u + i);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        D3DXCreateTextureFromFileA(d3ddev, writeImage("alpha.png", 5, 3, argb).c_str(), &texture),
        D3D_OK);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(formatOf(texture), D3DFMT_A8R8G8B8);
    EXPECT_EQ(texture->GetLevelCount(), 3u) << "5 x 3, 2 x 1, 1 x 1";
    EXPECT_EQ(levelTexels(texture, 0), argb);
    D3DSURFACE_DESC desc{};
    // Each side halves, rounding down but never below 1: 5, 2, 1 across and 3, 1, 1 down.
    texture->GetLevelDesc(2, &desc);
    EXPECT_EQ(desc.Width, 1u);
    EXPECT_EQ(desc.Height, 1u);
    texture->Release();
}

TEST_F(loader, aPngWithoutAlphaIsOpaqueX8R8G8B8)
{
    const std::vector<std::uint32_t> argb = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(d3ddev, writeImage("rgb.png", 2, 2, argb, false).c_str(),
                                         &texture),
              D3D_OK);
    EXPECT_EQ(formatOf(texture), D3DFMT_X8R8G8B8);
    // The comparison covers the top byte too, so the loader must fill the unused X8 byte with
    // 0xFF.
    EXPECT_EQ(levelTexels(texture, 0), argb);
    texture->Release();
}

TEST_F(loader, aJpegLoadsAsX8R8G8B8NearItsColour)
{
    const std::vector<std::uint32_t> argb(16 * 16, 0xFF3080C0u);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(
                  d3ddev, writeImage("solid.jpg", 16, 16, argb, false).c_str(), &texture),
              D3D_OK);
    EXPECT_EQ(formatOf(texture), D3DFMT_X8R8G8B8);
    // 16, 8, 4, 2 and 1.
    EXPECT_EQ(texture->GetLevelCount(), 5u);
    // JPEG is lossy, so each colour may be off by up to 6 while the top byte must be exact. ASSERT
    // stops at the first bad texel instead of reporting up to 256 of them.
    for (const std::uint32_t t : levelTexels(texture, 0)) {
        ASSERT_EQ(t >> 24, 0xFFu);
        ASSERT_NEAR(static_cast<int>((t >> 16) & 0xFF), 0x30, 6);
        ASSERT_NEAR(static_cast<int>((t >> 8) & 0xFF), 0x80, 6);
        ASSERT_NEAR(static_cast<int>(t & 0xFF), 0xC0, 6);
    }
    texture->Release();
}

// Every PNG and JPEG variant loads with its colours or is refused, quietly, and a released
// texture leaves no GL object behind.
TEST_F(loader, everyImageVariantLoadsWithItsColoursOrIsAbsent)
{
    // Taken before any load, so that the check after the loop finds a texture that was not fully
    // released.
    const long glObjects = qev_d3d9::liveGlObjectCount();
    for (const qevtest::imageFile& file : qevtest::imageVariants()) {
        SCOPED_TRACE(file.name);
        ASSERT_FALSE(file.bytes.empty());
        // The pointer starts as its own address, a value that is not null and must not be used, so
        // the null check below passes only if the loader itself cleared it.
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&texture);
        const std::string path = writeBytes(file.name, file.bytes);
        HRESULT hr = D3D_OK;
        EXPECT_EQ(qevtest::traceOf(
                      [&] { hr = D3DXCreateTextureFromFileA(d3ddev, path.c_str(), &texture); }),
                  "");
        if (!file.loads) {
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
            EXPECT_EQ(texture, nullptr);
            continue;
        }
        ASSERT_EQ(hr, D3D_OK);
        // Shows that the count does rise with a live texture; without this the equality at the end
        // would prove nothing.
        EXPECT_GT(qev_d3d9::liveGlObjectCount(), glObjects);
        EXPECT_EQ(formatOf(texture), file.alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, static_cast<UINT>(file.width));
        EXPECT_EQ(desc.Height, static_cast<UINT>(file.height));
        const std::vector<std::uint32_t> texels = levelTexels(texture, 0);
        // Released before the size check, which leaves the test when it fails and would otherwise
        // leak the texture.
        texture->Release();
        ASSERT_EQ(texels.size(), file.argb.size());
        // Keeps only the largest difference in any channel, and where it was, so a bad file gives
        // one message rather than one for each texel.
        int worst = 0;
        std::size_t worstAt = 0;
        for (std::size_t i = 0; i < texels.size(); ++i)
            for (int shift = 0; shift < 32; shift += 8) {
                // Converted to int before subtracting: unsigned, 0x10 - 0x12 would wrap to a huge
                // number instead of giving -2.
                const int off = std::abs(int((texels[i] >> shift) & 0xFF) -
                                         int((file.argb[i] >> shift) & 0xFF));
                if (off > worst) {
                    worst = off;
                    worstAt = i;
                }
            }
        EXPECT_LE(worst, file.tolerance) << "texel " << worstAt << ": " << std::hex
                                         << texels[worstAt] << " for " << file.argb[worstAt];
    }
    EXPECT_EQ(qev_d3d9::liveGlObjectCount(), glObjects);
}

// Level 2 must be made from the rounded level 1, not from the full image. Red shows the
// difference: (1 + 128) / 2 = 64.5 gives 0x41, while the eight original texels average 515 / 8 =
// 64.375, which would give 0x40. Channels are averaged separately, with no weighting by alpha: the
// two clear black texels halve the white ones beside them.
TEST_F(loader, eachMipLevelIsTheRoundedBoxAverageOfTheOneAbove)
{
    // 4 × 2: level 1 is 2 × 1, level 2 is 1 × 1.
    const std::vector<std::uint32_t> argb = {0xFF000000u, 0xFF020000u, 0x80FFFFFFu, 0x80FFFFFFu,
                                             0xFF000001u, 0xFF030000u, 0x00000000u, 0x00000000u};
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        D3DXCreateTextureFromFileA(d3ddev, writeImage("mips.png", 4, 2, argb).c_str(), &texture),
        D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 3u);
    // (0 + 2 + 0 + 3) / 4 = 1.25 -> 1 for red; blue (1) / 4 -> 0; alpha 255.
    // (0x80 + 0x80 + 0 + 0) / 4 = 0x40 alpha; (255 + 255) / 4 = 127.5 -> 128 for r, g, b.
    EXPECT_EQ(levelTexels(texture, 1), (std::vector<std::uint32_t>{0xFF010000u, 0x40808080u}));
    // The 2 × 1 step averages two texels: alpha (0xFF + 0x40) / 2 = 159.5 -> 160, and so on.
    EXPECT_EQ(levelTexels(texture, 2), (std::vector<std::uint32_t>{0xA0414040u}));
    texture->Release();
}

TEST_F(loader, aLoadedImageDrawsTheRightWayUp)
{
    const std::vector<std::uint32_t> argb = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(d3ddev, writeImage("quadrants.png", 2, 2, argb).c_str(),
                                         &texture),
              D3D_OK);
    // With lighting off and a white rectangle, the texture's colours should reach the target
    // unchanged.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetTexture(0, texture);
    d3d9test::drawRect(dev, 0, 0, 64, 64, 0xFFFFFFFFu);
    // Unbound before the release below, because the device is shared with later tests.
    dev->SetTexture(0, nullptr);
    grab();
    // Each texel covers a 32 × 32 block of the rectangle, so points at 8 and 56 lie well inside
    // their own quadrants.
    EXPECT_EQ(at(8, 8), 0xFFFF0000u) << "top left";
    EXPECT_EQ(at(56, 8), 0xFF00FF00u) << "top right";
    EXPECT_EQ(at(8, 56), 0xFF0000FFu) << "bottom left";
    EXPECT_EQ(at(56, 56), 0xFFFFFFFFu) << "bottom right";
    texture->Release();
}

TEST_F(loader, theLargestSideIsAcceptedAndOneMoreIsRefusedBeforeDecoding)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(
        D3DXCreateTextureFromFileA(
            d3ddev,
            writeImage("wide.png", 8192, 1, std::vector<std::uint32_t>(8192, 0xFF00FF00u)).c_str(),
            &texture),
        D3D_OK);
    // 8192 is 2 to the 13th, so 13 halvings reach 1 and make 14 levels with the first.
    EXPECT_EQ(texture->GetLevelCount(), 14u);
    texture->Release();
    const std::string tooWide =
        writeImage("toowide.png", 8193, 1, std::vector<std::uint32_t>(8193, 0xFF00FF00u));
    const std::string tooHigh =
        writeImage("toohigh.png", 1, 8193, std::vector<std::uint32_t>(8193, 0xFF00FF00u));
    // Width and height are tried apart, so a limit applied to only one side fails here.
    for (const std::string& path : {tooWide, tooHigh}) {
        texture = reinterpret_cast<IDirect3DTexture9*>(&texture);
        EXPECT_EQ(D3DXCreateTextureFromFileA(d3ddev, path.c_str(), &texture), D3DXERR_INVALIDDATA);
        EXPECT_EQ(texture, nullptr);
    }
}

TEST_F(loader, badFilesGiveAFailureAndNoTexture)
{
    const std::string png =
        readBytes(writeImage("good.png", 4, 4, std::vector<std::uint32_t>(16, 0xFF123456u)));
    std::string hugeHeader = png; // the same file claiming 60000 × 60000
    // Width is at bytes 16 to 19 and height at 20 to 23, most significant byte first: 00 00 EA 60
    // is 234 * 256 + 96 = 60000.
    hugeHeader[16] = hugeHeader[20] = 0;
    hugeHeader[17] = hugeHeader[21] = 0;
    hugeHeader[18] = hugeHeader[22] = static_cast<char>(0xEA);
    hugeHeader[19] = hugeHeader[23] = static_cast<char>(0x60);
    std::string badPixels = png; // a valid header before corrupt image data
    // The last 12 bytes, the closing IEND chunk, are left whole, so the file still ends as a PNG
    // should.
    for (std::size_t i = 40; i < badPixels.size() - 12; ++i)
        badPixels[i] = static_cast<char>(0x5A);
    fs::create_directories(dir / "folder.png");
    // Files that cost to read whole: 2 GB of zeros (sparse, so the test costs nothing), and a
    // small image followed by more bytes than its size can need; the same image with a little
    // trailing junk still loads (below).
    const std::string zeros = pathOf("zeros.png");
    // resize_file needs an existing file, so an empty one is made first.
    std::ofstream(zeros).close();
    // The cast comes before the shift because 2 << 30 is 2147483648, one more than a 32-bit int
    // can hold.
    fs::resize_file(zeros, std::uintmax_t(2) << 30);
    const std::string padded = writeBytes("padded.png", png);
    fs::resize_file(padded, png.size() + (std::uintmax_t(2) << 20));
    // A well-formed image that is neither PNG nor JPEG, so it is refused for its format and not
    // for damage.
    SDL_Surface* bmp = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_SaveBMP(bmp, pathOf("image.bmp").c_str());
    SDL_FreeSurface(bmp);

    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing", pathOf("nothing-here.png")},
        {"directory", pathOf("folder.png")},
        {"empty", writeBytes("empty.png", "")},
        {"text", writeBytes("text.png", "this is not an image at all")},
        {"truncated", writeBytes("truncated.png", png.substr(0, 40))},
        {"corrupt data", writeBytes("corrupt.png", badPixels)},
        {"huge header", writeBytes("huge.png", hugeHeader)},
        {"other format", pathOf("image.bmp")},
        {"jpeg signature only", writeBytes("cut.jpg", std::string("\xFF\xD8\xFF\xE0", 4))},
        {"2 GB of zeros", zeros},
        {"longer than its size can need", padded},
    };
    // Only failure is asked for, not a particular code, since the causes range from a missing file
    // to corrupt data.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&texture);
        EXPECT_EQ(qevtest::traceOf([&] {
                      EXPECT_TRUE(
                          FAILED(D3DXCreateTextureFromFileA(d3ddev, c.path.c_str(), &texture)));
                  }),
                  "")
            << "the decoders keep their messages out of the trace";
        EXPECT_EQ(texture, nullptr);
    }
    IDirect3DTexture9* texture = nullptr;
    // 4096 extra bytes are accepted where the 2 MB added to padded.png are not.
    const std::string junk = writeBytes("junk.png", png + std::string(4096, 'x'));
    EXPECT_EQ(D3DXCreateTextureFromFileA(d3ddev, junk.c_str(), &texture), D3D_OK);
    ASSERT_NE(texture, nullptr);
    texture->Release();
}

// Damage the decoders report as warnings or errors of their own: whether the image then loads
// (a JPEG cut short decodes with its missing rows grey) or not, nothing reaches the trace.
TEST_F(loader, damagedFilesLeaveTheTraceClean)
{
    const std::string jpeg = readBytes(
        writeImage("whole.jpg", 32, 32, std::vector<std::uint32_t>(32 * 32, 0xFF406080u), false));
    const std::string png = readBytes(
        writeImage("whole.png", 32, 32, std::vector<std::uint32_t>(32 * 32, 0xFF406080u), false));
    std::string badScan = jpeg;
    // Overwrites the second half but keeps the last two bytes, the end-of-image marker. The filler
    // is not 0xFF, so it can't form a marker of its own.
    for (std::size_t i = badScan.size() / 2; i < badScan.size() - 2; ++i)
        badScan[i] = static_cast<char>(0x37);
    std::string badCrc = png;
    // The checksum starts at 29: 8 bytes of signature, 4 of length, 4 of type and 13 of header
    // data.
    badCrc[29] = static_cast<char>(badCrc[29] ^ 0x01); // the header chunk's checksum
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"jpeg cut in its scan", jpeg.substr(0, jpeg.size() / 2)},
        {"jpeg with a corrupt scan", badScan},
        {"png with a wrong checksum", badCrc},
        {"png cut in its data", png.substr(0, png.size() - 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same file, so the texture must be loaded and released within
        // its own turn.
        const std::string path = writeBytes("damaged", c.bytes);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(
            qevtest::traceOf([&] { D3DXCreateTextureFromFileA(d3ddev, path.c_str(), &texture); }),
            "");
        if (texture)
            texture->Release();
    }
}

// What a load gives, every level read back.
struct loaded {
    HRESULT result = D3D_OK;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<std::vector<std::uint32_t>> levels;
    // Compares the code, the format and every texel of every level. A refused load keeps the
    // unknown format and no levels, so two refusals are equal when their codes are.
    bool operator==(const loaded&) const = default;
};

// Loads, reads back and releases in one go, so a caller holds plain data and no texture.
loaded load(IDirect3DDevice9* device, const std::string& path)
{
    loaded out;
    IDirect3DTexture9* texture = nullptr;
    out.result = D3DXCreateTextureFromFileA(device, path.c_str(), &texture);
    if (!texture)
        return out;
    out.format = formatOf(texture);
    for (UINT level = 0; level < texture->GetLevelCount(); ++level)
        out.levels.push_back(levelTexels(texture, level));
    texture->Release();
    return out;
}

// The program's hint changes when each image is decoded, never what a load gives: images
// prepared ahead, and those loaded unlisted, out of order or after another path, come out as
// they do without a hint.
TEST_F(loader, hintedLoadsGiveWhatUnhintedLoadsGive)
{
    std::vector<std::uint32_t> gradient(64 * 32);
    // From i = 255 the product no longer fits in 24 bits and spills into the top byte; the OR
    // keeps alpha at 0xFF whatever spills.
    for (std::size_t i = 0; i < gradient.size(); ++i)
        gradient[i] = 0xFF000000u | std::uint32_t(i * 0x010203u);
    const std::string png =
        readBytes(writeImage("hint.png", 5, 3, std::vector<std::uint32_t>(15, 0x80FF8040u)));
    // The cases below name these files by position: 0 to 2 load, 3 is missing, 4 is cut short and
    // 5 is too wide.
    const std::vector<std::string> files = {
        writeImage("hint-rgb.png", 64, 32, gradient, false),
        pathOf("hint.png"),
        writeImage("hint.jpg", 64, 32, gradient, false),
        pathOf("hint-missing.png"),
        writeBytes("hint-cut.png", png.substr(0, png.size() - 20)),
        writeImage("hint-wide.png", 8193, 1, std::vector<std::uint32_t>(8193, 0xFF00FF00u)),
    };
    // The reference results are made before this test gives any hint, so they come from loads on
    // demand.
    std::vector<loaded> unhinted;
    for (const std::string& path : files)
        unhinted.push_back(load(d3ddev, path));
    ASSERT_EQ(unhinted[2].levels.size(), 7u) << "64 x 32 down to 1 x 1";
    ASSERT_EQ(unhinted[4].result, D3DXERR_INVALIDDATA);

    // served counts the loads answered from the list. An unlisted file between leaves the list
    // going, so 3 are served. Out of order, file 2 is asked for while 1 is next, which ends the
    // list, so only file 0 is served. Refused files count too: all 6 in the first row.
    const struct {
        const char* name;
        std::vector<int> listed, loads;
        std::size_t served;
    } cases[] = {
        {"in the listed order", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, 6},
        {"an unlisted file between", {0, 1, 2}, {0, 4, 1, 2}, 3},
        {"out of order", {0, 1, 2, 3}, {0, 2, 1, 3}, 1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        std::vector<const char*> list;
        for (int i : t.listed)
            list.push_back(files[i].c_str());
        prefetchImageFiles(list);
        // The counter carries on from one case to the next, so only its growth is compared.
        const std::size_t before = prefetchedImagesTaken();
        for (int i : t.loads)
            EXPECT_EQ(load(d3ddev, files[i]), unhinted[i]) << files[i];
        // Equal results alone would also pass if the hint did nothing; this count shows that
        // prepared images were really used.
        EXPECT_EQ(prefetchedImagesTaken() - before, t.served);
    }
}

TEST_F(loader, absentArgumentsAndDeviceFailures)
{
    const std::string good =
        writeImage("args.png", 2, 2, std::vector<std::uint32_t>(4, 0xFF000000u));
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&texture);
    // The output pointer must be cleared even when the device is null.
    EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, good.c_str(), &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(D3DXCreateTextureFromFileA(d3ddev, nullptr, &texture), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXCreateTextureFromFileA(d3ddev, good.c_str(), nullptr), D3DERR_INVALIDCALL);

    // The two calls fail at different stages: by the time LockRect fails a texture already exists,
    // yet the caller must still get null. The device's own code must come through, not the one for
    // invalid data.
    for (const fault call : {fault::CreateTexture, fault::LockRect}) {
        SCOPED_TRACE(faultseam::name(call));
        faultseam::failNext(call, E_OUTOFMEMORY);
        texture = reinterpret_cast<IDirect3DTexture9*>(&texture);
        EXPECT_EQ(D3DXCreateTextureFromFileA(d3ddev, good.c_str(), &texture), E_OUTOFMEMORY);
        EXPECT_EQ(texture, nullptr);
    }
    // Leaves no pending failure behind for the tests that follow.
    faultseam::reset();
}

} // namespace
