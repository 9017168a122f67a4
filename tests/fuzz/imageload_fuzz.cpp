// libFuzzer target: any bytes through the image loader's CPU half, decoding and every smaller
// level down to 1 × 1, as the loader fills a texture. A refused file leaves nothing; an accepted
// one has its header's size, and an image without alpha is opaque everywhere.
#include "platform/d3dx/imagedecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Smaller than the loader's limit so that a few bytes claiming a huge picture cost milliseconds,
// not seconds; the limit itself is the same comparison at any size.
constexpr int maxSide = 1024;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    decodedImage image;
    if (!decodeImage(data, size, maxSide, image)) {
        check(image.top.width == 0 && image.top.argb.empty());
        return 0;
    }
    imageLevel level = std::move(image.top);
    check(level.width >= 1 && level.width <= maxSide && level.height >= 1 &&
          level.height <= maxSide);
    check(level.argb.size() == std::size_t(level.width) * std::size_t(level.height));
    if (!image.alpha)
        for (std::uint32_t texel : level.argb)
            check(texel >> 24 == 0xFF);
    while (level.width > 1 || level.height > 1) {
        const imageLevel smaller = halveLevel(level);
        check(smaller.width == (level.width > 1 ? level.width / 2 : 1) &&
              smaller.height == (level.height > 1 ? level.height / 2 : 1));
        level = smaller;
    }
    return 0;
}
