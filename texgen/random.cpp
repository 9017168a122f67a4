/*
 * Steps one file-local 32-bit state per draw; unsigned wraparound supplies the modulus of 2^32.
 */
#include "texgen/random.h"

namespace qev {

namespace {
std::uint32_t state = 0;
}

void srand(std::uint32_t seed)
{
    state = seed;
}

std::uint32_t randState()
{
    return state;
}

int rand()
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

} // namespace qev
