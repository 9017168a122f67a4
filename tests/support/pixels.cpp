/*
 * Carries pixels between device surfaces, ARGB vectors and image files, using SDL surfaces as the
 * step between vector and file.
 */
#include "tests/support/pixels.h"

#include "platform/d3d9/inspect.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>

namespace qevtest {

std::vector<std::uint32_t> readSurface(IDirect3DSurface9* surface)
{
    std::vector<std::uint32_t> argb;
    // A failed read is recorded without stopping the test, so the caller still gets a vector back.
    EXPECT_EQ(qev_d3d9::readBack(surface, argb), D3D_OK);
    return argb;
}

bool saveImage(const std::vector<std::uint32_t>& argb, int w, int h, const std::string& path,
               bool alpha)
{
    // Widening before multiplying keeps a large w * h from overflowing int; surplus values are
    // accepted and ignored.
    if (w <= 0 || h <= 0 || argb.size() < size_t(w) * size_t(h)) {
        SDL_SetError("no %d x %d picture in %zu values", w, h, argb.size());
        return false;
    }
    // The surface borrows the vector's memory rather than copying it; a row is w * 4 bytes, so 640
    // pixels take 2560.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb.data()), w,
                                                        h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s)
        return false;
    SDL_Surface* rgb = alpha ? nullptr : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
    SDL_Surface* out = alpha ? s : rgb;
    const bool jpeg = path.ends_with(".jpg");
    const bool saved =
        out && (jpeg ? IMG_SaveJPG(out, path.c_str(), 95) : IMG_SavePNG(out, path.c_str())) == 0;
    // `out` is only an alias of one of these two, and SDL ignores a null surface.
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(s);
    return saved;
}

image loadImage(const std::string& path)
{
    image p;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded)
        return p;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!s)
        return p;
    p.width = s->w;
    p.height = s->h;
    p.argb.resize(std::size_t(p.width) * std::size_t(p.height));
    // Copied row by row because SDL's pitch may include padding, while the vector has none.
    for (int y = 0; y < p.height; ++y)
        std::memcpy(&p.argb[std::size_t(y) * std::size_t(p.width)],
                    static_cast<const char*>(s->pixels) + std::size_t(y) * std::size_t(s->pitch),
                    std::size_t(p.width) * 4);
    SDL_FreeSurface(s);
    return p;
}

} // namespace qevtest
