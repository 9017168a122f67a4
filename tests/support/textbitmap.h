// Text drawn through the text rasteriser at a render scale: a memory context with a bitmap
// (top-down when height is negative) and the caption face at `pixels`, white on black, each
// released at the end. The render scale is set back to 1 once they are made.
#pragma once

#include "platform/core/renderscale.h"
#include "platform/gdi/gdi.h"

namespace qevtest {

struct textBitmap {
    textBitmap(int scale, int width, int height, int pixels)
    {
        qev_platform::setRenderScale(scale);
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, width, height, &bits);
        face = CreateFontA(-pixels, FW_NORMAL, "Bookman Old Style");
        qev_platform::setRenderScale(1);
        SelectObject(dc, bitmap);
        SelectObject(dc, face);
        SetTextColor(dc, 0xFFFFFF);
        SetBkColor(dc, 0x000000);
    }
    ~textBitmap()
    {
        DeleteObject(bitmap);
        DeleteObject(face);
        DeleteDC(dc);
    }
    textBitmap(const textBitmap&) = delete;
    textBitmap& operator=(const textBitmap&) = delete;

    HDC dc = nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = nullptr;
    HFONT face = nullptr;
};

} // namespace qevtest
