// The decoders behind decodeImage (imagedecode.h), which has checked the header first: one file
// per build's choice of decoder, with the same results. imagecodecs.cpp decodes through libpng
// and SDL2_image, imagecodecs_stb.cpp (the Windows build, which links no such DLLs) through the
// header-only stb_image. Both fill the image's top level as 32-bit ARGB words and its alpha flag;
// false for a file they cannot decode.
#pragma once

#include "platform/d3dx/imagedecode.h"

#include <cstddef>

// Any bit depth, colour type and interlacing as 8-bit channels; alpha when the file has an alpha
// channel or a transparent colour (tRNS).
bool decodePng(const unsigned char* data, std::size_t size, decodedImage& image);
// A grey or colour JPEG; always opaque.
bool decodeJpeg(const unsigned char* data, std::size_t size, decodedImage& image);
