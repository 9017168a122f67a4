// The render scale of the platform stand-ins: a creation option that a tool sets before the
// program makes its device and its text bitmaps, never something the program itself chooses.
//
//     qev_platform::setRenderScale(2);   // devices and bitmaps created from now on
//
// At scale K the Direct3D device draws every pixel of the program as a K × K block of GL pixels
// (its back buffer, render targets and depth buffers are K times larger in GL), and a text bitmap
// carries a K-times finer raster of the same text beside the pixels the program reads. What the
// program asks and is told (sizes, viewports, caps, the bitmap's pixels) stays as at scale 1,
// which is the plain platform and the default.
#pragma once

#include <cstdint>

namespace qev_platform {

constexpr int maxRenderScale = 4;

// Sets K for what is created from now on; false, with nothing changed, outside 1..maxRenderScale.
// (A program reaches these two through platformextras.h.)
bool setRenderScale(int k);
int renderScale();

// A text bitmap as the program sees it and its finer raster. The text renderer publishes it while
// the bitmap lives; the device reads it when the program fills a texture of the bitmap's size.
struct fineRaster {
    int width = 0, height = 0;             // the bitmap's size
    const std::uint32_t* coarse = nullptr; // its width × height pixels, 0x00RRGGBB
    int k = 1;
    const std::uint32_t* fine = nullptr; // k·width × k·height pixels of the same text
};

void publishFineRaster(const fineRaster& raster);
void withdrawFineRaster(const std::uint32_t* coarse);
// The raster most recently published for a bitmap of this size, or null.
const fineRaster* findFineRaster(int width, int height);

} // namespace qev_platform
