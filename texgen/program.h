// Reading the texture program format: one node's opcode and parameter bytes, and which input
// subtrees follow, read from operatorTable. The evaluator and the checker both walk programs
// through readNodeHeader, so the format is interpreted in one place.
#pragma once

#include <cstddef>

#include "texgen/operators.h"

namespace qev::texgen {

inline constexpr int cacheSlots = 128;

struct nodeHeader {
    bool reference = false; // a reference node: a copy of slot `slot`
    int slot = 0;
    bool store = false; // operator node with the store flag
    int index = 0;      // operator index 0..63
    const operatorRow* row = nullptr;
    int params[maxParams] = {};   // unread parameters stay 0 (opFillZero, opCombine's k)
    bool present[maxInputs] = {}; // which input positions have a subtree, in program order
    int positions = 0;            // input positions the operator receives
    std::size_t inputsAt = 0;     // offset of the first input subtree (or of the next node)
};

// Reads the node starting at offset pos of a program of `length` bytes. Returns false when the
// program ends before the opcode and parameter bytes are complete.
bool readNodeHeader(const unsigned char* program, std::size_t length, std::size_t pos,
                    nodeHeader& node);

} // namespace qev::texgen
