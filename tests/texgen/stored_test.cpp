// The two stored programs: the rings image recomputed here from its description, and a pinned
// checksum of each whole image (pinned after looking at the images the previewer writes).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/texgen/testing.h"

namespace qev::texgen {
namespace {

using plane = std::vector<int>; // 256 x 256, index y * 256 + x

int wrap(int v)
{
    return ((v % 256) + 256) % 256;
}

// The rings program written out step by step, independently of the operator code: radial
// gradient with two squarings, two sine bumps, a smoothstep, eight 5 x 5 blur passes, and the
// three remaps of the one stored result.
std::vector<std::uint32_t> ringsByHand()
{
    plane p(65536);
    const float r = std::sqrt(32768.0f);
    const float inv = 1.0f / r;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float d =
                std::sqrt(static_cast<float>((x - 128) * (x - 128) + (y - 128) * (y - 128)));
            float t = (r - d) * inv;
            t = t * t;
            t = t * t;
            p[y * 256 + x] = static_cast<int>(t * 255.0f);
        }

    const float oneOver255 = std::bit_cast<float>(0x3B808081u);
    const float pi = std::bit_cast<float>(0x40490E56u);
    auto sineBump = [&](int v) {
        return static_cast<int>(std::sin((static_cast<float>(v) * oneOver255) * pi) * 255.0f);
    };
    auto smoothstep = [&](int v) {
        const float t = static_cast<float>(v) * oneOver255;
        return static_cast<int>((((3.0f - (t + t)) * t) * t) * 255.0f);
    };
    for (int& v : p)
        v = smoothstep(sineBump(sineBump(v)));

    const int weights[5][5] = {
        {1, 1, 2, 1, 1}, {1, 2, 2, 2, 1}, {2, 2, 3, 2, 2}, {1, 2, 2, 2, 1}, {1, 1, 2, 1, 1}};
    for (int pass = 0; pass < 8; ++pass) {
        plane next(65536);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                int acc = 0;
                for (int ky = 0; ky < 5; ++ky)
                    for (int kx = 0; kx < 5; ++kx)
                        acc += p[wrap(y - 2 + ky) * 256 + wrap(x - 2 + kx)] * weights[ky][kx];
                next[y * 256 + x] =
                    std::clamp(static_cast<int>(static_cast<float>(acc) / 39.0f), 0, 255);
            }
        p = next;
    }

    auto remap = [&](int v, int low, int high) {
        const float k = static_cast<float>(high - low) * oneOver255;
        return static_cast<int>(static_cast<float>(v) * k + static_cast<float>(low)) & 255;
    };
    std::vector<std::uint32_t> pixels(65536);
    for (int i = 0; i < 65536; ++i)
        pixels[i] = (static_cast<std::uint32_t>(remap(p[i], 0, 75)) << 16) |
                    (static_cast<std::uint32_t>(remap(p[i], 0, 142)) << 8) |
                    static_cast<std::uint32_t>(remap(p[i], 0, 243));
    return pixels;
}

TEST(texgenStored, ringsMatchTheirDescription)
{
    const auto built = testing::build(ringsProgram);
    const auto expected = ringsByHand();
    int differing = 0;
    for (int i = 0; i < 65536; ++i)
        differing += built[i] != expected[i];
    EXPECT_EQ(differing, 0);
    // Rings, not a flat image: the centre ring is bright and the corners dark.
    EXPECT_GT((built[128 * 256 + 128] >> 16) & 255, 30u);
    EXPECT_EQ(built[0], 0u);
}

TEST(texgenStored, imagesArePinned)
{
    struct pinned {
        const char* name;
        const unsigned char* program;
        std::uint64_t checksum;
    };
    for (const pinned& p : {pinned{"marble", marbleProgram, 0x5a45284b4d38b7e4ull},
                            pinned{"rings", ringsProgram, 0x7bdbf04a2a530cfcull}}) {
        const auto pixels = testing::build(p.program);
        EXPECT_EQ(testing::fnv1a(pixels.data(), pixels.size() * 4), p.checksum)
            << p.name << std::hex << " checksum 0x"
            << testing::fnv1a(pixels.data(), pixels.size() * 4);
        // Building again gives the same bytes (nothing carries over between builds).
        EXPECT_EQ(testing::build(p.program), pixels) << p.name;
    }
}

TEST(texgenStored, alphaIsZeroAndColoursVary)
{
    for (const unsigned char* program : {marbleProgram, ringsProgram}) {
        const auto pixels = testing::build(program);
        EXPECT_TRUE(
            std::all_of(pixels.begin(), pixels.end(), [](auto p) { return (p >> 24) == 0; }));
        const auto [lo, hi] = std::minmax_element(pixels.begin(), pixels.end());
        EXPECT_GT(*hi - *lo, 0x100000u);
    }
}

} // namespace
} // namespace qev::texgen
