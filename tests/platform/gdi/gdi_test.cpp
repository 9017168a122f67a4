// The text rasteriser behind the glyph atlas: extents, where and how a character is drawn, the
// code page, clipping and the font lookup.
#include "platform/gdi/gdi.h"

#include "platform/core/renderscale.h"
#include "tests/support/textbitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

constexpr int side = 256;

// A memory context with a top-down bitmap and the caption face at 48 pixels, white on black.
class textCanvas : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc, nullptr);
        void* bits = nullptr;
        bitmap = CreateDIBSection(dc, side, -side, &bits);
        ASSERT_NE(bitmap, nullptr);
        pixels = static_cast<std::uint32_t*>(bits);
        SelectObject(dc, bitmap);
        face = CreateFontA(-48, FW_NORMAL, "Bookman Old Style");
        ASSERT_NE(face, nullptr);
        SelectObject(dc, face);
        SetTextColor(dc, 0xFFFFFF);
        SetBkColor(dc, 0x000000);
    }

    void TearDown() override
    {
        DeleteObject(face);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }

    std::uint32_t at(int x, int y) const { return pixels[y * side + x]; }

    // Sum of the blue bytes in [x0, x1) × [y0, y1).
    long ink(int x0, int y0, int x1, int y1) const
    {
        long sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                sum += at(x, y) & 0xFF;
        return sum;
    }

    std::vector<std::uint32_t> drawn(const char* text)
    {
        std::fill(pixels, pixels + side * side, 0u);
        ExtTextOutA(dc, 10, 10, text, 1);
        return {pixels, pixels + side * side};
    }

    SIZE extent(const char* text, int count)
    {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32A(dc, text, count, &size));
        return size;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT face = nullptr;
    std::uint32_t* pixels = nullptr;
};

TEST_F(textCanvas, extentIsTheAdvanceAndTheLineHeight)
{
    const SIZE m = extent("M", 1);
    const SIZE i = extent("i", 1);
    const SIZE dot = extent(".", 1);
    EXPECT_GT(m.cx, i.cx);
    EXPECT_GT(i.cx, 0);
    // One cell height for every character: the font's, taller than the em of 48 pixels.
    EXPECT_EQ(m.cy, i.cy);
    EXPECT_EQ(m.cy, dot.cy);
    EXPECT_GE(m.cy, 48);
    EXPECT_LE(m.cy, 72);
    EXPECT_EQ(extent("Mi", 2).cx, m.cx + i.cx);
    EXPECT_EQ(extent("", 0).cx, 0);
}

TEST_F(textCanvas, drawsCoverageWhiteOnBlackInsideTheCellBelowThePen)
{
    const SIZE cell = extent("H", 1);
    ExtTextOutA(dc, 20, 30, "H", 1);
    // Nothing above the pen or left of it; the glyph lies inside its cell.
    EXPECT_EQ(ink(0, 0, side, 30), 0);
    EXPECT_EQ(ink(0, 0, 20, side), 0);
    EXPECT_EQ(ink(20 + cell.cx, 0, side, side), 0);
    EXPECT_EQ(ink(0, 30 + cell.cy, side, side), 0);
    EXPECT_GT(ink(20, 30, 20 + cell.cx, 30 + cell.cy), 255 * 100);
    // Grey levels, with all three colour bytes alike and the top byte clear.
    bool partial = false, full = false;
    for (int i = 0; i < side * side; ++i) {
        const std::uint32_t p = pixels[i];
        const std::uint32_t c = p & 0xFF;
        ASSERT_EQ(p, c | c << 8 | c << 16);
        partial |= c > 0 && c < 255;
        full |= c == 255;
    }
    EXPECT_TRUE(partial) << "not antialiased";
    EXPECT_TRUE(full);
}

TEST_F(textCanvas, textColourAndOpaqueBackground)
{
    std::fill(pixels, pixels + side * side, 0x00123456u);
    SetTextColor(dc, 0x0000FF); // red
    SetBkColor(dc, 0xFF0000);   // blue
    const SIZE cell = extent(" ", 1);
    ExtTextOutA(dc, 5, 5, " ", 1);
    EXPECT_EQ(at(5, 5), 0x000000FFu); // the cell is background
    EXPECT_EQ(at(5 + cell.cx - 1, 5 + cell.cy - 1), 0x000000FFu);
    EXPECT_EQ(at(5 + cell.cx, 5), 0x00123456u); // nothing beyond it
    ExtTextOutA(dc, 50, 50, "I", 1);
    bool red = false;
    for (int i = 0; i < side * side; ++i)
        red |= pixels[i] == 0x00FF0000u;
    EXPECT_TRUE(red) << "full coverage should be the text colour";
}

// Windows-1252 bytes: 0x80 to 0x9F are punctuation and signs, not control codes.
TEST_F(textCanvas, codePageCharactersAreDistinct)
{
    const char euro[] = "\x80", quote[] = "\x92", apostrophe[] = "'", a[] = "a", aRing[] = "\xE5",
               aDiaeresis[] = "\xE4", o[] = "o", oDiaeresis[] = "\xF6";
    for (const char* c : {euro, quote, aRing, aDiaeresis, oDiaeresis})
        EXPECT_GT(extent(c, 1).cx, 0) << int(static_cast<unsigned char>(*c));
    EXPECT_NE(drawn(euro), drawn("E"));
    EXPECT_NE(drawn(quote), drawn(apostrophe));
    EXPECT_NE(drawn(aRing), drawn(a));
    EXPECT_NE(drawn(aRing), drawn(aDiaeresis));
    EXPECT_NE(drawn(oDiaeresis), drawn(o));
    EXPECT_NE(drawn(euro), std::vector<std::uint32_t>(side * side, 0u));
}

