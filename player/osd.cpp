/*
 * Turns a view of the player's state into two vertex lists, shapes and text, and blends them over
 * a finished frame with Direct3D 9's fixed-function texture stages. The constructor prepares what
 * outlasts a draw, a state block and a texture of glyphs; if either fails, the atlas stays null
 * and draw returns at once. Each draw refills the lists in painting order, captures the device's
 * state, sets its own, draws shapes before text and applies the captured state again. timeAt reads
 * the same layout constants as draw, so a click on the bar matches the position shown there.
 */
#include "player/osd.h"

#include "demo/timeline.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <platformextras.h>
#include <vector>
#include <windows.h>

namespace {

// [SECTION] Layout, in the back buffer's pixels

constexpr float screenWidth = 640.0f, screenHeight = 480.0f;
constexpr float panelTop = 424.0f;                  // a dark band under the picture's foot
constexpr float barLeft = 16.0f, barRight = 624.0f; // the bar's track
constexpr float barTop = 462.0f, barBottom = 468.0f;
constexpr float barHitTop = 450.0f, barHitBottom = 480.0f; // where a click lands on the bar
constexpr float lineTop = 432.0f;                          // the status line's text
constexpr float newsTop = 400.0f;

// The font's atlas: the printable ASCII characters in cells of 32 × 32.
constexpr int atlasWidth = 512, atlasHeight = 256, cellSize = 32, firstCode = 32, lastCode = 126;
constexpr int fontHeight = 15; // pixels of the em

using vertex = osdVertex;
// Must match osdVertex member for member: four floats of position, the colour and one pair of
// texture coordinates, 28 bytes in all. XYZRHW positions are already in pixels, so no transform is
// applied to them.
constexpr DWORD vertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Alpha is rounded and goes into the top byte: 0.55 gives 140.75, cut to 140 (0x8C). With rgb 0
// the result is a translucent black, as the bands and the shadows use it.
DWORD colourOf(float alpha, DWORD rgb)
{
    const int a = std::clamp(int(alpha * 255.0f + 0.5f), 0, 255);
    return (DWORD(a) << 24) | (rgb & 0xFFFFFF);
}

// Two triangles; pixel edges on integer coordinates fall half a pixel before the centres.
void quad(std::vector<vertex>& out, float x0, float y0, float x1, float y1, DWORD colour,
          float u0 = 0, float v0 = 0, float u1 = 0, float v1 = 0)
{
    x0 -= 0.5f, y0 -= 0.5f, x1 -= 0.5f, y1 -= 0.5f;
    const vertex a{x0, y0, 0, 1, colour, u0, v0}, b{x1, y0, 0, 1, colour, u1, v0},
        c{x1, y1, 0, 1, colour, u1, v1}, d{x0, y1, 0, 1, colour, u0, v1};
    out.insert(out.end(), {a, b, c, a, c, d});
}

void triangle(std::vector<vertex>& out, float x0, float y0, float x1, float y1, float x2, float y2,
              DWORD colour)
{
    out.push_back({x0 - 0.5f, y0 - 0.5f, 0, 1, colour, 0, 0});
    out.push_back({x1 - 0.5f, y1 - 0.5f, 0, 1, colour, 0, 0});
    out.push_back({x2 - 0.5f, y2 - 0.5f, 0, 1, colour, 0, 0});
}

void drawList(IDirect3DDevice9* d, const std::vector<vertex>& v)
{
    if (!v.empty())
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(v.size() / 3), v.data(), sizeof(vertex));
}

} // namespace

// The device is borrowed: no reference is taken here, so it must outlive this object.
osd::osd(IDirect3DDevice9* d) : device(d)
{
    solid.reserve(256);
    text.reserve(2048);
    // Without a state block to keep the device's state, or without its font, it draws nothing.
    if (device->CreateStateBlock(D3DSBT_ALL, &saved) != D3D_OK)
        saved = nullptr;
    else if (!buildFont() && atlas) {
        // buildFont can fail after creating the texture, when locking or unlocking it fails. draw
        // tests only the atlas, so an unfilled one must not stay.
        atlas->Release();
        atlas = nullptr;
    }
}

osd::~osd()
{
    if (atlas)
        atlas->Release();
    if (saved)
        saved->Release();
}

