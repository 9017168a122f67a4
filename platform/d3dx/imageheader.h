// The kind and size of a PNG or JPEG image, read from its header without decoding it, so that the
// loader can refuse an oversized image before the decoder allocates it.
#pragma once

#include <cstddef>
#include <cstdint>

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

// The kind a file's first bytes name by their signature alone: a PNG's eight bytes, or a JPEG's
// start-of-image marker; unknown for anything else, which cannot be an image.
imageKind imageKindOf(const unsigned char* data, std::size_t size);

// The most bytes a PNG or JPEG file of a width × height image can need: its pixels uncompressed at
// the widest sample a file can hold (16-bit RGBA, 8 bytes, and a filter byte a row), twice over
// for a coder that expands stored data and for chunk and segment framing, and 1 MiB of headers and
// metadata. A file longer than this for its size, or for the largest size the loader accepts, is
// no image the loader takes.
std::uint64_t imageFileBound(int width, int height);
