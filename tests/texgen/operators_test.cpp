// Operators, by family: small hand-computed cases, and pairs of programs that must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "tests/texgen/testing.h"
#include "texgen/operators.h"
#include "texgen/random.h"

namespace qev::texgen {
namespace {

using testing::bytes;
using testing::cat;

// Sources with known values.
const bytes xorXY = {0x08, 0x00, 0x00};             // (x, y) = x ^ y
// A step of 1 per row makes vertical differences easy to compute: edge kernel 5 at row 9 gives 127
// + 10 - 8 = 129.
const bytes rowsY = {0x08, 0x80, 0x00};             // (x, y) = y
// Used on both sides of the equivalence cases, where a constant source would hide a pixel taken
// from the wrong place.
const bytes plasma = {0x02, 0x2A, 0x03};            // varied content
// 195 is 5 * 39, so the blur weights come out as whole numbers, such as 195 * 3 / 39 = 15, and
// rounding plays no part.
const bytes pixel195 = {0x09, 2, 0, 195, 0x00, 2};  // 195 at (1, 1), 0 elsewhere
// With this source an edge kernel weight w reads back as 127 + 10 * w: 167 for 4 and 107 for -2.
// The small value keeps those sums clear of both ends of the byte range.
const bytes pixel10 = {0x09, 2, 0, 10, 0x00, 2};    // 10 at (1, 1), 0 elsewhere
// Holds just two values, so normalize must send 10 to 0 and 20 to 255.
const bytes tenTwenty = {0x09, 0, 10, 20, 0x11, 0}; // quadrants of 10 and 20 (20 at (0, 0))

bytes fill(int v)
{
    // The cast is required because a braced list does not accept an int variable for a byte.
    // Values are expected in 0..255; anything larger would wrap.
    return {0x01, static_cast<unsigned char>(v)};
}

struct point {
    int x, y, value;
};

// A case checks only the points it lists, so these are chosen where an operator changes behaviour:
// corners, cell borders, clamping limits.
struct valueCase {
    const char* what;
    bytes node;
    std::vector<point> expected;
};

// The pattern, point, spatial and random suites below all instantiate this one fixture. Their
// prefixes keep the test names apart, since the case numbers start from 0 in each suite.
class operatorValues : public ::testing::TestWithParam<valueCase> {};

TEST_P(operatorValues, giveTheHandComputedValues)
{
    const valueCase& c = GetParam();
    auto out = testing::evalOne(c.node);
    // EXPECT rather than ASSERT, so one run reports every wrong point of a case.
    for (const point& p : c.expected)
        EXPECT_EQ(out->at(p.x, p.y), p.value) << c.what << " at (" << p.x << ", " << p.y << ")";
}

// [SECTION] pattern generators
INSTANTIATE_TEST_SUITE_P(
    patterns, operatorValues,
    ::testing::Values(
        valueCase{"fill 200", fill(200), {{0, 0, 200}, {255, 255, 200}}},
        valueCase{"fill mid ignores its byte", {0x21, 7}, {{0, 0, 128}, {99, 3, 128}}},
        valueCase{"sine waves all 0", {0x03, 0, 0, 0, 0}, {{0, 0, 127}, {200, 100, 127}}},
        // 63 + trunc(63.5 sin 0) + 127.
        valueCase{"sine waves, y phase 128 alone", {0x03, 0, 128, 0, 0}, {{9, 9, 190}}},
        // At the centre t = R * (1 / R), which rounds to 0.99999994 in float: 254, not 255.
        valueCase{"radial gradient: centre 254, corner 0", {0x04, 2}, {{128, 128, 254}, {0, 0, 0}}},
        valueCase{"radial gradient 255 squares even the centre to 0",
                  {0x04, 255},
                  {{128, 128, 0}, {129, 128, 0}, {128, 127, 0}}},
        // t = (R - 64) / R = 0.64645; 0.64645 * 255 = 164.8.
        valueCase{"radial gradient 0 is a cone", {0x04, 0}, {{192, 128, 164}}},
        valueCase{"xor 0 0", xorXY, {{3, 5, 6}, {255, 0, 255}}},
        valueCase{"xor masks 0x80 clears x", rowsY, {{77, 9, 9}, {3, 200, 200}}},
        valueCase{"xor masks 0x22 shifts 0x10", {0x08, 0x22, 0x10}, {{7, 7, (4 << 1) ^ 4}}},
        valueCase{"checkerboard 0x11",
                  {0x09, 0, 10, 20, 0x11, 0},
                  {{0, 0, 20}, {200, 0, 10}, {0, 200, 10}, {200, 200, 20}}},
        valueCase{"checkerboard 0x88 gives one-pixel cells",
                  {0x09, 0, 10, 20, 0x88, 0},
                  {{0, 0, 20}, {1, 0, 10}, {1, 1, 20}}},
        valueCase{"checkerboard nibble 9 is one cell",
                  {0x09, 0, 10, 20, 0x99, 0},
                  {{0, 0, 20}, {255, 255, 20}}},
        valueCase{"bricks 0x33",
                  {0x09, 1, 10, 20, 0x33, 0},
                  {{0, 10, 20},
                   {32, 10, 10},
                   {96, 10, 10},
                   {40, 64, 10},
                   {64, 70, 10},
                   {32, 70, 20},
                   {96, 128, 10},
                   {97, 129, 20}}},
        valueCase{"bricks 0x22: uncovered column and row take colour 1",
                  {0x09, 1, 10, 20, 0x22, 0},
                  {{255, 100, 10}, {100, 255, 10}, {100, 100, 20}}},
        valueCase{"squares 0x77 size 255",
                  {0x09, 2, 10, 20, 0x77, 255},
                  {{0, 0, 10}, {1, 1, 20}, {31, 31, 20}, {32, 5, 10}, {33, 33, 20}, {5, 64, 10}}},
        valueCase{
            "squares size 3", {0x09, 2, 10, 20, 0x00, 3}, {{1, 1, 20}, {2, 2, 20}, {3, 1, 10}}},
        valueCase{"pattern mode 3 takes colour 1", {0x09, 3, 10, 20, 0x11, 0}, {{0, 0, 10}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// [SECTION] point operators and combiners
INSTANTIATE_TEST_SUITE_P(
    points, operatorValues,
    ::testing::Values(
        valueCase{"clip 0: clamp to 50..100",
                  cat({{0x11, 0, 50, 100}, xorXY}),
                  {{10, 0, 50}, {70, 0, 70}, {200, 0, 100}}},
        valueCase{"clip 1: outside to 0 and 255",
                  cat({{0x11, 1, 50, 100}, xorXY}),
                  {{10, 0, 0}, {70, 0, 70}, {200, 0, 255}}},
        valueCase{"bands 1 is the identity", cat({{0x12, 1}, xorXY}), {{100, 0, 100}}},
        valueCase{"bands 3", cat({{0x12, 3}, xorXY}), {{100, 0, 44}}},
        // m = 200 (bit 8 clear: mirrored) and m = 300 (bit 8 set: 44).
        valueCase{"bands 0x82", cat({{0x12, 0x82}, xorXY}), {{100, 0, 55}, {150, 0, 44}}},
        valueCase{"combine 1 clamps at 0", cat({{0x14, 1}, fill(10), fill(20)}), {{0, 0, 0}}},
        valueCase{"combine 2", cat({{0x14, 2}, fill(200), fill(100)}), {{0, 0, 78}}},
        valueCase{"combine 3, A = B", cat({{0x14, 3}, fill(100), fill(100)}), {{0, 0, 255}}},
        valueCase{"combine 3, A = B / 2", cat({{0x14, 3}, fill(50), fill(100)}), {{0, 0, 127}}},
        valueCase{"combine 3, A > B clamps", cat({{0x14, 3}, fill(200), fill(100)}), {{0, 0, 255}}},
        valueCase{"combine 4 k = 0", cat({{0x14, 4, 0}, fill(9), fill(1)}), {{0, 0, 0}}},
        valueCase{"combine 4 k = 255", cat({{0x14, 4, 255}, fill(200), fill(9)}), {{0, 0, 199}}},
        valueCase{"combine 5", cat({{0x14, 5}, fill(2), fill(3)}), {{0, 0, 6}}},
        valueCase{"combine 5 reaches 255", cat({{0x14, 5}, fill(16), fill(16)}), {{0, 0, 255}}},
        valueCase{"combine 7", cat({{0x14, 7}, fill(30), fill(20)}), {{0, 0, 10}}},
        valueCase{"combine 8", cat({{0x14, 8}, fill(30), fill(20)}), {{0, 0, 30}}},
        valueCase{"combine 9", cat({{0x14, 9}, fill(30), fill(20)}), {{0, 0, 20}}},
        valueCase{"combine 10 key 0 keeps A's zeros",
                  cat({{0x14, 10, 0}, xorXY, fill(77)}),
                  {{5, 5, 0}, {5, 6, 77}}},
        valueCase{"combine 11 copies A", cat({{0x14, 11}, xorXY, fill(77)}), {{5, 6, 3}}},
        valueCase{"invert", cat({{0x15}, xorXY}), {{5, 6, 252}}},
        valueCase{"curve 0: ends 0, middle 254",
                  cat({{0x16, 0}, xorXY}),
                  {{0, 0, 0}, {255, 0, 0}, {128, 0, 254}}},
        // t = 128/255: (3 - 2t) t t 255 = 128.25.
        valueCase{"curve 1", cat({{0x16, 1}, xorXY}), {{0, 0, 0}, {255, 0, 255}, {128, 0, 128}}},
        valueCase{"curve 2 copies the source", cat({{0x16, 2}, xorXY}), {{5, 6, 3}}},
        valueCase{"lightness 192 on 0", cat({{0x1A, 192}, fill(0)}), {{0, 0, 127}}},
        valueCase{"lightness 64 on 200", cat({{0x1A, 64}, fill(200)}), {{0, 0, 100}}},
        valueCase{
            "lightness 0 reads its map", cat({{0x1A, 0}, fill(200), fill(64)}), {{0, 0, 100}}},
        valueCase{"brightness 200 on 100", cat({{0x1C, 200}, fill(100)}), {{0, 0, 173}}},
        valueCase{"brightness 255 clamps", cat({{0x1C, 255}, fill(200)}), {{0, 0, 255}}},
        valueCase{"contrast 255: up to 127 -> 0, from 128 -> 255",
                  cat({{0x1D, 255}, xorXY}),
                  {{127, 0, 0}, {128, 0, 255}, {0, 0, 0}, {255, 0, 255}}},
        // c = trunc(191/255 * 200 - 100) = 49, d = 62: (v - 62) / 131 * 255.
        valueCase{"contrast 191", cat({{0x1D, 191}, xorXY}), {{100, 0, 73}, {30, 0, 0}}},
        valueCase{"remap 40 40", cat({{0x1E, 40, 40}, xorXY}), {{200, 0, 40}}},
        valueCase{"remap 0 255", cat({{0x1E, 0, 255}, xorXY}), {{200, 0, 200}}},
        valueCase{"remap 10 20", cat({{0x1E, 10, 20}, xorXY}), {{255, 0, 20}, {128, 0, 15}}},
        valueCase{"normalize of 10 and 20", cat({{0x1F}, tenTwenty}), {{0, 0, 255}, {200, 0, 0}}},
        valueCase{"normalize of a constant is 0", cat({{0x1F}, fill(9)}), {{0, 0, 0}}},
        valueCase{"normalize joint by 0..100",
                  cat({{0x20}, fill(50), {0x09, 0, 0, 100, 0x11, 0}, {0x00}, {0x00}}),
                  {{0, 0, 127}}},
        valueCase{"normalize joint wraps values outside the range",
                  cat({{0x20}, fill(30), fill(10), fill(20), fill(20)}),
                  {{0, 0, (510) & 255}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// [SECTION] spatial filters
INSTANTIATE_TEST_SUITE_P(
    spatial, operatorValues,
    ::testing::Values(
        // Weights 3 at the centre, 2 next to it, 1 two away: 195 * w / 39.
        valueCase{"blur 1 of one pixel",
                  cat({{0x18, 1}, pixel195}),
                  {{1, 1, 15}, {2, 1, 10}, {3, 3, 5}, {4, 1, 0}, {255, 0, 5}}},
        valueCase{"sharpen 1 of one pixel",
                  cat({{0x19, 1}, pixel195}),
                  {{1, 1, 255}, {1, 0, 0}, {0, 0, 0}}},
        valueCase{"blur keeps a constant", cat({{0x18, 8}, fill(77)}), {{0, 0, 77}}},
        valueCase{"sharpen keeps a constant", cat({{0x19, 8}, fill(77)}), {{0, 0, 77}}},
        valueCase{"edge 3 on a constant 10", cat({{0x17, 3}, fill(10)}), {{0, 0, 97}}},
        valueCase{"edge 0 on a constant", cat({{0x17, 0}, fill(10)}), {{0, 0, 127}}},
        // Kernel 3's last row is -2 1 -2: the pixel below (1, 0) weighs 1, above (1, 2) -2.
        valueCase{"edge 3 of one pixel",
                  cat({{0x17, 3}, pixel10}),
                  {{1, 0, 137}, {1, 2, 107}, {0, 0, 107}, {0, 2, 137}, {1, 1, 167}}},
        valueCase{"edge 5: below minus above", cat({{0x17, 5}, rowsY}), {{4, 9, 129}}},
        valueCase{"edge 1 of one pixel",
                  cat({{0x17, 1}, pixel10}),
                  {{1, 1, 167}, {1, 0, 117}, {0, 0, 127}}},
        valueCase{
            "motion blur with 0 steps", cat({{0x1B, 0, 64}, fill(90)}), {{0, 0, 0}, {9, 9, 0}}},
        valueCase{"scroll 1 2", cat({{0x10, 1, 2}, xorXY}), {{10, 20, 9 ^ 18}, {0, 0, 255 ^ 254}}},
        valueCase{"tile 0x11", cat({{0x0F, 0x11}, xorXY}), {{130, 3, 4 ^ 6}, {1, 129, 2 ^ 2}}},
        valueCase{"tile 0x88 repeats one value", cat({{0x0F, 0x88}, rowsY}), {{9, 200, 0}}},
        valueCase{"displace 0x99 by 255 wraps to up and left",
                  cat({{0x0D, 0x99, 255, 255}, xorXY, fill(255), fill(255)}),
                  {{10, 20, 9 ^ 19}, {0, 0, 255 ^ 255}}},
        valueCase{"displace 0x99 by 128, map 2",
                  cat({{0x0D, 0x99, 0, 255}, xorXY, fill(2), fill(2)}),
                  {{10, 20, 10 ^ 22}}},
        valueCase{"displace x mode 2 never moves",
                  cat({{0x0D, 0xA0, 255, 255}, xorXY, fill(255)}),
                  {{10, 20, 10 ^ 20}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// [SECTION] random generators (the values that need no drawing)
INSTANTIATE_TEST_SUITE_P(
    random, operatorValues,
    ::testing::Values(
        valueCase{
            "fractal noise with reduction 6", {0x0C, 9, 0x33, 6}, {{0, 0, 127}, {99, 7, 127}}},
        valueCase{"fractal noise with reduction 255", {0x0C, 9, 0x33, 255}, {{50, 50, 127}}},
        valueCase{"cells mode 3 without points", {0x06, 1, 3, 0}, {{0, 0, 255}, {9, 9, 255}}},
        valueCase{"cells mode 0 without points", {0x06, 1, 0, 0}, {{0, 0, 0}}},
        valueCase{"cells mode 7", {0x06, 1, 7, 20}, {{0, 0, 0}, {9, 9, 0}}},
        valueCase{"blocks with low = high", {0x07, 1, 0x44, 33, 33}, {{0, 0, 33}, {200, 9, 33}}},
        valueCase{"dots with count 0", {0x0A, 1, 0, 0, 40}, {{0, 0, 0}}},
        valueCase{"glow with count 0", {0x0B, 1, 0, 40}, {{0, 0, 0}}},
        valueCase{"plasma starts at 127", {0x02, 9, 1}, {{0, 0, 127}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Neither program is checked against known values, only against the other. The hand-computed cases
// above are what tie the operators to actual numbers.
struct sameCase {
    const char* what;
    bytes a, b;
};

class operatorEquivalence : public ::testing::TestWithParam<sameCase> {};

// The random operators seed the generator from their own parameter byte, so evaluating a source
// twice, once per program, gives the same content and the order of the two runs does not matter.
TEST_P(operatorEquivalence, programsAgree)
{
    const sameCase& c = GetParam();
    auto a = testing::evalOne(c.a);
    auto b = testing::evalOne(c.b);
    // Compares the whole channel, so a difference in a single pixel fails the case.
    EXPECT_EQ(std::memcmp(a->v, b->v, channelBytes), 0) << c.what;
}

// Several pairs replace a parameter by a constant map: with the parameter at 0 the operator reads
// an extra input, and a map filled with v must act like the parameter v. For blur and sharpen the
// map gives the pass count in its top three bits: 31 >> 5 = 0, 0x3F >> 5 = 1 and 0xE0 >> 5 = 7.
INSTANTIATE_TEST_SUITE_P(
    texgen, operatorEquivalence,
    ::testing::Values(
        sameCase{"remap 255 0 is invert", cat({{0x1E, 255, 0}, plasma}), cat({{0x15}, plasma})},
        sameCase{"bands 0x81 is invert", cat({{0x12, 0x81}, plasma}), cat({{0x15}, plasma})},
        sameCase{"brightness 127 is the identity", cat({{0x1C, 127}, plasma}), plasma},
        sameCase{"lightness 128 is the identity", cat({{0x1A, 128}, plasma}), plasma},
        sameCase{"combine 1 equals combine 7", cat({{0x14, 1}, plasma, xorXY}),
                 cat({{0x14, 7}, plasma, xorXY})},
        sameCase{"blur 9 equals blur 8", cat({{0x18, 9}, plasma}), cat({{0x18, 8}, plasma})},
        sameCase{"blur by a map below 32 is the identity", cat({{0x18, 0}, plasma, fill(31)}),
                 plasma},
        sameCase{"blur by a map of 0x20 is one pass", cat({{0x18, 0}, plasma, fill(0x3F)}),
                 cat({{0x18, 1}, plasma})},
        sameCase{"sharpen by a map of 0xE0 is seven passes", cat({{0x19, 0}, plasma, fill(0xE0)}),
                 cat({{0x19, 7}, plasma})},
        sameCase{"edge kernel 9 acts as kernel 0", cat({{0x17, 9}, plasma}),
                 cat({{0x17, 0}, plasma})},
        sameCase{"scroll 0 0 is the identity", cat({{0x10, 0, 0}, plasma}), plasma},
        sameCase{"tile 0x00 is the identity", cat({{0x0F, 0x00}, plasma}), plasma},
        sameCase{"displace without maps is the identity", cat({{0x0D, 0x00, 99, 99}, plasma}),
                 plasma},
        sameCase{"swirl 127 is the identity", cat({{0x0E, 100, 60, 200, 127}, plasma}), plasma},
        sameCase{"swirl with diameter 1 is the identity", cat({{0x0E, 100, 60, 1, 200}, plasma}),
                 plasma},
        sameCase{"motion blur direction map of 64 equals direction 64",
                 cat({{0x1B, 5, 0}, plasma, fill(64)}), cat({{0x1B, 5, 64}, plasma})},
        sameCase{"curve 7 copies the source", cat({{0x16, 7}, plasma}), plasma},
        sameCase{"contrast by a map equals contrast 200", cat({{0x1D, 0}, plasma, fill(200)}),
                 cat({{0x1D, 200}, plasma})},
        sameCase{"noise grid nibble 9 is nibble 0", {0x05, 4, 0x39}, {0x05, 4, 0x30}},
        sameCase{"fractal noise nibble 12 is nibble 8", {0x0C, 4, 0xC2, 3}, {0x0C, 4, 0x82, 3}},
        sameCase{"dots blend 1 on a cleared channel, one dot, as blend 0",
                 {0x0A, 5, 1, 1, 30},
                 {0x0A, 5, 0, 1, 30}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// The draw count matters because the generator is shared state: an extra draw would shift every
// later value from the same seed.
TEST(texgenRandom, plasmaDrawsOncePerSquare)
{
    qev::srand(9);
    // 21845 is 1 + 4 + 16 + ... + 4^7, one draw for each square as the 256-pixel square is
    // quartered down to squares of side 2.
    for (int i = 0; i < 21845; ++i)
        qev::rand();
    // This is draw number 21846, the first one the plasma must leave unused.
    const int next = qev::rand();
    // The image is discarded; only the state left in the generator counts. The operator seeds
    // itself with its byte 9, the same seed as above, so both sequences start at the same point.
    testing::evalOne({0x02, 9, 1});
    EXPECT_EQ(qev::rand(), next);
}

// The two destinations start with opposite contents. If the operator read a pixel before setting
// it, or left one unwritten, the results would differ.
TEST(texgenRandom, plasmaDoesNotDependOnTheDestination)
{
    channel a, b;
    std::memset(a.v, 0, sizeof a.v);
    std::memset(b.v, 0xFF, sizeof b.v);
    const int p[2] = {3, 2};
    // Called directly, since evalOne offers no way to choose what the destination holds
    // beforehand. Plasma has no input trees, hence the null pointer.
    opPlasma(a, p, nullptr);
    opPlasma(b, p, nullptr);
    EXPECT_EQ(std::memcmp(a.v, b.v, channelBytes), 0);
}

TEST(texgenRandom, noiseOnAFullGridIsTheGridItself)
{
    // Grid 0x88: one grid value per pixel, t = 0 everywhere, so each byte is
    // trunc(((r - 16383.5) / 16383.5 + 1) * 127) for the draw of that pixel, row-major.
    auto out = testing::evalOne({0x05, 77, 0x88});
    // Seeding again after the operator has run replays its draws from the first one. Doing it
    // before evalOne would be useless, because the operator advances the same generator.
    qev::srand(77);
    // These bits are 2^-14 * (1 + 2^-15), the float nearest to 1 / 16383.5. Spelling them out
    // fixes the rounding, which matters because the bytes below must match exactly.
    const float scale = std::bit_cast<float>(0x38800100u);
    for (int i = 0; i < channelBytes; ++i) {
        // A draw of 0 gives g = -1 and so byte 0; a draw of 16384 gives g just above 0 and byte
        // 127.
        const float g = ((static_cast<float>(qev::rand()) - 16383.5f) * scale) * 1.0f;
        // The clamp comes before the conversion to int, which then drops the fraction. Rounding to
        // nearest instead would put many pixels off by one.
        const float f = std::clamp((g + 1.0f) * 127.0f, 0.0f, 255.0f);
        // ASSERT stops at the first wrong pixel; one missed draw would otherwise report nearly the
        // whole channel.
        ASSERT_EQ(out->v[i], static_cast<int>(f)) << "pixel " << i;
    }
}

TEST(texgenRandom, noiseGridZeroIsConstant)
{
    auto out = testing::evalOne({0x05, 12, 0x00});
    // With one grid value for the whole channel, interpolation runs between equal ends. The value
    // itself is not checked here, only that it is the same everywhere.
    EXPECT_TRUE(std::all_of(out->v, out->v + channelBytes, [&](auto v) { return v == out->v[0]; }));
}

TEST(texgenRandom, noiseOneGridRowIsConstantDownColumns)
{
    // The high nibble sets the columns and the low nibble the rows: 4 gives 16 columns of 16
    // pixels, 0 gives a single row.
    auto out = testing::evalOne({0x05, 12, 0x40});
    // Column 37 lies inside the cell from 32 to 47, so the check covers an interpolated column and
    // not just one on a grid line.
    for (int y = 1; y < 256; ++y)
        ASSERT_EQ(out->at(37, y), out->at(37, 0));
    // Columns 0 and 40 fall in different cells. Without this check a constant channel would pass
    // the loop above.
    EXPECT_NE(out->at(0, 0), out->at(40, 0));
}

TEST(texgenRandom, blocksTakeOneDrawEach)
{
    qev::srand(5);
    // Declarators are evaluated from left to right, so r0 is the first draw. As arguments of one
    // function call the three draws would have no fixed order.
    const int r0 = qev::rand(), r1 = qev::rand(), r2 = qev::rand();
    // Two blocks across, one down: values low + r % (high - low).
    auto out = testing::evalOne({0x07, 5, 0x10, 10, 20});
    // High is exclusive: a remainder by 20 - 10 gives values from 10 to 19.
    EXPECT_EQ(out->at(0, 0), 10 + r0 % 10);
    // The last pixel of the left block, in the bottom row: the block is 128 pixels wide and, with
    // a low nibble of 0, the full 256 high.
    EXPECT_EQ(out->at(127, 255), 10 + r0 % 10);
    // The first pixel of the right block must already hold the second draw.
    EXPECT_EQ(out->at(128, 0), 10 + r1 % 10);
    // high below low: the remainder stays non-negative and the value wraps above 255.
    auto wrapped = testing::evalOne({0x07, 5, 0x00, 250, 10});
    // The span is 10 - 250 = -240, and in C++ a remainder takes the sign of the dividend, so r0 %
    // -240 equals r0 % 240. A remainder of 100 gives 350, stored as 350 & 255 = 94.
    EXPECT_EQ(wrapped->at(9, 9), (250 + r0 % 240) & 255);
    (void)r2;
}

TEST(texgenRandom, dotAndGlowCentresComeFromTwoDraws)
{
    qev::srand(3);
    // The horizontal position is drawn first. Swapping the two draws would mirror the centre
    // across the diagonal.
    const int cx = qev::rand() & 255, cy = qev::rand() & 255;
    // Diameter 8: radius 4; s = 1 - d / 4, s * s * 255.
    auto dots = testing::evalOne({0x0A, 3, 0, 1, 8});
    EXPECT_EQ(dots->at(cx, cy), 255);
    // Two pixels away s = 1 - 2 / 4 = 0.5, and 0.25 * 255 = 63.75 is truncated to 63.
    EXPECT_EQ(dots->at(cx + 2, cy), 63);
    // At the full radius s is 0, so the leftmost column adds nothing even though it belongs to the
    // square.
    EXPECT_EQ(dots->at(cx - 4, cy), 0);
    EXPECT_EQ(dots->at(cx + 4, cy), 0) << "the square stops at rad - 1";
    // Size 16: A = 128, B = 0.25: 32 at the centre, 16 one pixel away.
    auto glow = testing::evalOne({0x0B, 3, 1, 16});
    // The peak is A * B = 128 * 0.25 = 32.
    EXPECT_EQ(glow->at(cx, cy), 32);
    EXPECT_EQ(glow->at(cx, cy + 1), 16);
    // 8 pixels is half the size of 16, and the glow has ended there.
    EXPECT_EQ(glow->at(cx + 8, cy), 0);
}

// With a single point the distance has one minimum and one maximum. On a wrapping 256-pixel
// texture the farthest pixel is 128 away on both axes, and the output must span the full 0 to 255
// between the two.
TEST(texgenRandom, cellsOfOnePointRunFromThePointToItsAntipode)
{
    qev::srand(8);
    const int px = qev::rand() & 255, py = qev::rand() & 255;
    auto near = testing::evalOne({0x06, 8, 0, 1});
    EXPECT_EQ(near->at(px, py), 0);
    // px + 128 can pass 255, so this relies on at() wrapping its coordinates.
    EXPECT_EQ(near->at(px + 128, py + 128), 255);
    // Mode 1 is the reverse of mode 0: brightest at the point, black at the antipode. The seed is
    // the same, so the point has not moved.
    auto far = testing::evalOne({0x06, 8, 1, 1});
    EXPECT_EQ(far->at(px, py), 255);
    EXPECT_EQ(far->at(px + 128, py + 128), 0);
}

TEST(texgenSpatial, bilinearTruncatesTowardZero)
{
    // The braces zero the channel. Row 1 is therefore 0, and as v is 0 in all the calls below it
    // must not contribute.
    channel src{};
    src.at(0, 0) = 100;
    src.at(1, 0) = 200;
    // Column 255 is the left neighbour of column 0 through wrapping, and its value tells
    // truncation from rounding down. Truncation gives 100 - 0.25 * (200 - 100) = 75 for u = -0.25,
    // while rounding down would blend this 40 in and give 0.25 * 40 + 0.75 * 100 = 85.
    src.at(255, 0) = 40;
    // u = -0.25: iu = 0 and fu = -0.25, extrapolating from (0, 0) and (1, 0).
    EXPECT_EQ(sampleBilinear(-0.25f, 0.0f, src), 75.0f);
    // The halfway point between 100 and 200. The inputs are exact in binary, so the floats can be
    // compared with EXPECT_EQ.
    EXPECT_EQ(sampleBilinear(0.5f, 0.0f, src), 150.0f);
    // A whole negative coordinate leaves no fraction, so the sample is just the wrapped column
    // 255.
    EXPECT_EQ(sampleBilinear(-1.0f, 0.0f, src), 40.0f);
    // One full width to the right wraps back to column 0.
    EXPECT_EQ(sampleBilinear(256.0f, 0.0f, src), 100.0f);
}

// s is the horizontal and c the vertical component, with y growing downwards, so c = -1 points up.
// A quarter turn is 64 entries, which makes 256 for the full circle.
TEST(texgenSpatial, directionTablePointsUpRightDownLeft)
{
    const direction* table = directionTable();
    struct expected {
        int index;
        float s, c;
    };
    for (const expected& e :
         {expected{0, 0, -1}, expected{64, 1, 0}, expected{128, 0, 1}, expected{192, -1, 0}}) {
        // The tolerance allows for a computed sine or cosine that misses 0 or 1 by a little.
        EXPECT_NEAR(table[e.index].s, e.s, 1e-3) << e.index;
        EXPECT_NEAR(table[e.index].c, e.c, 1e-3) << e.index;
    }
    // Entry 0 must be exact, which the tolerance above would not show.
    EXPECT_EQ(table[0].c, -1.0f);
}

} // namespace
} // namespace qev::texgen
