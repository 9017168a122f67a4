/*
 * Reorders texels in place, picking by pixel size between a byte swap and a 16-bit rotation;
 * trailing bytes short of a whole pixel stay as they are.
 */
#include "platform/d3d9/rgbaorder.h"

#include <cstring>
#include <utility>

namespace qev_d3d9 {

void toRgbaOrder(std::uint8_t* texels, std::size_t bytes, int bytesPerPixel, bool opaque)
{
    if (bytesPerPixel == 4) {
        for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
            std::swap(texels[i], texels[i + 2]);
            if (opaque)
                texels[i + 3] = 0xFF;
        }
    } else if (bytesPerPixel == 2) {
        for (std::size_t i = 0; i + 2 <= bytes; i += 2) {
            std::uint16_t v;
            std::memcpy(&v, texels + i, 2);
            // Rotating left by four carries the top nibble to the bottom: 0xF123 becomes 0x123F.
            v = std::uint16_t(v << 4 | v >> 12);
            std::memcpy(texels + i, &v, 2);
        }
    }
}

} // namespace qev_d3d9
