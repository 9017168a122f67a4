// The operator table, the node reader and the checker for untrusted programs.
#include <string>
#include <vector>

#include "texgen/program.h"
#include "texgen/texgen.h"

namespace qev::texgen {

// [SECTION] table
// Operators 0 and 1 share the fill routine: row 0 reads no byte, so the routine sees 0.
const operatorRow operatorTable[operatorIndices] = {
    {"opFillZero", opFill, 0, 0, optionalRule::none},
    {"opFill", opFill, 1, 0, optionalRule::none},
    {"opPlasma", opPlasma, 2, 0, optionalRule::none},
    {"opSineWaves", opSineWaves, 4, 0, optionalRule::none},
    {"opRadialGradient", opRadialGradient, 1, 0, optionalRule::none},
    {"opNoise", opNoise, 2, 0, optionalRule::none},
    {"opCells", opCells, 3, 0, optionalRule::none},
    {"opBlocks", opBlocks, 4, 0, optionalRule::none},
    {"opXorPattern", opXorPattern, 2, 0, optionalRule::none},
    {"opPattern", opPattern, 5, 0, optionalRule::none},
    {"opDots", opDots, 4, 0, optionalRule::none},
    {"opGlow", opGlow, 3, 0, optionalRule::none},
    {"opFractalNoise", opFractalNoise, 3, 0, optionalRule::none},
    {"opDisplace", opDisplace, 3, 1, optionalRule::displaceMaps},
    {"opSwirl", opSwirl, 4, 1, optionalRule::none},
    {"opTile", opTile, 1, 1, optionalRule::none},
    {"opScroll", opScroll, 2, 1, optionalRule::none},
    {"opClip", opClip, 3, 1, optionalRule::none},
    {"opBands", opBands, 1, 1, optionalRule::none},
    {nullptr, nullptr, 0, 0, optionalRule::none},
    {"opCombine", opCombine, 1, 2, optionalRule::combine},
    {"opInvert", opInvert, 0, 1, optionalRule::none},
    {"opCurve", opCurve, 1, 1, optionalRule::none},
    {"opEdge", opEdge, 1, 1, optionalRule::none},
    {"opBlur", opBlur, 1, 1, optionalRule::mapIfFirstZero},
    {"opSharpen", opSharpen, 1, 1, optionalRule::mapIfFirstZero},
    {"opLightness", opLightness, 1, 1, optionalRule::mapIfFirstZero},
    {"opMotionBlur", opMotionBlur, 2, 1, optionalRule::mapIfSecondZero},
    {"opBrightness", opBrightness, 1, 1, optionalRule::mapIfFirstZero},
    {"opContrast", opContrast, 1, 1, optionalRule::mapIfFirstZero},
    {"opRemap", opRemap, 2, 1, optionalRule::none},
    {"opNormalize", opNormalize, 0, 1, optionalRule::none},
    {"opNormalizeJoint", opNormalizeJoint, 0, 4, optionalRule::none},
    {"opFillMid", opFillMid, 1, 0, optionalRule::none},
    // 34..63 name no operator (value-initialised rows).
};

// [SECTION] node reader
bool readNodeHeader(const unsigned char* program, std::size_t length, std::size_t pos,
                    nodeHeader& node)
{
    // Starts from a value-initialised header, so parameters that a row does not read stay 0; that
    // is how row 0 hands 0 to the fill routine it shares with row 1.
    node = nodeHeader{};
    if (pos >= length)
        return false;
    const int opcode = program[pos++];
    // A set top bit makes the node a single-byte reference with the slot in the low seven bits:
    // 0x85 refers to slot 5. It has no parameters or inputs, so the next node starts right after
    // it.
    if (opcode & 0x80) {
        node.reference = true;
        node.slot = opcode & 0x7F;
        node.inputsAt = pos;
        return true;
    }
    // Bit 6 asks for the result to be stored and the low six bits pick the row: 0x58 is a storing
    // node with index 24, opBlur. Six bits cannot exceed 63, so the table lookup stays in range.
    node.store = (opcode & 0x40) != 0;
    node.index = opcode & 0x3F;
    node.row = &operatorTable[node.index];

    const operatorRow& row = *node.row;
    int params = row.params;
    if (row.optional == optionalRule::combine) {
        if (pos >= length)
            return false;
        // Peeks at the mode without advancing pos, because the mode decides whether a second byte
        // follows; the loop below reads it again and consumes it.
        node.params[0] = program[pos];
        if (combineReadsByte(node.params[0]))
            params = 2; // the weight or key byte
    }
    for (int i = 0; i < params; ++i) {
        if (pos >= length)
            return false;
        node.params[i] = program[pos++];
    }
    node.inputsAt = pos;

    // positions counts the input places the operator sees, while present marks those that have a
    // node in the program. An absent input takes no bytes but keeps its place, so later inputs do
    // not shift.
    node.positions = row.inputs;
    for (int i = 0; i < row.inputs; ++i)
        node.present[i] = true;
    switch (row.optional) {
    case optionalRule::none: break;
    case optionalRule::mapIfFirstZero:
        node.positions = 2;
        // Parameter 0 means that a map node follows the source: opBlur with byte 3 has one input,
        // with byte 0 it has two.
        node.present[1] = node.params[0] == 0;
        break;
    case optionalRule::mapIfSecondZero:
        node.positions = 2;
        node.present[1] = node.params[1] == 0;
        break;
    case optionalRule::combine:
        node.positions = 3;
        node.present[2] = combineReadsMask(node.params[0]);
        break;
    case optionalRule::displaceMaps:
        // A y map given without an x map still arrives in the y position.
        node.positions = 3;
        // Bits 7 and 3 only flag the maps; opDisplace takes its modes from bits 4 to 6 and 0 to 2.
        // Byte 0x08 gives a y map alone, with both modes 0.
        node.present[1] = (node.params[0] & 0x80) != 0;
        node.present[2] = (node.params[0] & 0x08) != 0;
        break;
    }
    return true;
}

// [SECTION] checker
namespace {

// Walks the program as the evaluator would, keeping only which slots exist and have finished.
class checker {
public:
    checker(const unsigned char* program, std::size_t length) : program(program), length(length) {}

