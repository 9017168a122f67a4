// The bitmap font on the Direct3D stand-in: the atlas it builds (read from the texture), the
// vertices drawText writes (read from the vertex buffer) and the pixels they give (read back).
#include "font/font.h"

#include "platform/core/faults.h"
#include "platform/gdi/gdi.h"
#include "tests/support/device.h"
#include "tests/support/pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The demo's back buffer, the default of the shared device.
constexpr int screenWidth = 640;
constexpr int screenHeight = 480;

// The tests draw on the shared device rather than one of their own, so render states that one test
// sets can still be there in the next.
device* fontTestDevice()
{
    return qevtest::sharedDevice();
}

constexpr int atlas = font::atlasSize;
constexpr float W = screenWidth;
constexpr float H = screenHeight;

// The suite's font, built once.
font& builtFont()
{
    // The pointer is static and not deleted, so every test gets the same font and its destructor
    // does not run at exit. The check is an EXPECT because ASSERT needs a function returning void,
    // and this lambda returns the font.
    static font* shared = [] {
        auto* f = new font(fontTestDevice());
        EXPECT_EQ(f->build(), D3D_OK);
        return f;
    }();
    return *shared;
}

// A glyph's cell in whole texels; right and bottom are exclusive, so the width is right - left
// with no 1 added.
struct texelRect {
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// Turns a glyph table entry (left, top, right, bottom as fractions of the texture) back into
// texels. Rounding matters because v * atlas can come out just below the whole number, and a plain
// cast would then land one texel short. The code must not be below firstCode, as nothing here
// checks the index.
texelRect rectOf(const font& f, int code)
{
    const float* g = f.glyphs[code - font::firstCode];
    auto texel = [](float v) { return static_cast<int>(std::lround(v * atlas)); };
    return {texel(g[0]), texel(g[1]), texel(g[2]), texel(g[3])};
}

// The atlas texels, row by row.
std::vector<std::uint16_t> atlasTexels(font& f)
{
    std::vector<std::uint16_t> texels(atlas * atlas);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(f.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Rows are copied one at a time because the locked pitch may be larger than the atlas * 2
    // bytes that a row of 16-bit texels takes. Afterwards texel (x, y) is simply at y * atlas + x.
    for (int y = 0; y < atlas; ++y)
        std::memcpy(&texels[y * atlas],
                    static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch, atlas * 2);
    f.texture->UnlockRect(0);
    return texels;
}

// The alpha nibbles of one glyph's cell.
std::vector<int> glyphAlpha(const std::vector<std::uint16_t>& texels, const texelRect& r)
{
    // Shifting by 12 leaves the top four bits, so each value runs from 0 to 15: a texel 0x8FFF
    // gives 8.
    std::vector<int> alpha;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            alpha.push_back(texels[y * atlas + x] >> 12);
    return alpha;
}

// Must match the vertex format that drawText sets, field for field, since lastBatch copies raw
// bytes into it. The format 0x144, checked in emptyTextSetsTheStatesAndDrawsNothing, is a
// transformed position with rhw, a diffuse colour and one pair of texture coordinates.
struct vertex {
    float x, y, z, rhw;
    DWORD diffuse;
    float u, v;
};

// What the last lock of drawText left in the vertex buffer: the last batch.
std::vector<vertex> lastBatch(font& f)
{
    // The whole buffer is copied, six vertices to a glyph, whatever the length of the text. Only
    // the first quads belong to the last batch, so a test must not read beyond the glyphs it drew,
    // and its text has to fit in one batch if it wants the first glyph at index 0.
    std::vector<vertex> vertices(font::glyphsPerBatch * 6);
    void* data = nullptr;
    EXPECT_EQ(f.vertexBuffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::memcpy(vertices.data(), data, vertices.size() * sizeof(vertex));
    f.vertexBuffer->Unlock();
    return vertices;
}

// Draws into the back buffer cleared to `background` and reads it back (ARGB, top row first).
template <typename F>
std::vector<std::uint32_t> drawAndRead(DWORD background, F&& draw)
{
    device* dev = fontTestDevice();
    // The clear in begin comes before the drawing and the readback after end, so the pixels hold
    // this call's output alone.
    dev->begin(0, background, D3DCLEAR_TARGET);
    draw();
    dev->end();
    std::vector<std::uint32_t> pixels = qevtest::readTarget(dev, 0);
    // Fixes the size at one screen, so that callers can index y * screenWidth + x without a check
    // of their own.
    pixels.resize(screenWidth * screenHeight);
    return pixels;
}

// One channel is enough to judge brightness here, as the tests that use it draw white text.
int red(std::uint32_t pixel)
{
    return (pixel >> 16) & 0xFF;
}

// [SECTION] atlas

TEST(atlas, glyphsFollowInCodeOrderTenTexelsApartAndBreakRowsWhenFull)
{
    const font& f = builtFont();
    const texelRect space = rectOf(f, ' ');
    EXPECT_EQ(space.left, 3);
    EXPECT_EQ(space.top, 0);
    // The space is the first glyph, and its height serves as the cell height for all the others.
    const int cell = space.height();
    EXPECT_GE(cell, 48);
    int rows = 1;
    for (int code = font::firstCode + 1; code <= font::lastCode; ++code) {
        SCOPED_TRACE(code);
        const texelRect previous = rectOf(f, code - 1);
        const texelRect r = rectOf(f, code);
        EXPECT_EQ(r.height(), cell);
        // A cell begins 3 texels right of the pen, and the pen moves on by the glyph's width plus
        // 10. With previous.right at 100 the pen stands at 107 and the next cell starts at 110,
        // which is the "right + 10" expected below.
        const int pen = previous.right - 3 + 10; // where the layout stood after the previous one
        if (pen + r.width() + 3 > atlas) {
            ++rows;
            EXPECT_EQ(r.left, 3);
            // A new row starts at the same left margin as the space, and 3 texels below the cells
            // of the row above.
            EXPECT_EQ(r.top, previous.top + cell + 3);
        } else {
            EXPECT_EQ(r.left, previous.right + 10);
            EXPECT_EQ(r.top, previous.top);
        }
        EXPECT_LE(r.right, atlas);
    }
    // Makes sure the row break above was really exercised, at least twice.
    EXPECT_GE(rows, 3);
    EXPECT_LE(rectOf(f, font::lastCode).bottom, atlas);
    // Table entries after the last glyph must stay zero, up to the table's end at 256.
    for (int k = font::lastCode - font::firstCode + 1; k < 256; ++k)
        for (float v : f.glyphs[k])
            EXPECT_EQ(v, 0.0f) << "entry " << k;
}

TEST(atlas, texelsAreWhiteWithTheCoverageInTheTopFourBits)
{
    font& f = builtFont();
    const std::vector<std::uint16_t> texels = atlasTexels(f);
    // The low twelve bits are the colour and are all ones, so modulating with the vertex colour
    // yields exactly that colour and only alpha carries the shape.
    for (std::uint16_t t : texels)
        ASSERT_EQ(t & 0x0FFF, 0x0FFF);

    // The rasteriser's own picture of two glyphs, drawn where the atlas has them.
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    // The negative height makes the bitmap top-down, and it has the atlas's size, so one index y *
    // atlas + x addresses the same spot in both pictures.
    HBITMAP bitmap = CreateDIBSection(dc, atlas, -atlas, &bits);
    // A negative height asks for the character height rather than the cell height. At 96 dots per
    // inch, 36 points become 36 * 96 / 72 = 48 pixels, in line with the lower bound of 48 on the
    // cell in the layout test.
    HFONT face =
        CreateFontA(-MulDiv(36, GetDeviceCaps(dc, LOGPIXELSY), 72), FW_NORMAL, "Bookman Old Style");
    SelectObject(dc, bitmap);
    SelectObject(dc, face);
    // White on black makes every colour channel equal to the coverage, so the low byte can be read
    // directly.
    SetTextColor(dc, 0xFFFFFF);
    SetBkColor(dc, 0);
    const auto* coverage = static_cast<const std::uint32_t*>(bits);
    for (int code : {int('!'), int('W'), 0xC5}) {
        const texelRect r = rectOf(f, code);
        const char c = static_cast<char>(code);
        ExtTextOutA(dc, r.left, r.top, &c, 1);
        int partial = 0, full = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const int a = texels[y * atlas + x] >> 12;
                // Eight bits of coverage are cut to four, not rounded: 0x7F gives 7 and 0xFF gives
                // 15.
                ASSERT_EQ(a, static_cast<int>(coverage[y * atlas + x] & 0xFF) >> 4)
                    << "code " << int(code) << " at " << x << ", " << y;
                partial += a > 0 && a < 15;
                full += a == 15;
            }
        // Two blank pictures would also agree texel by texel. Requiring both partly and fully
        // covered texels rules that out.
        EXPECT_GT(partial, 0) << "antialiased edges";
        EXPECT_GT(full, 0);
    }
    DeleteObject(face);
    DeleteObject(bitmap);
    DeleteDC(dc);

    // Below the last row nothing was drawn.
    const int end = rectOf(f, font::lastCode).bottom;
    for (int i = end * atlas; i < atlas * atlas; ++i)
        ASSERT_EQ(texels[i] >> 12, 0);
}

TEST(atlas, swedishLettersArePresentAndDistinct)
{
    font& f = builtFont();
    const std::vector<std::uint16_t> texels = atlasTexels(f);
    // Each letter is paired with the plain letter it is built on, so that a glyph drawn without
    // its ring or dots is noticed.
    struct letter {
        unsigned char code, base;
    } letters[] = {{0xE5, 'a'}, {0xE4, 'a'}, {0xF6, 'o'}, {0xC5, 'A'}, {0xC4, 'A'}, {0xD6, 'O'}};
    std::vector<std::vector<int>> seen;
    for (const letter& l : letters) {
        SCOPED_TRACE(int(l.code));
        const std::vector<int> alpha = glyphAlpha(texels, rectOf(f, l.code));
        long ink = 0;
        for (int a : alpha)
            ink += a;
        // 600 in all, as much ink as 40 fully covered texels, so an empty or nearly empty cell
        // fails.
        EXPECT_GT(ink, 15 * 40);
        // Cells of different widths give vectors of different lengths, which count as unequal too.
        EXPECT_NE(alpha, glyphAlpha(texels, rectOf(f, l.base)));
        for (const std::vector<int>& other : seen)
            EXPECT_NE(alpha, other);
        seen.push_back(alpha);
    }
}

// [SECTION] vertices

TEST(drawText, quadsFollowTheGlyphTableScaledByTheSpaceCell)
{
    font& f = builtFont();
    const float sizeX = 0.05f, sizeY = 0.08f, z = 0.25f;
    f.drawText(0.25f, 0.5f, z, sizeX, sizeY, 0, 0xFF204060, "AV", false, 0, -1, 1);
    const std::vector<vertex> v = lastBatch(f);

    // Glyph sizes are scaled by the height of the space's cell, not by each glyph's own.
    const float g0 = float(rectOf(f, ' ').height());
    // Widths scale with the screen's height, not its width, so sizeX and sizeY are in the same
    // unit.
    const float kx = H * sizeX / g0;
    const float left = W * 0.25f - 0.5f;
    // The line's top lies 0.6 of its height above the given position. Here the height is 480 *
    // 0.08 = 38.4, so the top is 240 - 0.5 - 23.04 = 216.46. The half pixel lines texels up with
    // pixel centres, as Direct3D 9 needs for transformed vertices.
    const float top = H * 0.5f - 0.5f - 0.6f * H * sizeY;
    const float* a = f.glyphs['A' - 32];
    const float* b = f.glyphs['V' - 32];
    const float widthA = (a[2] - a[0]) * atlas * kx;
    const float widthB = (b[2] - b[0]) * atlas * kx;
    const float bottom = top + H * sizeY; // every cell is as tall as the space's

    // Two triangles per glyph: bottom left, top left, bottom right, then top right, bottom right,
    // top left. Vertex 1 of each quad is therefore its top left corner, which the tests below read
    // as v[1], v[7] and v[13].
    struct corner {
        float x, y, u, v;
    } expected[12] = {
        {left, bottom, a[0], a[3]},
        {left, top, a[0], a[1]},
        {left + widthA, bottom, a[2], a[3]},
        {left + widthA, top, a[2], a[1]},
        {left + widthA, bottom, a[2], a[3]},
        {left, top, a[0], a[1]},
        {left + widthA, bottom, b[0], b[3]},
        {left + widthA, top, b[0], b[1]},
        {left + widthA + widthB, bottom, b[2], b[3]},
        {left + widthA + widthB, top, b[2], b[1]},
        {left + widthA + widthB, bottom, b[2], b[3]},
        {left + widthA, top, b[0], b[1]},
    };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // Positions are computed and get a tolerance, while the texture coordinates must be the
        // table's values unchanged.
        EXPECT_NEAR(v[i].x, expected[i].x, 1e-3);
        EXPECT_NEAR(v[i].y, expected[i].y, 1e-3);
        EXPECT_EQ(v[i].u, expected[i].u);
        EXPECT_EQ(v[i].v, expected[i].v);
        EXPECT_EQ(v[i].z, z);
        EXPECT_EQ(v[i].rhw, 1.0f);
        // No fade offset (negative): s = t, 1 for the first of two characters, 1/2 for the second.
        EXPECT_EQ(v[i].diffuse, i < 6 ? 0xFF204060u : 0x7F102030u);
    }
}

TEST(drawText, spacingIsAddedAfterEveryCharacter)
{
    font& f = builtFont();
    f.drawText(0, 0.5f, 0, 0.05f, 0.08f, 0, 0xFFFFFFFF, "AVA", false, 0, -1, 1);
    const std::vector<vertex> plain = lastBatch(f);
    f.drawText(0, 0.5f, 0, 0.05f, 0.08f, 0.1f, 0xFFFFFFFF, "AVA", false, 0, -1, 1);
    const std::vector<vertex> spaced = lastBatch(f);
    // Spacing scales with the screen's width, unlike the glyph widths: 640 * 0.05 * 0.1 = 3.2
    // pixels. The three characters shift by 0, 3.2 and 6.4 pixels.
    const float extra = W * 0.05f * 0.1f;
    EXPECT_NEAR(spaced[1].x, plain[1].x, 1e-3);
    EXPECT_NEAR(spaced[7].x - plain[7].x, extra, 1e-3);
    EXPECT_NEAR(spaced[13].x - plain[13].x, 2 * extra, 1e-3);
}

// The block is centred by its widest line, and every line starts at the same x.
TEST(drawText, centringUsesTheWidestLine)
{
    font& f = builtFont();
    const float sizeX = 0.05f, sizeY = 0.08f;
    const float kx = H * sizeX / float(rectOf(f, ' ').height());
    float longLine = 0;
    for (char c : std::string("abcdef"))
        longLine += (f.glyphs[c - 32][2] - f.glyphs[c - 32][0]) * atlas * kx;
    // Half the long line's width left of the screen's centre; the short line must begin here as
    // well instead of being centred by itself.
    const float start = W * 0.5f - 0.5f - longLine / 2;

    // The newline makes no quad, so the second line begins at the quad whose number is the count
    // of characters before the newline: 2 and 6. Having the widest line once last and once first
    // shows that all lines are measured before any is placed.
    struct block {
        const char* text;
        int firstOfSecondLine; // quad index
    } blocks[] = {{"ab\nabcdef", 2}, {"abcdef\nab", 6}};
    for (const block& b : blocks) {
        SCOPED_TRACE(b.text);
        f.drawText(0.5f, 0.3f, 0, sizeX, sizeY, 0, 0xFFFFFFFF, b.text, true, 0, -1, 1);
        const std::vector<vertex> v = lastBatch(f);
        EXPECT_NEAR(v[1].x, start, 1e-3);
        EXPECT_NEAR(v[b.firstOfSecondLine * 6 + 1].x, start, 1e-3);
        EXPECT_NEAR(v[b.firstOfSecondLine * 6 + 1].y - v[1].y, H * sizeY, 1e-3);
    }
}

// One call's fade arguments and the colour expected for each visible glyph; characters without a
// quad, such as a newline, have no entry in the list.
struct fadeCase {
    const char* text;
    float fadeSpread, fadeOffset, alpha;
    DWORD colour;
    std::vector<DWORD> diffuse; // per quad
};

TEST(drawText, fadeStrengthPerCharacter)
{
    // Strength scales all four bytes, while the alpha argument scales only the top one. With a
    // spread of 1/2 the expected values fit t / (1 - spread), capped at 1: the last of four
    // characters has 0.25 / 0.5 = 0.5, hence 0x7F. An alpha of 0.5 turns 0x80 into 0x40.
    const fadeCase cases[] = {
        // t = (n - i) / n: 1, 3/4, 1/2, 1/4 of each byte, truncated.
        {"abcd", 0, 0, 1, 0xFFFFFFFF, {0xFFFFFFFF, 0xBFBFBFBF, 0x7F7F7F7F, 0x3F3F3F3F}},
        // A newline takes a fade step: "b" stands at i = 2 of n = 3.
        {"a\nb", 0, 0, 1, 0xFFFFFFFF, {0xFFFFFFFF, 0x55555555}},
        // A spread of 1/2 brings the first half to full strength.
        {"abcd", 0.5f, 0, 1, 0xFFFFFFFF, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x7F7F7F7F}},
        // The offset takes the same amount off every character, down to 0.
        {"abcd", 0, 0.5f, 1, 0xFFFFFFFF, {0x7F7F7F7F, 0x3F3F3F3F, 0, 0}},
        // Offset 1 makes every character transparent black.
        {"abcd", 0, 1, 1, 0xFFFFFFFF, {0, 0, 0, 0}},
        // Half alpha: 127 at full strength, colour untouched.
        {"a", 0, 0, 0.5f, 0xFFFFFFFF, {0x7FFFFFFF}},
        {"a", 0, 0, 0.5f, 0x80123456, {0x40123456}},
        // Alpha outside 0..1 stays within a byte.
        {"a", 0, 0, 4, 0x80123456, {0xFF123456}},
        {"a", 0, 0, -1, 0x80123456, {0x00123456}},
        // A spread above 1 makes t negative, which counts as 1.
        {"ab", 2, 0, 1, 0xFFFFFFFF, {0xFFFFFFFF, 0xFFFFFFFF}},
    };
    font& f = builtFont();
    for (const fadeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " spread " << c.fadeSpread << " offset "
                                          << c.fadeOffset << " alpha " << c.alpha);
        f.drawText(0.1f, 0.5f, 0, 0.05f, 0.08f, 0, c.colour, c.text, false, c.fadeSpread,
                   c.fadeOffset, c.alpha);
        const std::vector<vertex> v = lastBatch(f);
        // All six vertices of a quad share one colour, so the fade goes in steps from glyph to
        // glyph and not across a glyph.
        for (std::size_t q = 0; q < c.diffuse.size(); ++q)
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(v[q * 6 + k].diffuse, c.diffuse[q]) << "quad " << q << " vertex " << k;
    }
}

