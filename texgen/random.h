// The program's pseudo-random generator: one process-wide linear congruential state.
//
// The texture generator, the noise volume and the tunnel's flicker all draw from it, and their
// results depend on this exact sequence, so it is ours rather than the C library's.
#pragma once

#include <cstdint>

namespace qev {

// Sets the state to seed.
void srand(std::uint32_t seed);

// The state now: srand with it later repeats the sequence from here.
std::uint32_t randState();

// state := state * 214013 + 2531011 (mod 2^32); returns bits 16..30 of the new state (0..32767).
int rand();

} // namespace qev
