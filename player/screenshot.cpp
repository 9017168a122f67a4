#include "player/screenshot.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <platformextras.h>
#include <system_error>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

struct surfaceRelease {
    void operator()(IDirect3DSurface9* s) const { s->Release(); }
};

// The surface's X8R8G8B8 pixels as R, G, B bytes, rows top first.
bool readPixels(IDirect3DDevice9* device, IDirect3DSurface9* picture, int scale,
                std::vector<unsigned char>& rgb, int& width, int& height)
{
    D3DSURFACE_DESC desc{};
    if (picture->GetDesc(&desc) != D3D_OK)
        return false;
    width = int(desc.Width) * scale;
    height = int(desc.Height) * scale;
    IDirect3DSurface9* copy = nullptr;
    if (device->CreateOffscreenPlainSurface(UINT(width), UINT(height), desc.Format,
                                            D3DPOOL_SYSTEMMEM, &copy, nullptr) != D3D_OK)
        return false;
    const std::unique_ptr<IDirect3DSurface9, surfaceRelease> owned(copy);
    D3DLOCKED_RECT locked{};
    if (device->GetRenderTargetData(picture, copy) != D3D_OK ||
        copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return false;
    rgb.resize(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const unsigned char*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch);
        unsigned char* out = &rgb[std::size_t(y) * std::size_t(width) * 3];
        for (int x = 0; x < width; ++x) {
            out[3 * x] = (row[x] >> 16) & 0xFF;
            out[3 * x + 1] = (row[x] >> 8) & 0xFF;
            out[3 * x + 2] = row[x] & 0xFF;
        }
    }
    copy->UnlockRect();
    return true;
}

// The bytes as the file, or why not: written beside it under another name and renamed when
// whole, so that no cut-off picture is ever left under the name.
std::string writeWhole(const std::filesystem::path& file, const unsigned char* bytes, int size)
{
    std::filesystem::path part = file;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(reinterpret_cast<const char*>(bytes), size);
        if (out)
            out.close();
        if (!out) {
            const std::string reason = std::strerror(errno);
            std::error_code ignored;
            std::filesystem::remove(part, ignored);
            return reason;
        }
    }
    std::error_code error;
    std::filesystem::rename(part, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(part, ignored);
        return error.message();
    }
    return {};
}

} // namespace

std::string screenshotName(double seconds)
{
    char name[64];
    std::snprintf(name, sizeof name, "qev-%.2fs.png", seconds);
    return name;
}

std::string saveScreenshot(IDirect3DDevice9* device, IDirect3DSurface9* picture, int scale,
                           const std::string& name)
{
    std::vector<unsigned char> rgb;
    int width = 0, height = 0;
    if (!readPixels(device, picture, scale, rgb, width, height))
        return "not saved: the picture could not be read";
    const std::filesystem::path folder = qev_platform::picturesFolder();
    if (folder.empty())
        return "not saved: no pictures folder";
    int size = 0;
    const std::unique_ptr<unsigned char, decltype(&std::free)> png(
        stbi_write_png_to_mem(rgb.data(), width * 3, width, height, 3, &size), &std::free);
    if (!png)
        return "not saved: the picture could not be encoded";
    const std::filesystem::path file = folder / name;
    if (const std::string reason = writeWhole(file, png.get(), size); !reason.empty())
        return "not saved in " + folder.string() + ": " + reason;
    qev_platform::offerPicture(file);
    return "saved " + file.string();
}
