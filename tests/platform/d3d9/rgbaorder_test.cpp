// Texels reordered for a page's uploads (rgbaorder.h): each case gives Direct3D's bytes and the
// bytes OpenGL ES must receive for the same colour, worked out from the formats' layouts.
#include "platform/d3d9/rgbaorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qev_d3d9 {
namespace {

struct orderCase {
    const char* what;
    int bytesPerPixel;
    bool opaque;
    std::vector<std::uint8_t> direct3d;
    std::vector<std::uint8_t> gl;
};

TEST(rgbaOrder, EveryWholePixelTakesTheOrderGlReads)
{
    const orderCase cases[] = {
        // A8R8G8B8 in memory: B G R A. Two pixels: the second is converted as well.
        {"A8R8G8B8",
         4,
         false,
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88},
         {0x33, 0x22, 0x11, 0x44, 0x77, 0x66, 0x55, 0x88}},
        // X8R8G8B8: whatever the fourth byte holds, alpha reads as one.
        {"X8R8G8B8",
         4,
         true,
         {0x11, 0x22, 0x33, 0x00, 0x55, 0x66, 0x77, 0x9A},
         {0x33, 0x22, 0x11, 0xFF, 0x77, 0x66, 0x55, 0xFF}},
        // A4R4G4B4 0xA123 (little-endian bytes 23 A1): R G B A is 0x123A (bytes 3A 12); 0x8F40
        // becomes 0xF408.
        {"A4R4G4B4", 2, false, {0x23, 0xA1, 0x40, 0x8F}, {0x3A, 0x12, 0x08, 0xF4}},
        // A pixel cut short at the end of the span is not touched.
        {"a partial pixel",
         4,
         true,
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
         {0x33, 0x22, 0x11, 0xFF, 0x55, 0x66}},
        // Formats of other sizes are uploaded as they are stored.
        {"G16R16 and depth", 8, false, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const orderCase& c : cases) {
        std::vector<std::uint8_t> texels = c.direct3d;
        toRgbaOrder(texels.data(), texels.size(), c.bytesPerPixel, c.opaque);
        EXPECT_EQ(texels, c.gl) << c.what;
    }
}

} // namespace
} // namespace qev_d3d9
