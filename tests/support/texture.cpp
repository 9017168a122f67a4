// makeTexture through the API's own calls alone, for every build of the suites.
#include "tests/support/pixels.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qevtest {

// Fills a new one-level managed texture from argb, row by row; a failed create returns null and a
// failed lock an unfilled texture, each with a test failure.
IDirect3DTexture9* makeTexture(IDirect3DDevice9* dev, UINT w, UINT h,
                               const std::vector<std::uint32_t>& argb, D3DFORMAT format)
{
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    if (!t)
        return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
    if (!locked.pBits)
        return t;
    for (UINT y = 0; y < h; ++y) {
        // Rows lie Pitch bytes apart, which may be more than w * 4.
        auto* row = static_cast<std::uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch);
        // Four bytes per texel whatever the format, so argb must hold w * h values.
        std::memcpy(row, &argb[size_t(y) * w], size_t(w) * 4);
    }
    t->UnlockRect(0);
    return t;
}

} // namespace qevtest
