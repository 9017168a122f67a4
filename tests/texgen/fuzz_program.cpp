// libFuzzer target: any byte string through the checked entry. A rejected program must leave
// the pixels untouched; an accepted one must build the same pixels as the unchecked entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "texgen/texgen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::vector<std::uint32_t> pixels(256 * 256), again(256 * 256);
    std::fill(pixels.begin(), pixels.end(), 0xA5A5A5A5u);
    std::string error;
    const bool built = buildTextureChecked(data, size, pixels.data(), 1024, error);
    if (!built) {
        if (error.empty())
            std::abort();
        for (std::uint32_t p : pixels)
            if (p != 0xA5A5A5A5u)
                std::abort();
        return 0;
    }
    // The checker walked the whole program, so the unchecked entry reads only these bytes.
    buildTexture(data, again.data(), 1024);
    if (std::memcmp(pixels.data(), again.data(), pixels.size() * 4) != 0)
        std::abort();
    return 0;
}
