/*
 * Names a screenshot after its scene time and saves it in stages: read the surface back, find the
 * folder, turn ARGB into RGB, encode the PNG in memory, write the file. A stage that fails ends
 * the work with its own line for the viewer, so writing starts only with a complete PNG.
 */
#include "player/screenshot.h"

#include "app/wholefile.h"
#include "d3d/readback.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <platformextras.h>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

std::string screenshotName(double seconds)
{
    char name[64];
    std::snprintf(name, sizeof name, "qev-%.2fs.png", seconds);
    return name;
}

std::string saveScreenshot(IDirect3DDevice9* device, IDirect3DSurface9* picture, int scale,
                           const std::string& name)
{
    targetReader reader(device, picture, scale);
    std::vector<std::uint32_t> argb;
    if (!reader.read(argb))
        return "not saved: the picture could not be read";
    const std::filesystem::path folder = qev_platform::picturesFolder();
    if (folder.empty())
        return "not saved: no pictures folder";
    // Alpha is dropped: the pixel 0xFF102030 becomes the bytes 0x10, 0x20, 0x30.
    std::vector<unsigned char> rgb(argb.size() * 3);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        rgb[3 * i] = (argb[i] >> 16) & 0xFF;
        rgb[3 * i + 1] = (argb[i] >> 8) & 0xFF;
        rgb[3 * i + 2] = argb[i] & 0xFF;
    }
    int size = 0;
    // stb allocates the PNG with malloc by default, so free releases it on every return below.
    const std::unique_ptr<unsigned char, decltype(&std::free)> png(
        stbi_write_png_to_mem(rgb.data(), reader.width * 3, reader.width, reader.height, 3, &size),
        &std::free);
    if (!png)
        return "not saved: the picture could not be encoded";
    const std::filesystem::path file = folder / name;
    if (const std::string reason = writeWholeFile(file, png.get(), std::size_t(size));
        !reason.empty())
        return "not saved in " + folder.string() + ": " + reason;
    qev_platform::offerPicture(file);
    return "saved " + file.string();
}