// The characters drawn once by the platform's text renderer, white on black, their coverage
// becoming the atlas's alpha. The texture is filled while the bitmap lives, so that at a finer
// render scale the renderer's finer raster fills it.
bool osd::buildFont()
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return false;
    void* bits = nullptr;
    // The negative height asks for rows from the top down, the order in which the copy below reads
    // them.
    HBITMAP bitmap = CreateDIBSection(dc, atlasWidth, -atlasHeight, &bits);
    HFONT face = CreateFontA(-fontHeight, FW_NORMAL, "Arial");
    bool built = false;
    if (bitmap && face && bits) {
        SelectObject(dc, bitmap);
        SelectObject(dc, face);
        SetTextColor(dc, 0xFFFFFF);
        SetBkColor(dc, 0x000000);
        for (int code = firstCode; code <= lastCode; ++code) {
            const char character = char(code);
            SIZE size{};
            GetTextExtentPoint32A(dc, &character, 1, &size);
            // Sixteen cells to a row: 'A' is code 65, so 33 cells in, at column 1 and row 2, which
            // is x = 32, y = 64. The last code, 126, ends at y = 192, inside the atlas.
            const int x = (code - firstCode) % (atlasWidth / cellSize) * cellSize;
            const int y = (code - firstCode) / (atlasWidth / cellSize) * cellSize;
            ExtTextOutA(dc, x, y, &character, 1);
            const LONG w = std::min<LONG>(size.cx, cellSize), h = std::min<LONG>(size.cy, cellSize);
            glyphs[code] = {float(x) / atlasWidth, float(y) / atlasHeight,
                            float(x + w) / atlasWidth, float(y + h) / atlasHeight, int(w)};
            // draw gives every glyph this height, while its v range covers only its own h; the
            // text keeps its proportions because one font reports one height for all its
            // characters.
            cellHeight = std::max(cellHeight, int(h));
        }
        D3DLOCKED_RECT locked{};
        if (device->CreateTexture(atlasWidth, atlasHeight, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                  &atlas, nullptr) == D3D_OK &&
            atlas->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
            const auto* from = static_cast<const std::uint32_t*>(bits);
            for (int y = 0; y < atlasHeight; ++y) {
                // Rows are found by the pitch, in bytes, since a locked texture's rows may be
                // longer than its visible width.
                auto* row = reinterpret_cast<std::uint32_t*>(
                    static_cast<unsigned char*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch);
                for (int x = 0; x < atlasWidth; ++x) {
                    // One channel of the grey pixel serves as coverage: 0x00808080 becomes
                    // 0x80FFFFFF.
                    const std::uint32_t coverage = (from[y * atlasWidth + x] >> 16) & 0xFF;
                    row[x] = (coverage << 24) | 0xFFFFFF;
                }
            }
            built = atlas->UnlockRect(0) == D3D_OK;
        }
    }
    if (face)
        DeleteObject(face);
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(dc);
    return built;
}

// Skips the same characters as draw's write does, so text aligned by this width ends where it
// should.
float osd::textWidth(const std::string& text) const
{
    float w = 0;
    for (const char ch : text)
        if (ch >= firstCode && ch <= lastCode)
            w += float(glyphs[int(ch)].width);
    return w;
}

// Needs no display object, so a click can be answered before one is made. For the click to match
// the picture, `end` must be the view's `end`.
std::optional<double> osd::timeAt(float x, float y, double end, bool dragging)
{
    if (!dragging && (y < barHitTop || y > barHitBottom || x < barLeft - 4 || x > barRight + 4))
        return std::nullopt;
    // The clamp takes in the 4 pixels of margin at either side and drags past the ends. With end =
    // 200, x = 320 gives 304 / 608 = 0.5, so 100 s.
    const double f = std::clamp((double(x) - barLeft) / (barRight - barLeft), 0.0, 1.0);
    return f * end;
}

