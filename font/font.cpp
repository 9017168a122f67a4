/*
 * Renders a system font once into a texture atlas through GDI, then draws strings from it as
 * textured quads. A successful build has to come before drawing: it fills the glyph table and
 * creates the vertex buffer, and drawText returns at once while that buffer is null. The glyph
 * table links the two halves, since atlas rendering writes the rectangles and drawText uses them
 * both to measure a string and to place it. Quads gather in the locked buffer and go out in
 * batches.
 */
#include "font/font.h"

#include "d3d/screenquad.h"
#include "platformextras.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <windows.h>

namespace {

constexpr UINT batchVertices = font::glyphsPerBatch * 6;                 // 300
constexpr UINT vertexBufferBytes = batchVertices * sizeof(screenVertex); // 8400
constexpr int pointSize = 36;
constexpr int cellMargin = 3;   // blank texels before a glyph and below a row
constexpr int glyphStride = 10; // texels from one glyph's cell to the next one's margin

// byte × factor, truncated; kept within a byte whatever the factor (negative, above 1, NaN).
DWORD scaledByte(DWORD byte, float factor)
{
    const float value = static_cast<float>(byte) * factor;
    // The negated test also catches NaN, which fails every ordered comparison and has no defined
    // conversion to an integer.
    if (!(value > 0))
        return 0;
    return value >= 255 ? 255 : static_cast<DWORD>(value);
}

// Scales all four bytes, alpha included, so a faded character loses both brightness and opacity:
// 0xFFFFFFFF at 0.5 becomes 0x7F7F7F7F.
DWORD scaledColour(DWORD colour, float factor)
{
    DWORD out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= scaledByte((colour >> shift) & 0xFF, factor) << shift;
    return out;
}

// Guards the glyph table index: without it a newline (10) would give entry -22.
bool inAtlas(unsigned char code)
{
    return code >= font::firstCode && code <= font::lastCode;
}

// Clearing the pointer after the release lets build and the destructor run over the same members
// without releasing twice.
template <typename T>
void releaseInto(T*& resource)
{
    if (resource)
        resource->Release();
    resource = nullptr;
}

} // namespace

font::font(device* dev) : texture(nullptr), vertexBuffer(nullptr), scale(0), glyphs{}, dev(dev) {}

font::~font()
{
    releaseInto(vertexBuffer);
    releaseInto(texture);
}

// [SECTION] build

HRESULT font::build()
{
    // A rebuild drops the old buffer before anything can fail, so a failure further on leaves it
    // null and drawText idle.
    releaseInto(vertexBuffer);
    releaseInto(texture);
    scale = 1.0f;
    HRESULT result = dev->d3ddev->CreateTexture(atlasSize, atlasSize, 1, 0, D3DFMT_A4R4G4B4,
                                                D3DPOOL_MANAGED, &texture, nullptr);
    if (result != D3D_OK) {
        texture = nullptr;
        return result;
    }
    result = renderAtlas();
    // The texture stays owned on this path; the next build or the destructor releases it.
    if (result != D3D_OK)
        return result;
    // Direct3D 9 does not allow dynamic buffers in the managed pool. A default-pool buffer has to
    // be released before the device is reset.
    result =
        dev->d3ddev->CreateVertexBuffer(vertexBufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0,
                                        D3DPOOL_DEFAULT, &vertexBuffer, nullptr);
    if (result != D3D_OK)
        vertexBuffer = nullptr;
    return result;
}

