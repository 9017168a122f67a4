#include "platform/d3d9/glapi.h"

#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <vector>

// clang-format off
EM_JS(float, largestWebglPointSize, (), {
    const gl = document.createElement('canvas').getContext('webgl2');
    return gl ? gl.getParameter(gl.ALIASED_POINT_SIZE_RANGE)[1] : 0;
});
// clang-format on

namespace qev_d3d9::glapi {

float largestPointSizeWithoutWindow()
{
    return largestWebglPointSize();
}

const void* uploadable(const void* texels, std::size_t bytes, int bytesPerPixel, bool opaque)
{
    static std::vector<std::uint8_t> converted;
    if (!texels)
        return nullptr;
    const auto* from = static_cast<const std::uint8_t*>(texels);
    converted.assign(from, from + bytes);
    std::uint8_t* p = converted.data();
    if (bytesPerPixel == 4) {
        // B, G, R, A in memory becomes R, G, B, A.
        for (std::size_t i = 0; i + 4 <= bytes; i += 4) {
            std::swap(p[i], p[i + 2]);
            if (opaque)
                p[i + 3] = 0xFF;
        }
    } else if (bytesPerPixel == 2) {
        // A4R4G4B4 (A in the top bits) becomes R4G4B4A4.
        for (std::size_t i = 0; i + 2 <= bytes; i += 2) {
            std::uint16_t v;
            std::memcpy(&v, p + i, 2);
            v = std::uint16_t(v << 4 | v >> 12);
            std::memcpy(p + i, &v, 2);
        }
    }
    return converted.data();
}

} // namespace qev_d3d9::glapi
