// An image file made ready for a texture on the CPU: read with the loader's refusals, decoded, and
// every level of its mip chain made. The loader does this itself or takes it ready from the
// worker that prepares the program's listed files ahead (imageprefetch.h); both call this.
#pragma once

#include "platform/d3dx/d3dx9.h"
#include "platform/d3dx/imagedecode.h"

#include <vector>

struct preparedImage {
    // The decoded image first, then each level halved from the one above down to 1 × 1: the full
    // chain that a texture made with a level count of 0 has. Empty when the file is refused.
    std::vector<imageLevel> levels;
    bool alpha = false; // as decodedImage::alpha

    friend bool operator==(const preparedImage&, const preparedImage&) = default;
};

// A missing, unreadable or undecodable file, one that is no PNG or JPEG, or one too large (as
// d3dx9.h lists, or wider or taller than maxSide) gives no levels.
preparedImage prepareImageFile(const char* path, int maxSide = d3dxMaxImageSide);
