// A texture made from pixels the program computed itself, with a mip chain computed on the CPU.
//
//   texture marble(dev, pixels, 256, 256, -1);   // copies the pixels, creates, fills 8 levels
//   dev->setTexture(0, marble.d3dTexture);
//
// Pixels are 32-bit A8R8G8B8 values, rows from the top, no padding; they go to the GPU in the
// back buffer's format without conversion (with X8R8G8B8 the alpha byte is dropped there). Each
// level is the previous one reduced 2 x 2, byte by byte, halving three times with the low bit
// dropped each time, so the result can sit up to 1.5 below the exact mean (255 becomes 254).
#pragma once

#include "d3d/dxdevice.h"

#include <cstdint>
#include <vector>

class texture {
public:
    // levels -1 stands for 8; 0 asks for the full chain down to 1 x 1.
    texture(device* dev, const std::uint32_t* pixels, int width, int height, int levels);
    ~texture();
    texture(const texture&) = delete;
    texture& operator=(const texture&) = delete;

    // Computes every level from the pixel copy and writes it into the Direct3D texture.
    void upload();

    int levels;                    // as the caller gave it
    device* dev;                   // not owned
    IDirect3DTexture9* d3dTexture; // owned
    std::vector<std::uint32_t> pixels;
    int width;
    int height;
};

// The 2 x 2 reduction of a w x h image into (w >> 1) x (h >> 1) pixels (at least 1 x 1; a
// source of one column or row reuses its edge). Exposed for tests.
std::vector<std::uint32_t> reduceImage(const std::vector<std::uint32_t>& image, int w, int h);