// Draws the characters white on black into a bitmap, records their rectangles and converts the
// bitmap into the atlas: coverage c becomes texel (c >> 4) << 12 | 0x0FFF, white with alpha c.
HRESULT font::renderAtlas()
{
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, atlasSize, -atlasSize, &bits); // top-down
    // Points to pixels: at 96 dots per inch and scale 1, 36 * 96 / 72 = 48.
    const int height =
        MulDiv(pointSize, static_cast<int>(GetDeviceCaps(dc, LOGPIXELSY) * scale), 72);
    HFONT systemFont = CreateFontA(-height, FW_NORMAL, "Bookman Old Style");
    if (!dc || !bitmap || !systemFont) {
        DeleteObject(systemFont);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return E_FAIL;
    }
    SelectObject(dc, bitmap);
    SelectObject(dc, systemFont);
    SetTextColor(dc, 0xFFFFFF);
    SetBkColor(dc, 0x000000);

    int x = 0;
    int y = 0;
    for (int code = firstCode; code <= lastCode; ++code) {
        const char character = static_cast<char>(code);
        SIZE size{};
        GetTextExtentPoint32A(dc, &character, 1, &size);
        // Starts a new row when the glyph would cross the right edge, which keeps its right
        // texture coordinate at or below 1. With x = 1000 and a width of 30, 1033 exceeds 1024, so
        // the glyph moves down.
        if (x + size.cx + cellMargin > atlasSize) {
            y += size.cy + cellMargin;
            x = 0;
        }
        ExtTextOutA(dc, x + cellMargin, y, &character, 1);
        float* glyph = glyphs[code - firstCode];
        glyph[0] = static_cast<float>(x + cellMargin) / atlasSize;
        glyph[1] = static_cast<float>(y) / atlasSize;
        glyph[2] = static_cast<float>(x + cellMargin + size.cx) / atlasSize;
        glyph[3] = static_cast<float>(y + size.cy) / atlasSize;
        // The next glyph adds its own left margin, so neighbouring rectangles end up exactly 10
        // texels apart.
        x += size.cx + glyphStride;
    }

    D3DLOCKED_RECT locked{};
    HRESULT result = texture->LockRect(0, &locked, nullptr, 0);
    if (result == D3D_OK) {
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        for (int row = 0; row < atlasSize; ++row) {
            // Texture rows are stepped by Pitch because the driver may pad them beyond the 2048
            // bytes of texels.
            auto* texels =
                reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                 static_cast<std::ptrdiff_t>(row) * locked.Pitch);
            const std::uint32_t* in = pixels + static_cast<std::ptrdiff_t>(row) * atlasSize;
            // White text on black has its coverage in the colour channels, so the low byte is
            // enough: 0x80 becomes 0x8FFF.
            for (int column = 0; column < atlasSize; ++column)
                texels[column] =
                    static_cast<std::uint16_t>(((in[column] & 0xFF) >> 4) << 12 | 0x0FFF);
        }
        texture->UnlockRect(0);
    }
    DeleteObject(bitmap);
    DeleteDC(dc);
    DeleteObject(systemFont);
    return result;
}

// [SECTION] drawText

