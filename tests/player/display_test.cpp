// The on-screen display on the real content: it is drawn where it says, and the demo's next
// frame is the same byte for byte whether the display was drawn over the last one or not (the
// glow's feedback, the targets and the states the scenes rely on are untouched).
#include "demo/content.h"
#include "player/osd.h"
#include "tests/support/pixels.h"
#include "texgen/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The demo's image files as patterns of many colours, so that every scene draws a picture of
// many colours (without them the tunnel is one flat colour, which any two frames would share).
void writePatternImages(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder / "data");
    const char* names[] = {
        "intehakkors.png",   "intehakkors2.png", "intehakkors3.png", "intehakkors4.png",
        "intehakkors5.png",  "greets.png",       "qev.png",          "bush.png",
        "bush2.png",         "cloud.jpg",        "star.jpg",         "paskkruka.jpg",
        "data/im1.png",      "data/im2.png",     "data/im3.png",     "data/im4.png",
        "data/endimage.png", "data/zefhead.png", "data/zefkuk.png"};
    std::vector<std::uint32_t> pattern(64 * 64);
    for (int i = 0; i < 64 * 64; ++i)
        pattern[std::size_t(i)] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    for (const char* name : names)
        ASSERT_TRUE(qevtest::saveImage(pattern, 64, 64, (folder / name).string(), false)) << name;
}

class display : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder =
            std::filesystem::temp_directory_path() / ("qev-display-" + std::to_string(getpid()));
        writePatternImages(folder);
        std::filesystem::current_path(folder);
        demo = new content;
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The back buffer's pixels.
    static std::vector<std::uint32_t> backBuffer()
    {
        IDirect3DDevice9* d = demo->dev->d3ddev;
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(d->CreateOffscreenPlainSurface(640, 480, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                 &copy, nullptr),
                  D3D_OK);
        std::vector<std::uint32_t> pixels(640 * 480);
        D3DLOCKED_RECT locked{};
        if (copy && d->GetRenderTargetData(demo->dev->targetSurfaces[0], copy) == D3D_OK &&
            copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            for (int y = 0; y < 480; ++y)
                std::memcpy(&pixels[std::size_t(y) * 640],
                            static_cast<const char*>(locked.pBits) + y * locked.Pitch, 640 * 4);
            copy->UnlockRect();
        }
        if (copy)
            copy->Release();
        return pixels;
    }

    // Two frames from the same start; the display drawn over the first when `shown`. Returns the
    // first frame as presented and the second as drawn.
    static void twoFrames(float t, bool shown, std::vector<std::uint32_t>& first,
                          std::vector<std::uint32_t>& second)
    {
        qev::srand(12345);
        drawWarmUpFrame(*demo, t);
        drawFrame(*demo, t);
        if (shown) {
            osdView view;
            view.paused = true;
            view.time = t;
            view.end = 110;
            view.chapter = "cloud";
            view.showVolume = true;
            view.volume = 70;
            view.news = "saved somewhere";
            shownDisplay->draw(view, demo->dev->targetSurfaces[0]);
        }
        first = backBuffer();
        drawFrame(*demo, t + 1.0f / 60.0f);
        second = backBuffer();
    }

    static inline std::filesystem::path folder;
    static inline content* demo = nullptr;
    static inline osd* shownDisplay = nullptr;
};

TEST_F(display, isDrawnAtTheFootAndLeavesTheNextFrameAsItWas)
{
    shownDisplay = new osd(demo->dev->d3ddev);
    for (const float t : {0.5f, 13.4f, 37.0f, 57.7f, 76.0f, 108.0f}) {
        SCOPED_TRACE(::testing::Message() << "t = " << t);
        std::vector<std::uint32_t> plainFirst, plainSecond, shownFirst, shownSecond;
        twoFrames(t, false, plainFirst, plainSecond);
        twoFrames(t, true, shownFirst, shownSecond);
        // Above the news line the picture is the demo's; the band at the foot is the display's.
        int changedAbove = 0, changedBand = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool changed = plainFirst[y * 640 + x] != shownFirst[y * 640 + x];
                (y < 390 ? changedAbove : changedBand) += changed ? 1 : 0;
            }
        EXPECT_EQ(changedAbove, 0);
        EXPECT_GT(changedBand, 640 * 40) << "the display's band and bar";
        EXPECT_TRUE(plainSecond == shownSecond) << "the next frame differs";
        // A picture, not a cleared target that any two frames would share.
        std::vector<std::uint32_t> colours(plainSecond);
        std::sort(colours.begin(), colours.end());
        EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 100);
    }
    delete shownDisplay;
}

} // namespace
