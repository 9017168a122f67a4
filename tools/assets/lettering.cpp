/*
 * Turns a line of text into a coverage mask by drawing it with GDI into an off-screen bitmap and
 * reading the pixels back. The text is measured first, because the bitmap must be sized before
 * anything is drawn.
 */
#include "tools/assets/lettering.h"

#include "platform/gdi/gdi.h"

namespace qev_assets {

bool letterText(const std::string& text, const char* face, int weight, int pixelHeight, mask& out,
                std::string& error)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // A negative height asks for the em height instead of the full cell height.
    HFONT font = CreateFontA(-pixelHeight, weight, face);
    if (!dc || !font) {
        error = std::string("no font for \"") + face + "\"";
        if (font)
            DeleteObject(font);
        if (dc)
            DeleteDC(dc);
        return false;
    }
    SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    const int margin = pixelHeight / 4;
    // At pixelHeight 88 the margin is 22, so both dimensions grow by 44.
    const int width = size.cx + 2 * margin, height = size.cy + 2 * margin;
    void* bits = nullptr;
    // The negative height stores rows top-down, so row 0 of the bitmap is row 0 of the mask.
    HBITMAP bitmap = CreateDIBSection(dc, width, -height, &bits);
    bool drawn = false;
    if (bitmap && bits) {
        SelectObject(dc, bitmap);
        // White on black makes a colour channel equal to the coverage, so reading one channel is
        // enough.
        SetTextColor(dc, 0xFFFFFF);
        SetBkColor(dc, 0x000000);
        drawn = ExtTextOutA(dc, margin, margin, text.c_str(), static_cast<UINT>(text.size()));
    }
    if (drawn) {
        out = mask(width, height);
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.at(x, y) = ((pixels[std::size_t(y) * width + x] >> 8) & 0xFF) / 255.0f;
    } else {
        error = "text output failed for \"" + text + "\"";
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteObject(font);
    DeleteDC(dc);
    return drawn;
}

} // namespace qev_assets