TEST_F(textCanvas, drawingIsClippedToTheBitmap)
{
    EXPECT_TRUE(ExtTextOutA(dc, side - 8, side - 8, "W", 1));
    EXPECT_TRUE(ExtTextOutA(dc, -20, -30, "W", 1));
    EXPECT_GT(ink(side - 8, side - 8, side, side) + ink(0, 0, 20, 20), 0);
}

TEST_F(textCanvas, withoutAFontOrBitmapNothingIsDrawn)
{
    HDC bare = CreateCompatibleDC(nullptr);
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32A(bare, "A", 1, &size));
    EXPECT_FALSE(ExtTextOutA(bare, 0, 0, "A", 1));
    SelectObject(bare, face);
    EXPECT_FALSE(ExtTextOutA(bare, 0, 0, "A", 1));
    DeleteDC(bare);
}

TEST(gdi, bottomUpBitmapsStoreTheTopRowLast)
{
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, 64, 64, &bits);
    HFONT face = CreateFontA(-20, FW_NORMAL, "Bookman Old Style");
    SelectObject(dc, bitmap);
    SelectObject(dc, face);
    SetTextColor(dc, 0xFFFFFF);
    SetBkColor(dc, 0);
    ExtTextOutA(dc, 0, 0, "T", 1);
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    long top = 0, bottom = 0;
    for (int i = 0; i < 64 * 32; ++i) {
        bottom += pixels[i] & 0xFF; // first rows in memory: the bottom of the picture
        top += pixels[64 * 32 + i] & 0xFF;
    }
    EXPECT_EQ(bottom, 0);
    EXPECT_GT(top, 0);
    DeleteObject(face);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(gdi, resolutionAndPointSize)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // 96 dots per inch, so 36 points are 48 pixels.
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(MulDiv(36, GetDeviceCaps(dc, LOGPIXELSY), 72), 48);
    DeleteDC(dc);
    struct {
        int number, numerator, denominator, result;
    } cases[] = {
        {36, 96, 72, 48},    {36, 120, 72, 60},        {5, 1, 2, 3}, {-5, 1, 2, -3}, {7, 1, 0, -1},
        {1 << 30, 4, 1, -1}, {1 << 30, 4, 8, 1 << 29},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

TEST(gdi, aFaceNotInstalledFallsBackToAnInstalledFont)
{
    HFONT face = CreateFontA(-30, FW_NORMAL, "No Such Face At All");
    EXPECT_NE(face, nullptr);
    DeleteObject(face);
}

// At render scale 2 a bitmap also holds the text twice as large, where the program's text would be
// at twice the size: about four times the ink, in a box twice the size at twice the place.
TEST(gdi, atRenderScaleTwoTheFinerRasterHoldsTheTextTwiceAsLarge)
{
    auto text = std::make_unique<qevtest::textBitmap>(2, 128, 64, 24); // bottom-up: rows turn too
    ASSERT_NE(text->face, nullptr);
    ASSERT_TRUE(ExtTextOutA(text->dc, 20, 10, "Ag", 2));
    const qev_platform::fineRaster* fine = qev_platform::findFineRaster(128, 64);
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->coarse, text->bits);
    ASSERT_EQ(fine->k, 2);

    struct inked {
        double sum = 0;
        int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    };
    const auto measure = [](const std::uint32_t* pixels, int w, int h) {
        inked ink;
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                const int c = int(pixels[std::size_t(row) * w + x] & 0xFF);
                ink.sum += c;
                if (c > 0) {
                    const int y = h - 1 - row; // bottom-up
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
            }
        return ink;
    };
    const inked one = measure(fine->coarse, 128, 64);
    const inked two = measure(fine->fine, 256, 128);
    ASSERT_GT(one.sum, 0);
    EXPECT_NEAR(two.sum / one.sum, 4.0, 0.4);
    EXPECT_NEAR(two.left, 2 * one.left, 2);
    EXPECT_NEAR(two.right, 2 * one.right + 1, 2);
    EXPECT_NEAR(two.top, 2 * one.top, 2);
    EXPECT_NEAR(two.bottom, 2 * one.bottom + 1, 2);

    text.reset();
    EXPECT_EQ(qev_platform::findFineRaster(128, 64), nullptr); // gone with its bitmap
}

// Run by the test_gdi_nofonts entry, with a font configuration that lists no fonts.
TEST(gdiWithoutFonts, noFontCanBeCreated)
{
    if (!std::getenv("QEV_NO_FONTS"))
        GTEST_SKIP() << "fonts are installed; the no-font run covers this";
    EXPECT_EQ(CreateFontA(-48, FW_NORMAL, "Bookman Old Style"), nullptr);
}

// The face shipped in fonts/ of the working directory serves its own name, and, with no font
// installed, any other name too: some face, never none.
TEST(gdiWithoutFonts, theShippedFaceServesEveryName)
{
    if (!std::getenv("QEV_NO_FONTS"))
        GTEST_SKIP() << "fonts are installed; the no-font run covers this";
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("qev-gdi-fonts-" + std::to_string(getpid()));
    fs::create_directories(dir / "fonts");
    fs::copy_file(std::getenv("QEV_TEXT_FACE_FILE"), dir / "fonts/Bookman Old Style");
    fs::current_path(dir);
    for (const char* face : {"Bookman Old Style", "Some Face Nowhere"}) {
        SCOPED_TRACE(face);
        HFONT font = CreateFontA(-48, FW_NORMAL, face);
        EXPECT_NE(font, nullptr);
        if (font)
            DeleteObject(font);
    }
    fs::current_path(before);
    fs::remove_all(dir);
}

} // namespace
