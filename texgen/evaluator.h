// The evaluator of texture programs and its node cache, for one build.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "texgen/program.h"

namespace qev::texgen {

// Evaluates nodes of one program, eagerly, depth-first, left to right. Each input gets its own
// channel, released as soon as its consumer's operator returns. Storing nodes keep a copy of
// their result in the next slot of the cache, numbered in the order evaluation enters them.
//
// The program is trusted (no length). Malformed programs that the checked entry rejects still
// evaluate without touching memory outside the cache: a reference to an empty slot reads zeros,
// a store past slot 127 or at an already registered position is not stored, an index that names
// no operator yields zeros.
class evaluator {
public:
    explicit evaluator(const unsigned char* program) : program(program) {}
    ~evaluator();

    // Evaluates the node at offset pos into dst; returns the offset after the node's encoding.
    std::size_t evalNode(std::size_t pos, channel& dst);

    // The registry of storing positions, in slot order, and a slot's channel (null if empty).
    const std::vector<std::size_t>& registered() const { return cache.registry; }
    const channel* slot(int index) const { return cache.slots[index].get(); }

private:
    // Stored results for one build: a storing node's slot is its place in the registry.
    struct nodeCache {
        std::vector<std::size_t> registry; // program offsets of the storing nodes met so far
        std::unique_ptr<channel> slots[cacheSlots];
    };

    const unsigned char* program;
    nodeCache cache;
};

} // namespace qev::texgen
