// A PNG or JPEG file's bytes decoded to one 32-bit ARGB level, and the box-filtered levels below
// it: the CPU half of the image loader, without a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One 32-bit ARGB image level, rows from the top.
struct imageLevel {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    friend bool operator==(const imageLevel&, const imageLevel&) = default;
};

struct decodedImage {
    imageLevel top;
    bool alpha = false; // an alpha channel or a transparent colour; without it every alpha is 0xFF
};

// Decodes the bytes when they are a PNG or a grey or colour JPEG no larger than `maxSide` on a
// side (checked in the header, before decoding). False for anything else: another format, a CMYK
// or YCCK JPEG, a corrupt file. The decoders write nothing to standard error.
bool decodeImage(const unsigned char* data, std::size_t size, int maxSide, decodedImage& image);

// The next smaller level: each texel the average of the (up to) 2 × 2 texels above it, per
// channel, rounded to nearest; a side of 1 stays 1.
imageLevel halveLevel(const imageLevel& from);
