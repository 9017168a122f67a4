// The one place where the API's pixels become GL's.
//
// A device made at render scale K (see platform/core/renderscale.h) draws every API pixel (x, y)
// as the K × K block of GL pixels whose first is (K·x, K·y). So:
// - the back buffer, render targets and depth-stencil surfaces are K times larger in GL, while
//   their descriptions keep the sizes the program asked for;
// - viewports and clear rectangles are K times larger in GL;
// - pre-transformed positions are API pixels: the viewport's mapping takes them to the block;
// - the pixel-centre rule (API centres on integer coordinates, GL's half a pixel further) moves
//   vertices by half a GL pixel, which is half a pixel / K in the API's units, so an edge on an
//   integer coordinate still splits whole blocks as it splits pixels at scale 1;
// - point sizes and their clamps are API pixels, clamped as the API says, then drawn K times
//   larger; the largest size the device reports is GL's largest / K.
// Textures the program creates and locks keep their sizes, except that a texture filled texel by
// texel from a text bitmap is filled from that bitmap's K-times finer raster (finerTexels).
#pragma once

#include "platform/d3d9/d3d9.h"

#include "platform/d3d9/glapi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qev_d3d9 {

struct pixelScale {
    int k = 1;

    // A length or position in API pixels as GL pixels.
    GLint gl(LONG apiPixels) const { return GLint(apiPixels) * k; }
    GLsizei gl(UINT apiPixels) const { return GLsizei(apiPixels) * k; }
    // The largest point size the program may ask for, from GL's largest.
    float apiPointSize(float glLargest) const { return glLargest / float(k); }
    // GLSL constants of the vertex stage: pixelScale (K) and pixelShift (in API pixels).
    std::string glslConstants() const;
};

// Where Present puts the picture in a window of windowW × windowH pixels whose GL drawable is
// drawableW × drawableH (larger on a high-density display): the destination rectangle in client
// coordinates (rows from the top), or the whole client area without one, clipped to the client
// area, as GL pixels of the drawable (rows from the bottom). Empty when nothing of it is inside.
struct windowRect {
    GLint x = 0, y = 0;
    GLsizei width = 0, height = 0;
};
windowRect presentRect(const RECT* dest, int windowW, int windowH, int drawableW, int drawableH);

// The GL viewport that point draws use. The API draws the part of a point sprite's square that
// lies in the viewport wherever its centre is; GL drops a point whose centre leaves the clip
// volume. So points are drawn through a viewport widened by at least the largest point radius on
// every side, scissored to the real one, and their clip-space x, y are mapped by
// (xy + offset · w) · scale so that every point lands on the window coordinates the real
// viewport gives. The widening is a power of two with the margins equal, so scale is exact and
// offset 0: points inside stay bit for bit where they were. An odd GL width or height makes the
// two margins differ by a pixel, which the offset (half a pixel, in NDC) corrects. The widened
// viewport stays within GL's largest (maxViewport), with smaller margins if it must.
struct guardBand {
    GLint x = 0, y = 0;
    GLsizei width = 0, height = 0;
    float scale[2] = {1, 1};
    float offset[2] = {0, 0}; // in the real viewport's NDC, before scale
};
guardBand pointGuardBand(GLint x, GLint y, GLsizei w, GLsizei h, float largestPoint,
                         const GLint maxViewport[2]);

// The K-times finer texels of a texture level that the program filled from a text bitmap of the
// same size, pixel by pixel through one conversion: the same conversion applied to the bitmap's
// finer raster. Empty when no such bitmap is published, when the texels are not one function of
// the bitmap's pixels, or when K is 1.
std::vector<std::uint8_t> finerTexels(int k, const std::uint8_t* texels, int width, int height,
                                      int bytesPerTexel);

} // namespace qev_d3d9
