// libFuzzer target: any byte string through the checked entry, under the sanitizers. A rejected
// program must come with a message and leave the pixels untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "texgen/texgen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::vector<std::uint32_t> pixels(256 * 256);
    std::fill(pixels.begin(), pixels.end(), 0xA5A5A5A5u);
    std::string error;
    if (buildTextureChecked(data, size, pixels.data(), 1024, error))
        return 0;
    if (error.empty())
        std::abort();
    for (std::uint32_t p : pixels)
        if (p != 0xA5A5A5A5u)
            std::abort();
    return 0;
}
