/*
 * Checks qev::rand three ways: against an independent copy of its recurrence, against first draws
 * worked out by hand, and against itself after reseeding.
 */
#include "texgen/random.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The recurrence written out independently, in 64-bit arithmetic reduced by hand.
int reference(std::uint64_t& state)
{
    // The modulus plays the part of a 32-bit state wrapping; the product stays below 2^50, so
    // nothing is lost before it.
    state = (state * 214013ull + 2531011ull) % 4294967296ull;
    return static_cast<int>((state / 65536ull) % 32768ull);
}

TEST(random, followsTheLinearCongruentialSequenceForEverySeed)
{
    for (std::uint32_t seed : {0u, 1u, 0xFFFFFFFFu, 12345u}) {
        qev::srand(seed);
        std::uint64_t state = seed;
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(qev::rand(), reference(state)) << "seed " << seed << " draw " << i;
    }
}

TEST(random, firstDrawsAfterSeedingWithZeroAndOne)
{
    // (0 * 214013 + 2531011) >> 16 = 38; then 7719, 21238.
    qev::srand(0);
    EXPECT_EQ(qev::rand(), 38);
    EXPECT_EQ(qev::rand(), 7719);
    EXPECT_EQ(qev::rand(), 21238);
    qev::srand(1);
    // (1 * 214013 + 2531011) >> 16 = 2745024 >> 16 = 41.
    EXPECT_EQ(qev::rand(), 41);
    EXPECT_EQ(qev::rand(), 18467);
}

TEST(random, reseedingRestartsTheSequence)
{
    qev::srand(7);
    const int a = qev::rand(), b = qev::rand();
    qev::srand(7);
    EXPECT_EQ(qev::rand(), a);
    EXPECT_EQ(qev::rand(), b);
}

} // namespace
