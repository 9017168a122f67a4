#include "platform/gdi/gdi.h"

#include "platform/core/codepage.h"
#include "platform/core/renderscale.h"
#include "platform/gdi/fontmatch.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// [SECTION] objects

struct gdiBitmap {
    int width = 0;
    int height = 0; // rows, always positive
    bool topDown = true;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, bytes B G R 0 in memory
    // At a render scale K above 1: the same text K times finer, rows in the same order.
    int k = 1;
    std::vector<std::uint32_t> fine;
};

// One glyph as the font rasterised it: coverage rows and their place relative to the pen on the
// baseline. Cached per character, since the atlas measures and draws every character once.
struct gdiGlyph {
    bool loaded = false;
    int advance = 0;
    int left = 0; // from the pen to the bitmap's left column
    int top = 0;  // from the baseline up to the bitmap's first row
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage; // rows × width
};

struct freetypeDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// The font file opened at one pixel size, with its glyphs.
struct gdiFace {
    std::unique_ptr<FT_FaceRec_, freetypeDeleter> face;
    std::array<gdiGlyph, 256> glyphs; // by Windows-1252 code
};

struct gdiFont {
    std::unique_ptr<FT_LibraryRec_, freetypeDeleter> library;
    gdiFace face; // declared after the library: released first
    int ascent = 0;
    int descent = 0;
    // At a render scale K above 1: the face at K times the size, for finer rasters. Its glyphs
    // are placed where the face's glyphs go, K times further, so the text's layout stays.
    int k = 1;
    gdiFace fine;
};

struct gdiContext {
    // The logical resolution of an unscaled desktop. The windowing library reports only the
    // monitor's physical density, and at 135 dots per inch or more the caption font's 220
    // characters no longer fit into their 1024 x 1024 atlas.
    int dpiY = 96;
    gdiBitmap* bitmap = nullptr;
    gdiFont* font = nullptr;
    COLORREF textColour = 0x000000;
    COLORREF backColour = 0xFFFFFF;
};

namespace {

int ceilPixels(FT_Pos value)
{
    return static_cast<int>((value + 63) >> 6);
}
int roundPixels(FT_Pos value)
{
    return static_cast<int>((value + 32) >> 6);
}

const gdiGlyph& glyphOf(gdiFace& font, unsigned char code)
{
    gdiGlyph& glyph = font.glyphs[code];
    if (glyph.loaded)
        return glyph;
    glyph.loaded = true;
    FT_Face face = font.face.get();
    // Index 0 is the font's missing-glyph box.
    const FT_UInt index = FT_Get_Char_Index(face, qev_platform::unicodeOf(code));
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0)
        return glyph;
    glyph.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return glyph;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
    for (int row = 0; row < glyph.rows; ++row)
        std::copy_n(bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch, glyph.width,
                    glyph.coverage.begin() + static_cast<std::ptrdiff_t>(row) * glyph.width);
    return glyph;
}

// [SECTION] pixels

std::uint32_t pixelOf(COLORREF colour)
{
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

std::uint32_t blend(std::uint32_t under, std::uint32_t over, unsigned alpha)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = (under >> shift) & 0xFF;
        const unsigned b = (over >> shift) & 0xFF;
        out |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
    }
    return out;
}

// One raster of a bitmap: its pixels (the program's, or the finer ones) and their size.
struct raster {
    std::uint32_t* pixels;
    int width, height;
    bool topDown;

    std::uint32_t* rowOf(int y) const
    {
        const int row = topDown ? y : height - 1 - y;
        return pixels + static_cast<std::ptrdiff_t>(row) * width;
    }
};

raster coarseRaster(gdiBitmap& bitmap)
{
    return {bitmap.pixels.data(), bitmap.width, bitmap.height, bitmap.topDown};
}

raster fineRaster(gdiBitmap& bitmap)
{
    return {bitmap.fine.data(), bitmap.width * bitmap.k, bitmap.height * bitmap.k, bitmap.topDown};
}

void fillRect(const raster& bitmap, int x0, int y0, int x1, int y1, std::uint32_t pixel)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, bitmap.width);
    y1 = std::min(y1, bitmap.height);
    for (int y = y0; y < y1; ++y)
        std::fill(bitmap.rowOf(y) + x0, bitmap.rowOf(y) + std::max(x1, x0), pixel);
}

void drawGlyph(const raster& bitmap, const gdiGlyph& glyph, int penX, int baseline,
               std::uint32_t pixel)
{
    const int x0 = penX + glyph.left;
    const int y0 = baseline - glyph.top;
    for (int row = std::max(0, -y0); row < glyph.rows && y0 + row < bitmap.height; ++row) {
        std::uint32_t* out = bitmap.rowOf(y0 + row);
        const std::uint8_t* in =
            glyph.coverage.data() + static_cast<std::ptrdiff_t>(row) * glyph.width;
        for (int col = std::max(0, -x0); col < glyph.width && x0 + col < bitmap.width; ++col)
            if (in[col])
                out[x0 + col] = blend(out[x0 + col], pixel, in[col]);
    }
}

// The font file at `height` pixels (negative: em size, positive: cell height), or null.
FT_Face openFace(FT_Library library, const std::string& file, int index, int height)
{
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0)
        return nullptr;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    const FT_Long pixels = height == 0 ? 16 : std::abs(height);
    FT_Size_RequestRec request{};
    // Negative: the em square is that many pixels; positive: ascent + descent is.
    request.type = height > 0 ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.height = pixels << 6;
    if (FT_Request_Size(face, &request) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    return face;
}

} // namespace

