// The image decoders over libpng and SDL2_image (libjpeg-turbo).
#include "platform/d3dx/imagecodecs.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <climits>
#include <memory>
#include <mutex>

// PNG through libpng's simplified reader: every bit depth, colour type and interlacing comes out
// as 8-bit B, G, R, A bytes, which are little-endian ARGB words. Its failures are returned in the
// image record, never printed.
bool decodePng(const unsigned char* data, std::size_t size, decodedImage& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return false;
    // 16-bit samples are sRGB like 8-bit ones unless the file says otherwise (libpng's default
    // takes them as linear and would darken them). Settable only after the header is read.
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    image.alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0; // an alpha channel or tRNS
    png.format = PNG_FORMAT_BGRA;
    image.top.width = static_cast<int>(png.width);
    image.top.height = static_cast<int>(png.height);
    image.top.argb.resize(static_cast<std::size_t>(png.width) * png.height);
    // A failing read frees the reader's state itself.
    return png_image_finish_read(&png, nullptr, image.top.argb.data(), 0, nullptr) != 0;
}

namespace {

struct surfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// SDL2_image sets its JPEG reader up on first use, and every call records that in its globals,
// unguarded: JPEGs are decoded one at a time, whichever thread asks (imageprefetch.h). The lock
// holds until the surface is freed, so that the surfaces' shared pixel formats are counted under
// it too (SDL's own spin lock there is invisible to a thread sanitizer).
std::mutex jpegDecoder;

} // namespace

// JPEG through SDL2_image, whose libjpeg error handler is silent. Always opaque.
bool decodeJpeg(const unsigned char* data, std::size_t size, decodedImage& image)
{
    if (size > INT_MAX)
        return false;
    const std::lock_guard oneAtATime(jpegDecoder);
    SDL_RWops* source = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!source)
        return false;
    const std::unique_ptr<SDL_Surface, surfaceFree> decoded(IMG_LoadJPG_RW(source));
    SDL_RWclose(source);
    if (!decoded)
        return false;
    image.alpha = false;
    image.top.width = decoded->w;
    image.top.height = decoded->h;
    image.top.argb.resize(static_cast<std::size_t>(decoded->w) * decoded->h);
    return SDL_ConvertPixels(decoded->w, decoded->h, decoded->format->format, decoded->pixels,
                             decoded->pitch, SDL_PIXELFORMAT_ARGB8888, image.top.argb.data(),
                             decoded->w * 4) == 0;
}
