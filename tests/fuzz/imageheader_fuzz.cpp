// libFuzzer target: the image header reader on any bytes. Besides not faulting, it must agree with
// the decoders' own header readers wherever they accept the file too, since the size it reads is
// what the loader checks before letting a decoder allocate the image.
#include "platform/d3dx/imageheader.h"

#include <cstdio> // before jpeglib.h, which uses FILE

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct silentJpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
};

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void agreeWithLibpng(const std::uint8_t* data, std::size_t size, const imageHeader& header)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return;
    check(int(png.width) == header.width && int(png.height) == header.height);
    png_image_free(&png);
}

// Reads the header with libjpeg's own marker reader; no C++ object lives across the jump.
bool libjpegHeader(const std::uint8_t* data, std::size_t size, int& width, int& height,
                   int& components)
{
    jpeg_decompress_struct jpeg;
    silentJpegErrors errors;
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<silentJpegErrors*>(c->err)->escape, 1);
    };
    errors.manager.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&jpeg);
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&jpeg);
        return false;
    }
    jpeg_mem_src(&jpeg, data, static_cast<unsigned long>(size));
    const bool read = jpeg_read_header(&jpeg, TRUE) == JPEG_HEADER_OK;
    width = int(jpeg.image_width);
    height = int(jpeg.image_height);
    components = jpeg.num_components;
    jpeg_destroy_decompress(&jpeg);
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const imageHeader header = readImageHeader(data, size);
    if (header.kind == imageKind::unknown) {
        check(header.width == 0 && header.height == 0 && header.components == 0);
        return 0;
    }
    check(header.width > 0 && header.height > 0);
    if (header.kind == imageKind::png) {
        // What the loader refuses before decoding never reaches libpng, which would allocate what
        // a text chunk declares.
        if (holdsDeclaredImage(data, size, header))
            agreeWithLibpng(data, size, header);
        return 0;
    }
    int width = 0, height = 0, components = 0;
    if (libjpegHeader(data, size, width, height, components))
        check(width == header.width && height == header.height && components == header.components);
    return 0;
}