// [SECTION] calls

HDC CreateCompatibleDC(HDC reference)
{
    if (reference)
        return nullptr;
    return new gdiContext;
}

BOOL DeleteDC(HDC dc)
{
    delete dc;
    return dc ? TRUE : FALSE;
}

HBITMAP CreateDIBSection(HDC, int width, int height, void** bits)
{
    if (bits)
        *bits = nullptr;
    if (width <= 0 || height == 0 || width > 16384 || height > 16384 || height < -16384)
        return nullptr;
    auto* bitmap = new gdiBitmap;
    bitmap->width = width;
    bitmap->height = std::abs(height);
    bitmap->topDown = height < 0;
    bitmap->pixels.assign(static_cast<std::size_t>(width) * bitmap->height, 0);
    bitmap->k = qev_platform::renderScale();
    if (bitmap->k > 1) {
        bitmap->fine.assign(bitmap->pixels.size() * static_cast<std::size_t>(bitmap->k * bitmap->k),
                            0);
        qev_platform::publishFineRaster(
            {bitmap->width, bitmap->height, bitmap->pixels.data(), bitmap->k, bitmap->fine.data()});
    }
    if (bits)
        *bits = bitmap->pixels.data();
    return bitmap;
}

HFONT CreateFontA(int height, int weight, const char* face)
{
    std::string file;
    int index = 0;
    if (!qev_platform::matchFont(face, weight == 0 ? FW_NORMAL : weight, file, index))
        return nullptr;
    auto font = std::make_unique<gdiFont>();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return nullptr;
    font->library.reset(library);
    FT_Face ftFace = openFace(library, file, index, height);
    if (!ftFace)
        return nullptr;
    font->face.face.reset(ftFace);
    font->k = qev_platform::renderScale();
    if (font->k > 1) {
        font->fine.face.reset(
            openFace(library, file, index, (height == 0 ? -16 : height) * font->k));
        if (!font->fine.face)
            font->k = 1;
    }
    // The cell spans the font's clipping ascent and descent (usWin*), which cover accented
    // capitals, when the font has them; else its typographic ones.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ftFace, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        const FT_Fixed yScale = ftFace->size->metrics.y_scale;
        font->ascent = roundPixels(FT_MulFix(os2->usWinAscent, yScale));
        font->descent = roundPixels(FT_MulFix(os2->usWinDescent, yScale));
    } else {
        font->ascent = ceilPixels(ftFace->size->metrics.ascender);
        font->descent = ceilPixels(-ftFace->size->metrics.descender);
    }
    return font.release();
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap)
{
    if (!dc)
        return nullptr;
    return std::exchange(dc->bitmap, bitmap);
}

HFONT SelectObject(HDC dc, HFONT font)
{
    if (!dc)
        return nullptr;
    return std::exchange(dc->font, font);
}

BOOL DeleteObject(HBITMAP bitmap)
{
    if (bitmap)
        qev_platform::withdrawFineRaster(bitmap->pixels.data());
    delete bitmap;
    return bitmap ? TRUE : FALSE;
}

BOOL DeleteObject(HFONT font)
{
    delete font;
    return font ? TRUE : FALSE;
}

int GetDeviceCaps(HDC dc, int index)
{
    return dc && index == LOGPIXELSY ? dc->dpiY : 0;
}

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    const long long half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const long long quotient = (std::llabs(product) + half) / std::llabs(denominator);
    const long long result = negative ? -quotient : quotient;
    return result > INT32_MAX || result < INT32_MIN ? -1 : static_cast<int>(result);
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    return dc ? std::exchange(dc->textColour, colour & 0xFFFFFF) : 0;
}

COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    return dc ? std::exchange(dc->backColour, colour & 0xFFFFFF) : 0;
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size)
{
    if (!dc || !dc->font || !size || count < 0 || (count > 0 && !text))
        return FALSE;
    LONG width = 0;
    for (int i = 0; i < count; ++i)
        width += glyphOf(dc->font->face, static_cast<unsigned char>(text[i])).advance;
    size->cx = width;
    size->cy = dc->font->ascent + dc->font->descent;
    return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, const char* text, UINT count)
{
    if (!dc || !dc->font || !dc->bitmap || (count > 0 && !text))
        return FALSE;
    gdiFont& font = *dc->font;
    gdiBitmap& bitmap = *dc->bitmap;
    SIZE cell{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(count), &cell);
    const std::uint32_t paper = pixelOf(dc->backColour);
    const std::uint32_t ink = pixelOf(dc->textColour);
    // The finer raster, when both the bitmap and the font have one at the same scale, takes the
    // same text with every position K times further.
    const bool finer = bitmap.k > 1 && bitmap.k == font.k;
    const int k = bitmap.k;
    // Opaque background: the text's cells first, then the glyphs over them.
    fillRect(coarseRaster(bitmap), x, y, x + cell.cx, y + cell.cy, paper);
    if (finer)
        fillRect(fineRaster(bitmap), k * x, k * y, k * (x + cell.cx), k * (y + cell.cy), paper);
    int pen = x;
    for (UINT i = 0; i < count; ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        const gdiGlyph& glyph = glyphOf(font.face, code);
        drawGlyph(coarseRaster(bitmap), glyph, pen, y + font.ascent, ink);
        if (finer)
            drawGlyph(fineRaster(bitmap), glyphOf(font.fine, code), k * pen, k * (y + font.ascent),
                      ink);
        pen += glyph.advance;
    }
    return TRUE;
}
