// qev-capture.exe: one frame of the demo at a scene time, read back from the device and written as
// a PNG. The frame before it is drawn first, as the Linux capture does, so that effects that
// feed on the previous frame see the same history.
//
//     qev-capture.exe --time T [--out FILE.png]
#include "demo/content.h"
#include "tools/capture/failure.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO_UTF8
#include <stb_image_write.h>

namespace {

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr, "qev-capture: %s\nusage: qev-capture --time T [--out FILE.png]\n", why);
    std::exit(2);
}

// The back buffer's pixels as RGB bytes, top row first: the render target is copied into a
// system-memory surface of its size and format, then locked.
bool readFrame(device& dev, std::vector<unsigned char>& rgb)
{
    IDirect3DSurface9* target = dev.targetSurfaces[0];
    D3DSURFACE_DESC desc{};
    if (target->GetDesc(&desc) != D3D_OK)
        return false;
    IDirect3DSurface9* copy = nullptr;
    if (dev.d3ddev->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                D3DPOOL_SYSTEMMEM, &copy, nullptr) != D3D_OK)
        return false;
    bool ok = dev.d3ddev->GetRenderTargetData(target, copy) == D3D_OK;
    D3DLOCKED_RECT locked{};
    if (ok)
        ok = copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK;
    if (ok) {
        rgb.resize(std::size_t(desc.Width) * desc.Height * 3);
        for (UINT y = 0; y < desc.Height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(
                static_cast<const unsigned char*>(locked.pBits) + std::ptrdiff_t(y) * locked.Pitch);
            unsigned char* out = rgb.data() + std::size_t(y) * desc.Width * 3;
            for (UINT x = 0; x < desc.Width; ++x) {
                out[3 * x + 0] = static_cast<unsigned char>(row[x] >> 16);
                out[3 * x + 1] = static_cast<unsigned char>(row[x] >> 8);
                out[3 * x + 2] = static_cast<unsigned char>(row[x]);
            }
        }
        copy->UnlockRect();
    }
    copy->Release();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    double time = 0;
    bool haveTime = false;
    std::string out = "capture.png";
    for (int i = 1; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            usage(("missing value after " + option).c_str());
        if (option == "--time") {
            char* end = nullptr;
            time = std::strtod(argv[i + 1], &end);
            if (end == argv[i + 1] || *end != 0 || !std::isfinite(time))
                usage("--time needs a number");
            haveTime = true;
        } else if (option == "--out") {
            out = argv[i + 1];
        } else {
            usage(("unknown option " + option).c_str());
        }
    }
    if (!haveTime)
        usage("give --time");
    return reportingFailures([&] {
        content c;
        // The frame one step of 30 frames per second before, then the frame itself.
        drawFrame(c, float(time - 1.0 / 30.0));
        drawFrame(c, float(time));
        std::vector<unsigned char> rgb;
        if (!readFrame(*c.dev, rgb)) {
            std::fprintf(stderr, "qev-capture: the back buffer cannot be read\n");
            return 1;
        }
        const int width = c.dev->width(), height = c.dev->height();
        if (!stbi_write_png(out.c_str(), width, height, 3, rgb.data(), width * 3)) {
            std::fprintf(stderr, "qev-capture: cannot write %s\n", out.c_str());
            return 1;
        }
        return 0;
    });
}