    // Checks four trees laid end to end, each starting where the previous one stopped. Slots carry
    // over, so a later tree may refer to a node stored in an earlier one. Returns an empty string
    // on success, else the first failure.
    std::string run()
    {
        std::size_t pos = 0;
        for (int tree = 0; tree < 4; ++tree) {
            const bool complete =
                pos < length ? checkNode(pos, 1, pos, pos)
                             : fail(pos, "program ends before tree " + std::to_string(tree + 1));
            if (!complete)
                return error;
        }
        return {};
    }

private:
    bool fail(std::size_t offset, const std::string& reason)
    {
        error = "offset " + std::to_string(offset) + ": " + reason;
        return false;
    }

    // parent: the offset of the node whose input starts at pos (pos itself for a tree's root).
    bool checkNode(std::size_t pos, int depth, std::size_t parent, std::size_t& next)
    {
        // Tested before the node is read, so the recursion is bounded whatever the bytes say; a
        // root has depth 1.
        if (depth > maxProgramDepth)
            return fail(pos, "nesting deeper than " + std::to_string(maxProgramDepth) + " levels");
        nodeHeader node;
        // If pos is still inside the program, this node itself is cut short; otherwise its parent
        // lacks an input, so the parent is named.
        if (!readNodeHeader(program, length, pos, node))
            return fail(length, "program ends inside the node at offset " +
                                    std::to_string(pos < length ? pos : parent));
        if (node.reference) {
            if (node.slot >= static_cast<int>(registry.size()))
                return fail(pos, "reference to empty slot " + std::to_string(node.slot));
            // A slot is claimed before its inputs are walked, so a node inside those inputs could
            // name it; this rejects such a cycle. The size test above must come first, as it keeps
            // the index within finished.
            if (!finished[node.slot])
                return fail(pos, "reference to slot " + std::to_string(node.slot) +
                                     " before its node has finished");
            next = node.inputsAt;
            return true;
        }
        if (!node.row->function)
            return fail(pos, "operator index " + std::to_string(node.index) + " names no operator");
        int slot = -1;
        if (node.store) {
            bool known = false;
            for (std::size_t p : registry)
                known = known || p == pos;
            if (!known) {
                if (registry.size() == cacheSlots)
                    return fail(pos, "more than " + std::to_string(cacheSlots) + " storing nodes");
                // Slots are numbered in the order nodes begin, not end: when a storing node has a
                // storing input, the outer one gets slot 0 and the inner one slot 1.
                slot = static_cast<int>(registry.size());
                registry.push_back(pos);
            }
        }
        std::size_t at = node.inputsAt;
        // Each input's end becomes the next one's start through at, and the first failure stops
        // the walk with its message intact.
        for (int i = 0; i < node.positions; ++i)
            if (node.present[i] && !checkNode(at, depth + 1, pos, at))
                return false;
        if (slot >= 0)
            finished[slot] = true;
        next = at;
        return true;
    }

    const unsigned char* program;
    std::size_t length;
    // Offsets of the storing nodes; the index is the slot number.
    std::vector<std::size_t> registry;
    bool finished[cacheSlots] = {};
    std::string error;
};

} // namespace

} // namespace qev::texgen

std::string checkTextureProgram(const unsigned char* program, std::size_t length)
{
    // A null program of length 0 passes on to run, which reports that the program ends before tree
    // 1.
    if (!program && length > 0)
        return "offset 0: no program";
    return qev::texgen::checker(program, length).run();
}
