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
    bool arithmetic = false; // JPEG: arithmetic coding rather than Huffman
};

// PNG: the IHDR chunk's width and height. JPEG: the first start-of-frame segment's size and
// component count. Anything else, or a header cut short, is unknown with size 0.
imageHeader readImageHeader(const unsigned char* data, std::size_t size);

// The kind a file's first bytes name by their signature alone: a PNG's eight bytes, or a JPEG's
// start-of-image marker; unknown for anything else, which cannot be an image.
imageKind imageKindOf(const unsigned char* data, std::size_t size);

// Whether a file's own structure can hold the image its header declares; checked before a decoder
// allocates for what the file claims.
// - PNG: every chunk lies within the file; no chunk but IDAT is longer than libpng's own default
//   limit for one chunk, 8,000,000 bytes (its simplified reader does not apply the limit to text
//   chunks: a tEXt chunk that declares 2^31 - 1 bytes is allocated and cleared whole, whatever
//   the file holds); and the IDAT chunks hold what deflate needs at the least for the image's rows
//   at its bit depth (deflate compresses at most 1032 : 1, a 258-byte match in two bits).
// - JPEG with Huffman coding: at least one bit for each 8 × 8 block of the image (each block's DC
//   difference has a code of its own). Arithmetic coding has no such floor and is not bounded.
bool holdsDeclaredImage(const unsigned char* data, std::size_t size, const imageHeader& header);

// The most bytes a PNG or JPEG file of a width × height image can need: its pixels uncompressed at
// the widest sample a file can hold (16-bit RGBA, 8 bytes, and a filter byte a row), twice over
// for a coder that expands stored data and for chunk and segment framing, and 1 MiB of headers and
// metadata. A file longer than this for its size, or for the largest size the loader accepts, is
// no image the loader takes.
std::uint64_t imageFileBound(int width, int height);
