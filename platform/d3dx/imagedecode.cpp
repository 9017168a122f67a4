/*
 * Decodes in order of cost: the header's kind and size, then whether the file can hold that image,
 * and only then the decoder, which allocates for the pixels. Halving is separate and makes one
 * level per call from a finished one.
 */
#include "platform/d3dx/imagedecode.h"

#include "platform/d3dx/imagecodecs.h"
#include "platform/d3dx/imageheader.h"

bool decodeImage(const unsigned char* data, std::size_t size, int maxSide, decodedImage& image)
{
    image = {};
    const imageHeader header = readImageHeader(data, size);
    if (header.kind == imageKind::unknown || header.width > maxSide || header.height > maxSide)
        return false;
    // Four-component JPEGs hold CMYK or YCCK ink values, which need the file's colour profile
    // to become screen colours: refused rather than shown in guessed colours.
    if (header.kind == imageKind::jpeg && header.components != 1 && header.components != 3)
        return false;
    if (!holdsDeclaredImage(data, size, header))
        return false;
    const bool decoded = header.kind == imageKind::png ? decodePng(data, size, image)
                                                       : decodeJpeg(data, size, image);
    // The limits were checked on the header's size, so a decoder reporting another is refused, and
    // whatever it filled in is dropped.
    if (!decoded || image.top.width != header.width || image.top.height != header.height) {
        image = {};
        return false;
    }
    return true;
}

imageLevel halveLevel(const imageLevel& from)
{
    // An odd side rounds down: from width 5 come 2 texels, read from columns 0 to 3, and column 4
    // is left out.
    imageLevel to{from.width > 1 ? from.width / 2 : 1, from.height > 1 ? from.height / 2 : 1, {}};
    to.argb.resize(static_cast<std::size_t>(to.width) * to.height);
    // On a side of 1 the step is 0, so the same texel is read twice instead of one past the edge.
    const int stepX = from.width > 1 ? 1 : 0;
    const int stepY = from.height > 1 ? 1 : 0;
    for (int y = 0; y < to.height; ++y) {
        for (int x = 0; x < to.width; ++x) {
            const std::uint32_t* row0 = &from.argb[static_cast<std::size_t>(2 * y) * from.width];
            const std::uint32_t* row1 = row0 + static_cast<std::size_t>(stepY) * from.width;
            const std::uint32_t texels[4] = {row0[2 * x], row0[2 * x + stepX], row1[2 * x],
                                             row1[2 * x + stepX]};
            std::uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Starting at 2 rounds to nearest: 1, 1, 2, 2 make 8, giving 2 rather than 1.
                std::uint32_t sum = 2;
                for (std::uint32_t t : texels)
                    sum += (t >> shift) & 0xFF;
                out |= (sum / 4) << shift;
            }
            to.argb[static_cast<std::size_t>(y) * to.width + x] = out;
        }
    }
    return to;
}
