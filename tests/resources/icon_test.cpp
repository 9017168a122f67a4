// The program icon: the right number of pixels, a cut-out tile, and the letter standing out.
#include "resources/icon.h"

#include <gtest/gtest.h>

namespace {

float alpha(std::uint32_t p)
{
    return (p >> 24) / 255.0f;
}
float brightness(std::uint32_t p)
{
    return (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / (3.0f * 255.0f);
}

class iconSize : public ::testing::TestWithParam<int> {};

TEST_P(iconSize, isAnOpaqueRoundedTileWithABrightRingAroundADarkerMiddle)
{
    const int size = GetParam();
    std::vector<std::uint32_t> icon = qev_resources::programIcon(size);
    ASSERT_EQ(icon.size(), std::size_t(size) * size);
    auto at = [&](float u, float v) {
        return icon[std::size_t(v * size) * size + std::size_t(u * size)];
    };
    // Rounded corners are cut away; the tile's middle is opaque.
    EXPECT_EQ(alpha(icon.front()), 0.0f);
    EXPECT_EQ(alpha(icon.back()), 0.0f);
    EXPECT_EQ(alpha(at(0.5f, 0.5f)), 1.0f);
    EXPECT_EQ(alpha(at(0.5f, 0.05f)), 1.0f);
    // The ring (left side, at its radius) is bright; its middle and the tile's edge are dark.
    EXPECT_GT(brightness(at(0.23f, 0.46f)), 0.7f);
    EXPECT_LT(brightness(at(0.48f, 0.46f)), 0.5f);
    EXPECT_LT(brightness(at(0.1f, 0.9f)), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(sizes, iconSize, ::testing::Values(16, 32, 48));

TEST(programIcon, defaultsToTheWindowIconSizeAndIsTheSameEveryTime)
{
    std::vector<std::uint32_t> icon = qev_resources::programIcon();
    EXPECT_EQ(icon.size(),
              std::size_t(qev_resources::programIconSize) * qev_resources::programIconSize);
    EXPECT_EQ(icon, qev_resources::programIcon());
}

TEST(programIcon, isEmptyForNoSize)
{
    EXPECT_TRUE(qev_resources::programIcon(0).empty());
}

} // namespace
