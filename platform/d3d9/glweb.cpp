/*
 * Asks the browser for its largest WebGL point size, 0 when there is no WebGL2, and reorders
 * texels before upload.
 */
#include "platform/d3d9/glapi.h"
#include "platform/d3d9/rgbaorder.h"

#include <emscripten.h>

#include <cstdint>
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

// Null stays null, so storage can be made without data. The result points into one static buffer,
// overwritten by the next conversion.
const void* uploadable(const void* texels, std::size_t bytes, int bytesPerPixel, bool opaque)
{
    static std::vector<std::uint8_t> converted;
    if (!texels)
        return nullptr;
    const auto* from = static_cast<const std::uint8_t*>(texels);
    converted.assign(from, from + bytes);
    toRgbaOrder(converted.data(), bytes, bytesPerPixel, opaque);
    return converted.data();
}

} // namespace qev_d3d9::glapi
