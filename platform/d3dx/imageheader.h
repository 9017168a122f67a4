// The kind and size of a PNG or JPEG image, read from its header without decoding it, so that the
// loader can refuse an oversized image before the decoder allocates it.
#pragma once

#include <cstddef>

enum class imageKind { unknown, png, jpeg };

struct imageHeader {
    imageKind kind = imageKind::unknown;
    int width = 0;
    int height = 0;
    int components = 0; // JPEG: colour components of the frame (1 grey, 3 colour, 4 CMYK or YCCK)
};

// PNG: the IHDR chunk's width and height. JPEG: the first start-of-frame segment's size and
// component count. Anything else, or a header cut short, is unknown with size 0.
imageHeader readImageHeader(const unsigned char* data, std::size_t size);
