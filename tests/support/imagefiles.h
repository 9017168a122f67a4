// Image files of every PNG and JPEG variant a person may hand the loader, written in memory with
// libpng and libjpeg, each with what the loader must make of it. The loader suite checks them and
// the image fuzz targets start from them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qevtest {

struct imageFile {
    std::string name;  // a file name with its extension
    std::string bytes; // the whole file
    bool loads = true; // false: refused, the image counts as absent
    bool alpha = false;
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb; // the expected ARGB texels, rows from the top
    int tolerance = 0;               // per channel
};

// One file of each variant: 1-, 2-, 4-, 8-bit grey, grey with alpha, palette with and without
// transparency, an RGB colour key, 16-bit RGB and RGBA, interlaced PNG; baseline, progressive,
// grey, CMYK, YCCK and orientation-tagged JPEG.
std::vector<imageFile> imageVariants();

} // namespace qevtest