int font::drawText(float posX, float posY, float z, float sizeX, float sizeY, float spacing,
                   DWORD colour, const char* text, bool centred, float fadeSpread, float fadeOffset,
                   float alpha)
{
    if (!vertexBuffer || !text)
        return 0;
    IDirect3DDevice9* d3d = dev->d3ddev;
    const auto W = static_cast<float>(dev->width());
    const auto H = static_cast<float>(dev->height());
    // The alpha argument scales only the top byte here; the per-character fade later scales the
    // whole colour.
    colour = (colour & 0x00FFFFFF) | scaledByte(colour >> 24, alpha) << 24;

    d3d->SetTexture(0, texture);
    d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d3d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d3d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d3d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d3d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d3d->SetFVF(screenVertexFvf);
    d3d->SetStreamSource(0, vertexBuffer, 0, sizeof(screenVertex));

    // Screen pixels per atlas texel: the space's cell height g0 maps to the line height.
    const float g0 = (glyphs[0][3] - glyphs[0][1]) * atlasSize;
    // Both glyph axes scale with the back buffer's height; the width enters only through posX and
    // the spacing. With H = 600, sizeX = 0.05 and g0 = 60, kx is 0.5 and a 40-texel glyph covers
    // 20 pixels.
    const float kx = H * sizeX / g0;
    const float ky = H * sizeY / g0;
    const float extra = W * sizeX * spacing;
    const auto advance = [&](unsigned char code) {
        const float* glyph = glyphs[code - firstCode];
        return (glyph[2] - glyph[0]) * atlasSize * kx + extra;
    };
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines texels up
    // with pixels.
    float x0 = W * posX - 0.5f;
    // posY marks a point 0.6 of a line below the top of the first line.
    float y = H * posY - 0.5f - 0.6f * H * sizeY;
    const float lineHeight = H * sizeY;

    screenVertex* vertices = nullptr;
    if (vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&vertices), D3DLOCK_DISCARD) != D3D_OK)
        return 0;

    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const std::size_t n = std::strlen(text);
    // Finds the widest line first, because centring shifts the whole block by half of it; all
    // lines then share one left edge.
    float width = 0;
    float widest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (bytes[i] == '\n')
            width = 0;
        else if (inAtlas(bytes[i])) {
            width += advance(bytes[i]);
            widest = std::max(widest, width);
        }
    }
    if (centred)
        x0 -= widest / 2;

    float x = x0;
    UINT written = 0;
    for (std::size_t i = 0; i < n && vertices; ++i) {
        // Fade: t runs from 1 at the first character down to 1/n at the last (sooner at full
        // strength with a larger spread); fadeOffset takes the same amount off every character.
        float t = static_cast<float>(n - i) / (static_cast<float>(n) * (1.0f - fadeSpread));
        // With n = 4 and a spread of 0.5 the raw values are 2, 1.5, 1 and 0.5, and the first two
        // become 1. A spread of 1 or more gives infinity or negatives, hence full strength
        // throughout. Newlines and skipped codes count as positions too.
        if (!(t >= 0 && t <= 1))
            t = 1;
        // A negative offset leaves t as it is; an offset of 1 or more fades every character to
        // nothing.
        const float s = fadeOffset >= 0 ? std::clamp(t - fadeOffset, 0.0f, 1.0f) : t;

        const unsigned char code = bytes[i];
        if (code == '\n') {
            y += lineHeight;
            x = x0;
            continue;
        }
        if (!inAtlas(code))
            continue;
        const float* glyph = glyphs[code - firstCode];
        const float L = glyph[0], T = glyph[1], R = glyph[2], B = glyph[3];
        const float right = x + (R - L) * atlasSize * kx;
        const float bottom = y + (B - T) * atlasSize * ky;
        const DWORD shade = scaledColour(colour, s);
        const screenVertex quad[6] = {
            {x, bottom, z, 1, shade, L, B},     {x, y, z, 1, shade, L, T},
            {right, bottom, z, 1, shade, R, B}, {right, y, z, 1, shade, R, T},
            {right, bottom, z, 1, shade, R, B}, {x, y, z, 1, shade, L, T},
        };
        std::copy(quad, quad + 6, vertices + written);
        written += 6;
        x += advance(code);

        // Flushes once another quad would not fit: 294 vertices leave room for one more, 300 do
        // not.
        if (written > batchVertices - 6) {
            vertexBuffer->Unlock();
            d3d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, written / 3);
            written = 0;
            // Discarding hands back fresh memory, so the batch just submitted keeps its vertices.
            if (vertexBuffer->Lock(0, 0, reinterpret_cast<void**>(&vertices), D3DLOCK_DISCARD) !=
                D3D_OK)
                vertices = nullptr; // nothing more can be written; the rest is dropped
        }
    }
    if (vertices)
        vertexBuffer->Unlock();
    // Nothing is left to draw when the last glyph filled a batch exactly, although the buffer was
    // locked again and needed the unlock above.
    if (written > 0)
        d3d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, written / 3);
    return 0;
}
