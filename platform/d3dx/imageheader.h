// The kind and size of a PNG or JPEG image, read from its header without decoding it, so that the
// loader can refuse an oversized image before the decoder allocates it.
#pragma once

#include <cstddef>

enum class imageKind { unknown, png, jpeg };

struct imageHeader {
    imageKind kind = imageKind::unknown;
    int width = 0;
    int height = 0;
};

// PNG: the IHDR chunk's width and height. JPEG: the first start-of-frame segment's. Anything else,
// or a header cut short, is unknown with size 0.
imageHeader readImageHeader(const unsigned char* data, std::size_t size);