// Control codes and the codes past the atlas draw nothing and take no room.
TEST(drawText, codesWithoutAGlyphAreSkipped)
{
    font& f = builtFont();
    // The literal is split before the last letter because "b" is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    f.drawText(0.1f, 0.5f, 0, 0.05f, 0.08f, 0, 0xFFFFFFFF,
               "a\x01\xFC\xFF"
               "b",
               false, 0, -1, 1);
    const std::vector<vertex> v = lastBatch(f);
    const float* a = f.glyphs['a' - 32];
    const float* b = f.glyphs['b' - 32];
    const float kx = H * 0.05f / float(rectOf(f, ' ').height());
    // The second quad must already be "b", standing directly after "a".
    EXPECT_EQ(v[7].u, b[0]);
    EXPECT_EQ(v[7].v, b[1]);
    EXPECT_NEAR(v[7].x, v[1].x + (a[2] - a[0]) * atlas * kx, 1e-3);
    // The skipped codes still count as fade steps: (5 - 4) / 5 of 255 is 51, or 0x33.
    EXPECT_EQ(v[7].diffuse, 0x33333333u); // i = 4 of n = 5
}

// [SECTION] pixels

TEST(drawText, emptyTextSetsTheStatesAndDrawsNothing)
{
    font& f = builtFont();
    IDirect3DDevice9* d3d = fontTestDevice()->d3ddev;
    // These states are first set to values other than those expected, so the checks below cannot
    // pass on what an earlier test left behind.
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d3d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    d3d->SetFVF(0);
    const std::vector<std::uint32_t> pixels = drawAndRead(0x00404040, [&] {
        EXPECT_EQ(f.drawText(0.5f, 0.5f, 0, 0.05f, 0.08f, 0, 0xFFFFFFFF, "", true, 0, 0, 1), 0);
    });
    for (std::uint32_t p : pixels)
        ASSERT_EQ(p & 0xFFFFFF, 0x404040u);
    struct state {
        D3DRENDERSTATETYPE type;
        DWORD value;
    } states[] = {{D3DRS_ALPHABLENDENABLE, TRUE},
                  {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                  {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                  {D3DRS_CULLMODE, D3DCULL_NONE},
                  {D3DRS_ZENABLE, FALSE},
                  {D3DRS_FOGENABLE, FALSE}};
    for (const state& s : states) {
        // A value that no expected state has, so a query that leaves it unwritten fails the
        // comparison.
        DWORD value = 0xDEAD;
        d3d->GetRenderState(s.type, &value);
        EXPECT_EQ(value, s.value) << "render state " << s.type;
    }
    DWORD value = 0;
    d3d->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    d3d->GetFVF(&value);
    EXPECT_EQ(value, 0x144u);
    // GetTexture adds a reference to what it returns, which the Release below gives back.
    IDirect3DBaseTexture9* bound = nullptr;
    d3d->GetTexture(0, &bound);
    EXPECT_EQ(bound, static_cast<IDirect3DBaseTexture9*>(f.texture));
    if (bound)
        bound->Release();
}

// Glyphs go out 50 at a time: every one of them must reach the picture, the last batch too.
TEST(drawText, everyBatchIsDrawn)
{
    font& f = builtFont();
    const texelRect bar = rectOf(f, '|');
    const float g0 = float(rectOf(f, ' ').height());
    const float sizeY = 0.06f;
    // Solved from the advance formula on the next line, so that one bar takes 600 / 51 = 11.76
    // pixels. Fifty bars then span 588 pixels from about 12 and stay on the 640 pixel screen.
    const float sizeX = 600.0f / 51 / (bar.width() * H / g0); // 51 bars across 600 pixels
    const float advance = bar.width() * H * sizeX / g0;
    // The counts lie on and next to the batch limit: one short batch, full batches with nothing
    // left over, and full batches followed by a single glyph.
    for (int count : {1, 49, 50, 51, 100, 101, 150}) {
        SCOPED_TRACE(count);
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i > 0 && i % 50 == 0) ? "\n|" : "|"; // 50 bars on a line
        const std::vector<std::uint32_t> pixels = drawAndRead(0, [&] {
            f.drawText(0.02f, 0.2f, 0, sizeX, sizeY, 0, 0xFFFFFFFF, text.c_str(), false, 1, 0,
                       1); // no fade
        });
        // Bar i stands in column i % 50 of line i / 50, so bar 50 is the first of the second line.
        for (int i = 0; i < count; ++i) {
            const float x = W * 0.02f - 0.5f + (i % 50) * advance;
            const float top = H * 0.2f - 0.5f - 0.6f * H * sizeY + (i / 50) * H * sizeY;
            int brightest = 0;
            // The search leaves out the columns at both edges of the cell, so a neighbouring bar
            // cannot stand in for a missing one. The limit of 100 allows for a thin bar that
            // antialiasing keeps below full white.
            for (int y = int(top); y < int(top + H * sizeY); ++y)
                for (int column = int(x) + 1; column < int(x + advance); ++column)
                    brightest = std::max(brightest, red(pixels[y * screenWidth + column]));
            EXPECT_GT(brightest, 100) << "bar " << i << " missing";
        }
        // Nothing past the last bar of the last line.
        const int lastLine = (count - 1) / 50;
        // For 51 bars the last line holds one, so the area that must be black starts at 12.8 +
        // 11.76 + 2, about 26. The rows are trimmed by 2 at top and bottom to keep out the line
        // above, which is full.
        const float end = W * 0.02f + ((count - 1) % 50 + 1) * advance + 2;
        const float top = H * 0.2f - 0.6f * H * sizeY + lastLine * H * sizeY;
        for (int y = int(top) + 2; y < int(top + H * sizeY) - 2; ++y)
            for (int x = int(end); x < screenWidth; ++x)
                ASSERT_EQ(red(pixels[y * screenWidth + x]), 0) << x << ", " << y;
    }
}

TEST(drawText, halfAlphaGivesHalfBrightnessOverBlack)
{
    font& f = builtFont();
    for (float alpha : {1.0f, 0.5f}) {
        const std::vector<std::uint32_t> pixels = drawAndRead(0, [&] {
            // The letter is drawn large so that some pixels are fully covered; their brightness
            // over black is then the alpha itself, 255 or 127.
            f.drawText(0.5f, 0.5f, 0, 0.4f, 0.6f, 0, 0xFFFFFFFF, "I", true, 0, 0, alpha);
        });
        int brightest = 0;
        for (std::uint32_t p : pixels)
            brightest = std::max(brightest, red(p));
        EXPECT_NEAR(brightest, alpha == 1.0f ? 255 : 127, 2) << "alpha " << alpha;
    }
}

TEST(drawText, fullFadeOffsetLeavesThePictureUntouched)
{
    font& f = builtFont();
    const std::vector<std::uint32_t> pixels = drawAndRead(0x00808080, [&] {
        // An offset of 1 brings every vertex alpha to 0, and blending by source alpha then keeps
        // the background as it was, even where glyphs lie.
        f.drawText(0.5f, 0.5f, 0, 0.1f, 0.2f, 0, 0xFFFFFFFF, "Molnfararen", true, 0, 1, 1);
    });
    for (std::uint32_t p : pixels)
        ASSERT_EQ(p & 0xFFFFFF, 0x808080u);
}

// A caption as the cloud scene draws it, written to caption.png to look at.
TEST(drawText, captionIsLegible)
{
    font& f = builtFont();
    // Each line is a call of its own, moved down by leading newlines. In a single call all lines
    // would start at the x of the widest one, while here each is centred by itself. The escapes
    // are single-byte codes for the Swedish letters.
    const char* lines[] = {
        "\"Vi for igenom ljusets l\xE5nga, tr\xE5nga r\xF6r,\n",
        "\nd\xE4r stj\xE4rnorna var streck av eld,",
        "\n\noch ingen fr\xE5gar oss vart vi \xE4r p\xE5 v\xE4g eller varf\xF6r,",
        "\n\n\nf\xF6rr\xE4n gryningen t\xE4nder oss.\"\n"};
    const std::vector<std::uint32_t> pixels = drawAndRead(0x00102030, [&] {
        // A spread of 1 with offset 0 gives full strength to every character, so the leading
        // newlines do not dim the text.
        for (const char* line : lines)
            f.drawText(0.5f, 0.4f, 0, 0.05f, 0.08f, 0, 0xFFFFFFFF, line, true, 1, 0, 1);
    });
    qevtest::saveImage(pixels, screenWidth, screenHeight, "caption.png");
    // Four lines of text, each centred: ink in every line's band, balanced left and right.
    for (int line = 0; line < 4; ++line) {
        // The same top as in the vertex tests, cut to a whole pixel: 168 for the first line, then
        // 38.4 pixels further down for each one.
        const int top = int(H * 0.4f - 0.6f * H * 0.08f + line * H * 0.08f);
        long left = 0, right = 0;
        for (int y = top; y < top + int(H * 0.08f); ++y)
            for (int x = 0; x < screenWidth; ++x) {
                // Halfway up the range, well above the background's red of 0x10, so only mostly
                // covered pixels count as ink.
                const int bright = red(pixels[y * screenWidth + x]) > 0x80;
                (x < screenWidth / 2 ? left : right) += bright;
            }
        SCOPED_TRACE(line);
        EXPECT_GT(left + right, 400);
        // Between 35 and 65 percent of the ink must lie in the left half; the letters differ in
        // weight, so an even split cannot be expected.
        EXPECT_NEAR(double(left) / double(left + right), 0.5, 0.15);
    }
}

// [SECTION] failures

TEST(build, reportsAFailingTextureAndThenDrawsNothing)
{
    // One case for each resource call in build that is made to fail, with a different result each,
    // so that build is seen to pass on the very code it got.
    struct failure {
        fault call;
        HRESULT result;
    } failures[] = {{fault::CreateTexture, E_OUTOFMEMORY},
                    {fault::CreateVertexBuffer, D3DERR_OUTOFVIDEOMEMORY},
                    {fault::LockRect, D3DERR_INVALIDCALL}};
    for (const failure& fail : failures) {
        SCOPED_TRACE(faultseam::name(fail.call));
        font broken(fontTestDevice());
        // Armed after the font is constructed and reset right after build, so the fault hits build
        // alone and not the drawing that follows.
        faultseam::failNext(fail.call, fail.result);
        EXPECT_EQ(broken.build(), fail.result);
        faultseam::reset();
        // Whichever step fails, the vertex buffer must be null, and drawText must then return 0
        // and leave the picture as it was.
        EXPECT_EQ(broken.vertexBuffer, nullptr);
        const std::vector<std::uint32_t> pixels = drawAndRead(0x00808080, [&] {
            EXPECT_EQ(
                broken.drawText(0.5f, 0.5f, 0, 0.1f, 0.2f, 0, 0xFFFFFFFF, "Tack", true, 0, 0, 1),
                0);
        });
        for (std::uint32_t p : pixels)
            ASSERT_EQ(p & 0xFFFFFF, 0x808080u);
    }
}

TEST(build, succeedsAgainAfterAFailure)
{
    // A font of its own, so that the failure does not touch the shared one that other tests use.
    font f(fontTestDevice());
    faultseam::failNext(fault::CreateVertexBuffer, E_OUTOFMEMORY);
    EXPECT_EQ(f.build(), E_OUTOFMEMORY);
    faultseam::reset();
    // The second build runs on the same object, with whatever the first attempt left in it, and
    // must end at a scale of 1.
    EXPECT_EQ(f.build(), D3D_OK);
    EXPECT_EQ(f.scale, 1.0f);
    EXPECT_NE(f.vertexBuffer, nullptr);
}

// Run by the test_font_nofonts entry, with a font configuration that lists no fonts.
TEST(buildWithoutFonts, failsAndTheFontDrawsNothing)
{
    // Only the presence of the variable counts, not its value.
    if (!std::getenv("QEV_NO_FONTS"))
        GTEST_SKIP() << "fonts are installed; the no-font run covers this";
    font f(fontTestDevice());
    EXPECT_EQ(f.build(), E_FAIL);
    // In this case the texture exists although build failed, so a texture alone does not mean that
    // the font can draw; the vertex buffer is what stays null.
    EXPECT_NE(f.texture, nullptr);
    EXPECT_EQ(f.vertexBuffer, nullptr);
    const std::vector<std::uint32_t> pixels = drawAndRead(0x00808080, [&] {
        EXPECT_EQ(f.drawText(0.5f, 0.5f, 0, 0.1f, 0.2f, 0, 0xFFFFFFFF, "Tack", true, 0, 0, 1), 0);
    });
    for (std::uint32_t p : pixels)
        ASSERT_EQ(p & 0xFFFFFF, 0x808080u);
}

} // namespace