void osd::draw(const osdView& view, IDirect3DSurface9* target)
{
    // An atlas implies a state block, as the font is built only once that exists; so `saved` needs
    // no test below.
    if (!atlas || view.opacity <= 0.0f)
        return;
    const float o = view.opacity;
    solid.clear();
    text.clear();
    const auto write = [&](float x, float y, const std::string& line, float alpha) {
        for (const char ch : line) {
            if (ch < firstCode || ch > lastCode)
                continue;
            const glyph& g = glyphs[int(ch)];
            const float h = float(cellHeight);
            // A shadow a pixel down and right, for light pictures.
            quad(text, x + 1, y + 1, x + 1 + float(g.width), y + 1 + h, colourOf(alpha * 0.8f, 0),
                 g.u0, g.v0, g.u1, g.v1);
            // Added after its shadow, because with depth testing off the later triangles cover the
            // earlier ones.
            quad(text, x, y, x + float(g.width), y + h, colourOf(alpha, 0xFFFFFF), g.u0, g.v0, g.u1,
                 g.v1);
            x += float(g.width);
        }
    };

    // The band, the play or pause sign, the line, the bar with its chapters and its position.
    quad(solid, 0, panelTop, screenWidth, screenHeight, colourOf(0.55f * o, 0));
    const DWORD white = colourOf(o, 0xFFFFFF);
    if (view.paused) {
        quad(solid, 16, lineTop + 2, 20, lineTop + 14, white);
        quad(solid, 24, lineTop + 2, 28, lineTop + 14, white);
    } else {
        triangle(solid, 16, lineTop + 2, 28, lineTop + 8, 16, lineTop + 14, white);
    }
    char line[96];
    std::snprintf(line, sizeof line, "%.2f s   %s", view.time, view.chapter);
    write(38, lineTop, line, o);
    if (view.showVolume) {
        char volume[32];
        if (view.muted)
            std::snprintf(volume, sizeof volume, "muted");
        else
            std::snprintf(volume, sizeof volume, "volume %d %%", view.volume);
        write(barRight - textWidth(volume), lineTop, volume, o);
    }
    if (!view.news.empty()) {
        // Four pixels of margin above and below the text; the band stays clear of the panel at 424
        // while cellHeight is at most 20.
        quad(solid, 0, newsTop - 4, screenWidth, newsTop + float(cellHeight) + 4,
             colourOf(0.55f * o, 0));
        write(16, newsTop, view.news, o);
    }
    quad(solid, barLeft, barTop, barRight, barBottom, colourOf(0.3f * o, 0xFFFFFF));
    // An end of 0 would make 0 / 0, which the clamp does not catch. With time 50 and end 200, the
    // position is 16 + 0.25 × 608 = 168.
    const double end = view.end > 0 ? view.end : 1.0;
    const float at = barLeft + float(std::clamp(view.time / end, 0.0, 1.0)) * (barRight - barLeft);
    quad(solid, barLeft, barTop, at, barBottom, colourOf(0.9f * o, 0xFFA020));
    for (const auto& c : chapters) {
        const float x =
            barLeft + float(std::clamp(double(c.start) / end, 0.0, 1.0)) * (barRight - barLeft);
        quad(solid, x - 1, barTop - 3, x + 1, barBottom + 3, colourOf(0.8f * o, 0xFFFFFF));
    }
    // Last of the shapes, so that the position stays visible over a chapter's mark.
    quad(solid, at - 2, barTop - 4, at + 2, barBottom + 4, white);

    // Drawn with states of its own over the back buffer, the device's state saved around it.
    IDirect3DDevice9* d = device;
    // Captured anew at each draw, or Apply would bring back the state of the constructor's time.
    // It comes before SetRenderTarget, which resets the viewport to the whole target.
    saved->Capture();
    d->SetRenderTarget(0, target);
    d->SetFVF(vertexFormat);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    // Disabling stage 1 ends the chain there, so later stages the demo may have set up take no
    // part.
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // draw must be called outside a scene, as scenes do not nest. If this fails nothing is drawn,
    // but the state is still put back.
    if (d->BeginScene() == D3D_OK) {
        // The shapes in their vertex colour, then the text: white, its alpha the atlas's coverage.
        d->SetTexture(0, nullptr);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        drawList(d, solid);
        d->SetTexture(0, atlas);
        // The colour comes from the vertex, not the white texture, so shadows stay black. The
        // alphas multiply: coverage 128 under a shadow's 204 gives about 102.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
        drawList(d, text);
        d->EndScene();
    }
    saved->Apply();
}
