// The checked entry for untrusted programs: every rejection names the offset and the reason and
// writes no pixel; well-formed programs build exactly as the unchecked entry does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/texgen/testing.h"

namespace qev::texgen {
namespace {

using testing::bytes;
using testing::cat;

// A program of `leaves` storing fills joined by opCombine nodes, as one balanced tree.
bytes storingTree(int leaves)
{
    // A leaf is a fill (0x01) with the store flag 0x40 set, so each one claims a slot. The caller
    // must ask for at least 1 leaf: 0 would split into 0 and 0 and never end.
    if (leaves == 1)
        return {0x41, 7};
    // Halving keeps the tree shallow, 9 levels for 129 leaves, so the slot limit is reached long
    // before the limit of 64 levels. The larger half comes last and each combine precedes its
    // inputs, so the last two bytes are always the last leaf. For 129 leaves that is 129 * 2 + 128
    // * 2 - 2 = offset 512.
    return cat({{0x14, 0}, storingTree(leaves / 2), storingTree(leaves - leaves / 2)});
}

// `levels` nested inverts around a fill: the root is at depth 1, the fill at depth levels + 1.
bytes nested(int levels)
{
    // The parentheses matter: they ask for `levels` copies of 0x15, where braces would list two
    // elements. An invert has no parameter byte, so each level costs one byte and the fill sits at
    // offset `levels`.
    bytes out(levels, 0x15);
    out.insert(out.end(), {0x01, 9});
    return out;
}

// Three one-byte trees (fill zero) that complete a program whose first tree is the one under test.
const bytes zeros3 = {0x00, 0x00, 0x00};

// The error is compared as a whole, so a case pins the offset as well as the wording.
struct rejection {
    const char* what;
    bytes program;
    std::string error;
};

class checkedRejects : public ::testing::TestWithParam<rejection> {};

TEST_P(checkedRejects, withOffsetAndReasonAndNoPixelWritten)
{
    const rejection& c = GetParam();
    // Filled with a marker value, so that a write to any pixel shows up after the call.
    std::vector<std::uint32_t> pixels(256 * 256, 0xDEADBEEF);
    std::string error;
    EXPECT_FALSE(
        buildTextureChecked(c.program.data(), c.program.size(), pixels.data(), 1024, error));
    EXPECT_EQ(error, c.error) << c.what;
    // The whole buffer is checked because some cases hold three valid trees before the bad byte. A
    // checker that built trees as it went would have written pixels by then.
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](auto p) { return p == 0xDEADBEEF; }));
}

