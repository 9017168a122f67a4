// Text output into an off-screen 32-bit bitmap: the few device-context calls that the bitmap
// font makes to render its glyph atlas, in a simplified form.
//
//     HDC dc = CreateCompatibleDC(nullptr);            // a memory context like the screen's
//     void* bits;
//     HBITMAP bitmap = CreateDIBSection(dc, 1024, -1024, &bits);   // negative height: top-down
//     SelectObject(dc, bitmap);
//     int h = MulDiv(36, GetDeviceCaps(dc, LOGPIXELSY), 72);      // 36 points in pixels
//     HFONT font = CreateFontA(-h, FW_NORMAL, "Bookman Old Style");
//     SelectObject(dc, font);
//     SetTextColor(dc, 0xFFFFFF); SetBkColor(dc, 0x000000);
//     SIZE size; GetTextExtentPoint32A(dc, "A", 1, &size);
//     ExtTextOutA(dc, x, y, "A", 1);
//     DeleteObject(font); DeleteObject(bitmap); DeleteDC(dc);
//
// What it does and does not do:
// - Text bytes are Windows-1252 characters; each is mapped to Unicode before the font is asked.
//   A character that the font lacks draws the font's missing-glyph box.
// - The face name goes to fontconfig, which picks the best installed match (an alias gives a
//   metric-compatible face). CreateFontA fails only when no font file can be matched or opened.
// - Glyphs are rasterised antialiased by FreeType. A character's extent is its advance width
//   and the font's cell height: its clipping ascent + descent from the OS/2 table, which hold
//   accented capitals, or its typographic ones when it has no such table.
// - The pen position is the top-left corner of the character's cell (text aligned left and
//   top); the cell is filled with the background colour, then the glyph's coverage blends the
//   text colour over it. Everything is clipped to the bitmap.
// - Bitmaps are 32 bits per pixel, rows packed without padding (width × 4 bytes).
// - At a render scale K above 1 (platform/core/renderscale.h), every bitmap also holds a raster
//   K times finer and every font a face K times larger; text drawn goes into both, the finer one
//   with every position K times further, so a texture the program fills from the bitmap can be
//   given the finer raster (the Direct3D stand-in does this). What the program reads (pixels,
//   extents, cell height) is the same at every scale.
// - Nothing here throws or writes to the program's trace; failures are returned.
#pragma once

#include "platform/core/wintypes.h"

struct gdiContext;
struct gdiBitmap;
struct gdiFont;
using HDC = gdiContext*;
using HBITMAP = gdiBitmap*;
using HFONT = gdiFont*;
using COLORREF = DWORD; // 0x00BBGGRR

struct SIZE {
    LONG cx;
    LONG cy;
};

constexpr int LOGPIXELSY = 90;
constexpr int FW_NORMAL = 400;

// A memory context compatible with the screen (reference must be null: the screen). Its
// vertical resolution is 96 dots per inch, the logical resolution of an unscaled desktop.
HDC CreateCompatibleDC(HDC reference);
BOOL DeleteDC(HDC dc);

// A 32-bit bitmap, zero-filled, whose pixels the caller reads through *bits. A negative height
// makes it top-down (row 0 at the top), a positive one bottom-up.
HBITMAP CreateDIBSection(HDC dc, int width, int height, void** bits);

// A font whose character height (em size) is -height pixels when height is negative, or whose
// cell height is height pixels when positive; 0 takes a default height. weight is 100 to 900.
// Null when no font can be found.
HFONT CreateFontA(int height, int weight, const char* face);

// Selecting makes the bitmap the drawing surface, or the font the text font; returns the one
// selected before (null if none).
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
HFONT SelectObject(HDC dc, HFONT font);
BOOL DeleteObject(HBITMAP bitmap);
BOOL DeleteObject(HFONT font);

// LOGPIXELSY is the only index known; others give 0.
int GetDeviceCaps(HDC dc, int index);

// number × numerator / denominator, rounded half away from zero; -1 when denominator is 0.
int MulDiv(int number, int numerator, int denominator);

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);

// The advance of the characters and the font's cell height. Fails without a font.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);

// Draws the characters from the pen position (x, y), the top-left of the first cell. Fails
// without a font or a bitmap.
BOOL ExtTextOutA(HDC dc, int x, int y, const char* text, UINT count);
