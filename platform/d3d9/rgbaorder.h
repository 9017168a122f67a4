// Direct3D texels in the byte order OpenGL ES takes, for a page (WebGL2 has no BGRA upload and no
// texture swizzle state; see glweb.h). Pure CPU code, so its rule is tested where it is built.
//
//   4 bytes a pixel (A8R8G8B8, X8R8G8B8): memory B, G, R, A becomes R, G, B, A; with `opaque`
//     (a format without alpha, which reads as one) A becomes 255
//   2 bytes a pixel (A4R4G4B4): the 16-bit value A R G B (A in the top nibble) becomes R G B A,
//     as GL_UNSIGNED_SHORT_4_4_4_4 reads it
//   other sizes: unchanged
#pragma once

#include <cstddef>
#include <cstdint>

namespace qev_d3d9 {

void toRgbaOrder(std::uint8_t* texels, std::size_t bytes, int bytesPerPixel, bool opaque);

} // namespace qev_d3d9