// Offsets count from the first byte of the program. In the enclosing-slot case 0x54 takes slot 0
// and the fill at offset 2 takes slot 1. The reference 0x81 at offset 6 is therefore valid, while
// 0x80 at offset 7 names the root, which is still being evaluated. Truncated programs report their
// length as the offset.
INSTANTIATE_TEST_SUITE_P(
    texgen, checkedRejects,
    ::testing::Values(rejection{"index 19", cat({{0x13}, zeros3}),
                                "offset 0: operator index 19 names no operator"},
                      rejection{"index 19 with the store flag, nested", cat({{0x15, 0x53}, zeros3}),
                                "offset 1: operator index 19 names no operator"},
                      rejection{"index 34", cat({{0x22, 0x00}, zeros3}),
                                "offset 0: operator index 34 names no operator"},
                      rejection{"index 63 in tree 4",
                                {0x00, 0x00, 0x00, 0x3F},
                                "offset 3: operator index 63 names no operator"},
                      rejection{"129 storing nodes", cat({storingTree(129), zeros3}),
                                "offset " + std::to_string(storingTree(129).size() - 2) +
                                    ": more than 128 storing nodes"},
                      rejection{"reference to an empty slot", cat({{0x80}, zeros3}),
                                "offset 0: reference to empty slot 0"},
                      rejection{"reference past the stored slots",
                                {0x41, 1, 0x81, 0x00, 0x00},
                                "offset 2: reference to empty slot 1"},
                      rejection{"reference to the node's own slot", cat({{0x55, 0x80}, zeros3}),
                                "offset 1: reference to slot 0 before its node has finished"},
                      rejection{"reference to an enclosing node's slot",
                                cat({{0x54, 0x00, 0x41, 3}, {0x14, 0x00, 0x81, 0x80}, zeros3}),
                                "offset 7: reference to slot 0 before its node has finished"},
                      rejection{"empty program", {}, "offset 0: program ends before tree 1"},
                      rejection{"three trees", zeros3, "offset 3: program ends before tree 4"},
                      rejection{"missing parameter",
                                {0x00, 0x00, 0x00, 0x09, 1, 2},
                                "offset 6: program ends inside the node at offset 3"},
                      rejection{"combine without its weight byte",
                                {0x00, 0x00, 0x00, 0x14, 4},
                                "offset 5: program ends inside the node at offset 3"},
                      rejection{"missing input",
                                {0x00, 0x00, 0x00, 0x14, 0x00, 0x00},
                                "offset 6: program ends inside the node at offset 3"},
                      rejection{"missing optional map",
                                {0x00, 0x00, 0x00, 0x18, 0x00, 0x00},
                                "offset 6: program ends inside the node at offset 3"},
                      rejection{"65 levels", cat({nested(64), zeros3}),
                                "offset 64: nesting deeper than 64 levels"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(texgenChecked, acceptsTheLimitsAndBuildsAsTheUncheckedEntry)
{
    struct accepted {
        const char* what;
        bytes program;
    };
    // Each case sits just inside a limit. The reference 0xFF names slot 127, the last of 128, and
    // nested(63) puts its fill at depth 64. The bytes after the rings would be rejected if read as
    // a node, so checking must stop after tree 4.
    const std::vector<accepted> cases = {
        {"marble", bytes(marbleProgram, marbleProgram + sizeof marbleProgram)},
        {"rings with trailing bytes",
         cat({bytes(ringsProgram, ringsProgram + sizeof ringsProgram), {0x13, 0xFF}})},
        {"128 storing nodes, the last slot referenced",
         cat({storingTree(128), {0xFF}, {0x00, 0x00}})},
        {"64 levels", cat({nested(63), zeros3})},
    };
    for (const accepted& c : cases) {
        std::vector<std::uint32_t> pixels(256 * 256, 0xDEADBEEF);
        // Starts non-empty to show that success clears the message.
        std::string error = "stale";
        EXPECT_TRUE(
            buildTextureChecked(c.program.data(), c.program.size(), pixels.data(), 1024, error))
            << c.what << ": " << error;
        EXPECT_EQ(error, "") << c.what;
        EXPECT_EQ(pixels, testing::build(c.program.data())) << c.what;
    }
}

TEST(texgenChecked, everyTruncationOfAStoredProgramIsRejected)
{
    for (const bytes& program : {bytes(marbleProgram, marbleProgram + sizeof marbleProgram),
                                 bytes(ringsProgram, ringsProgram + sizeof ringsProgram)}) {
        // The full length is left out because it is the valid program. This needs the stored
        // arrays to end with the last byte of tree 4.
        for (std::size_t length = 0; length < program.size(); ++length) {
            std::vector<std::uint32_t> pixels(256 * 256, 0xDEADBEEF);
            std::string error;
            EXPECT_FALSE(buildTextureChecked(program.data(), length, pixels.data(), 1024, error))
                << length;
            // rfind with position 0 is a starts-with test. The rest of the message depends on
            // whether the cut falls between two trees or inside a node.
            EXPECT_EQ(error.rfind("offset " + std::to_string(length) + ": program ends ", 0), 0u)
                << length << ": " << error;
            EXPECT_EQ(pixels[0], 0xDEADBEEFu) << length;
        }
    }
}

TEST(texgenChecked, rejectsMissingBuffersAndShortPitches)
{
    std::vector<std::uint32_t> pixels(256 * 256);
    std::string error;
    EXPECT_FALSE(buildTextureChecked(nullptr, 4, pixels.data(), 1024, error));
    EXPECT_EQ(error, "offset 0: no program");
    // The program is valid here, so the message carries no offset.
    EXPECT_FALSE(buildTextureChecked(ringsProgram, sizeof ringsProgram, nullptr, 1024, error));
    EXPECT_EQ(error, "no pixels");
    // 1020 is one pixel short of a row of 256 * 4 bytes.
    EXPECT_FALSE(
        buildTextureChecked(ringsProgram, sizeof ringsProgram, pixels.data(), 1020, error));
    EXPECT_EQ(error, "pitch 1020 is below 1024 bytes");
}

TEST(texgenChecked, uncheckedEntryStaysInsideItsMemoryOnMalformedPrograms)
{
    // Not for untrusted use, but a reference to an empty slot reads zeros, an unknown operator
    // yields zeros, and a 129th storing node is not stored.
    const auto pixels =
        testing::build(cat({{0x81}, {0x13}, storingTree(129), {0x01, 0x28}}).data());
    // Trees 1 and 2 give zero red and green. Tree 3 adds fills of 7, and even 128 of them make
    // 896, so blue clamps to 255 with or without the last one. Alpha 0x28 shows that tree 4 was
    // still found at the right position.
    EXPECT_EQ(pixels[100], 0x280000FFu);
}

} // namespace
} // namespace qev::texgen
