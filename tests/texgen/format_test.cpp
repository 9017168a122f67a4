// The program format: how many bytes and subtrees each node consumes, the slot numbering of
// storing nodes, references, and the write-out into A8R8G8B8 pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/texgen/testing.h"

namespace qev::texgen {
namespace {

using testing::bytes;
using testing::cat;

const bytes fill10 = {0x01, 10}, fill20 = {0x01, 20}, fill50 = {0x01, 50};
const bytes fill100 = {0x01, 100}, fill200 = {0x01, 200}, fillMid = {0x21, 0xFF};
const bytes rows = {0x08, 0x80, 0x00}; // xor pattern with x masked out: value (x, y) = y

struct layoutCase {
    const char* what;
    bytes node;
    std::size_t length; // bytes the node consumes
    int x, y, value;    // one value of its result
};

class nodeLayout : public ::testing::TestWithParam<layoutCase> {};

TEST_P(nodeLayout, consumesItsBytesAndSubtrees)
{
    const layoutCase& c = GetParam();
    bytes program = c.node;
    program.push_back(0xEE); // a byte that belongs to no node
    std::size_t end = 0;
    auto out = testing::evalOne(program, &end);
    EXPECT_EQ(end, c.length);
    EXPECT_EQ(out->at(c.x, c.y), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    texgen, nodeLayout,
    ::testing::Values(
        layoutCase{"combine mode 0: one parameter, two inputs", cat({{0x14, 0}, fill10, fill20}), 6,
                   0, 0, 30},
        layoutCase{"combine mode 4: weight byte, k = 0 gives B * 255 >> 8",
                   cat({{0x14, 4, 0}, fill100, fill200}), 7, 3, 3, 199},
        layoutCase{"combine mode 10: key byte", cat({{0x14, 10, 10}, fill10, fill20}), 7, 0, 0, 10},
        layoutCase{"combine mode 6: a third input, the mask",
                   cat({{0x14, 6}, fill100, fill200, {0x01, 128}}), 8, 0, 0, 49 + 100},
        layoutCase{"blur 1: one input", cat({{0x18, 1}, fill50}), 4, 9, 9, 50},
        layoutCase{"blur 0: a pass map follows", cat({{0x18, 0}, fill50, fill200}), 6, 9, 9, 50},
        layoutCase{"lightness 0: an amount map follows (128: unchanged)",
                   cat({{0x1A, 0}, fill50, {0x01, 128}}), 6, 0, 0, 50},
        layoutCase{"motion blur direction 0: a direction map follows",
                   cat({{0x1B, 0, 0}, fill50, fill10}), 7, 0, 0, 0},
        // The slope of the map (y - (y+1) - y + (y-1)) / 2 = -1 moves the sample up one row when
        // it is a y map; an x map would move it along the row and leave the value y.
        layoutCase{"displace 0x08: the only map is a y map",
                   cat({{0x0D, 0x08, 0, 255}, rows, rows}), 10, 7, 5, 4},
        layoutCase{"displace 0x80: x map only", cat({{0x0D, 0x80, 255, 255}, rows, rows, rows}), 10,
                   7, 5, 5},
        layoutCase{"displace 0x88: both maps", cat({{0x0D, 0x88, 255, 255}, rows, rows, rows}), 13,
                   7, 5, 4},
        layoutCase{"fill mid: one ignored parameter", fillMid, 2, 0, 0, 128},
        layoutCase{"fill zero: no parameter", {0x00}, 1, 0, 0, 0},
        layoutCase{"normalize joint: four inputs", cat({{0x20}, fill10, fill10, {0x00}, fill20}), 8,
                   0, 0, 127}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(texgenSlots, numberedInPreOrderAcrossTrees)
{
    // Tree 1 stores an invert (slot 0) whose input stores a fill (slot 1); tree 2 adds a stored
    // 20 (slot 2) to slot 0; trees 3 and 4 refer to slots 1 and 2.
    const bytes program = cat({{0x55, 0x41, 10}, {0x14, 0}, {0x41, 20}, {0x80}, {0x81}, {0x82}});
    evaluator eval(program.data());
    channel out;
    std::size_t pos = 0;
    for (int tree = 0; tree < 4; ++tree)
        pos = eval.evalNode(pos, out);
    EXPECT_EQ(eval.registered(), (std::vector<std::size_t>{0, 1, 5}));
    EXPECT_EQ(eval.slot(0)->at(5, 5), 245);
    EXPECT_EQ(eval.slot(1)->at(5, 5), 10);
    EXPECT_EQ(eval.slot(2)->at(5, 5), 20);

    const auto pixels = testing::build(program.data());
    EXPECT_EQ(pixels[777], 0x14F5FF0Au) << "alpha slot 2, red slot 0, green 20 + 245, blue slot 1";
}

TEST(texgenSlots, storeAtARegisteredPositionGetsNoSlot)
{
    const bytes program = {0x41, 10, 0x41, 20};
    evaluator eval(program.data());
    channel out;
    eval.evalNode(0, out);
    eval.evalNode(0, out); // the same storing node again: already registered
    EXPECT_EQ(eval.registered().size(), 1u);
    eval.evalNode(2, out);
    ASSERT_EQ(eval.registered().size(), 2u);
    EXPECT_EQ(eval.slot(1)->at(0, 0), 20) << "the slot count did not advance for the repeat";
}

TEST(texgenSlots, referenceTreeIsAnExactCopy)
{
    // A stored plasma in tree 1, referenced by trees 2 to 4: all four bytes of a pixel agree.
    const bytes program = {0x42, 7, 3, 0x80, 0x80, 0x80};
    const auto pixels = testing::build(program.data());
    int distinct = 0;
    for (std::uint32_t p : pixels) {
        const std::uint32_t b = p & 0xFF;
        ASSERT_EQ(p, b * 0x01010101u);
        distinct += b != (pixels[0] & 0xFF);
    }
    EXPECT_GT(distinct, 1000) << "the plasma is not constant";
}

TEST(texgenPixels, treesGoToRedGreenBlueAlphaAndThePitchPaddingIsKept)
{
    const bytes program = {0x01, 0x0A, 0x01, 0x14, 0x01, 0x1E, 0x01, 0x28, 0xEE};
    std::vector<unsigned char> buffer(2048 * 257, 0xAB);
    EXPECT_EQ(buildTexture(program.data(), reinterpret_cast<std::uint32_t*>(buffer.data()), 2048),
              1);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 512; ++c) {
            const unsigned char* px = &buffer[r * 2048 + c * 4];
            if (c < 256) {
                ASSERT_EQ(px[0], 0x1E) << "blue, row " << r;
                ASSERT_EQ(px[1], 0x14);
                ASSERT_EQ(px[2], 0x0A);
                ASSERT_EQ(px[3], 0x28);
            } else {
                ASSERT_EQ(std::memcmp(px, "\xAB\xAB\xAB\xAB", 4), 0) << "padding, row " << r;
            }
        }
    for (int i = 256 * 2048; i < 257 * 2048; ++i)
        ASSERT_EQ(buffer[i], 0xAB) << "past the last row";
}

TEST(texgenPixels, storedProgramsSplitIntoTheirTrees)
{
    struct tree {
        const unsigned char* program;
        std::vector<std::size_t> ends;
    };
    for (const tree& t :
         {tree{marbleProgram, {34, 44, 54, 55}}, tree{ringsProgram, {13, 17, 21, 22}}}) {
        evaluator eval(t.program);
        channel out;
        std::size_t pos = 0;
        for (std::size_t end : t.ends) {
            pos = eval.evalNode(pos, out);
            EXPECT_EQ(pos, end);
        }
    }
}

} // namespace
} // namespace qev::texgen
