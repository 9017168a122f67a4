// The demo clock, driven by a counter that the test sets: 1000 ticks per second.
#include "demo/clock.h"

#include <gtest/gtest.h>

namespace {

std::int64_t counter = 0;

BOOL readCounter(LARGE_INTEGER* value)
{
    value->QuadPart = counter;
    return TRUE;
}

BOOL readFrequency(LARGE_INTEGER* value)
{
    value->QuadPart = 1000;
    return TRUE;
}

class clock : public ::testing::Test {
protected:
    // Start-up: the first half at `begin`, the second `startup` ticks later.
    void start(std::int64_t begin, std::int64_t startup)
    {
        counter = begin;
        demo.startFirstHalf();
        counter += startup;
        demo.startSecondHalf();
    }
    democlock demo{readCounter, readFrequency};
};

TEST_F(clock, startsFromTheStartUpDurationAndCountsFromTheSecondHalf)
{
    start(5'000'000, 2500);
    EXPECT_DOUBLE_EQ(demo.smoothed, 2.5);
    EXPECT_EQ(demo.origin, 5'002'500);
    // The counter has only moved 20 ms since the origin: t may not fall below the start-up time.
    counter += 20;
    EXPECT_GE(demo.advance(), 2.5f);
    EXPECT_FLOAT_EQ(demo.t, 2.5f);
}

TEST_F(clock, aSteadyFramePeriodConvergesToNinePeriodsBehind)
{
    start(0, 0);
    for (int frame = 0; frame < 400; ++frame) {
        counter += 20;
        demo.advance();
    }
    const double raw = counter / 1000.0;
    EXPECT_NEAR(raw - demo.smoothed, 0.180, 1e-9);
    EXPECT_FLOAT_EQ(demo.t, static_cast<float>(demo.smoothed));
}

TEST_F(clock, aJumpIsClosedByTenPercentEachFrame)
{
    start(0, 1000);          // smoothed 1 s, origin 1000
    counter = 1000 + 11'000; // raw 11 s: a 10 s gap
    demo.advance();
    EXPECT_DOUBLE_EQ(demo.smoothed, 2.0);
    demo.advance();
    EXPECT_DOUBLE_EQ(demo.smoothed, 0.1 * 11.0 + 0.9 * 2.0);
}

TEST_F(clock, neverGoesBackWhenTheCounterStandsStillOrReadsLower)
{
    start(100'000, 3000);
    counter += 4000;
    demo.advance();
    const double reached = demo.smoothed;
    for (std::int64_t reading : {counter, counter - 3500, counter - 100'000, counter}) {
        counter = reading;
        const double before = demo.smoothed;
        demo.advance();
        EXPECT_GE(demo.smoothed, before) << "counter " << reading;
    }
    EXPECT_GE(demo.smoothed, reached);
}

TEST_F(clock, keepsDoublePrecisionLongAfterTheStart)
{
    // After a day of running, a 32-bit float could not hold millisecond steps; the smoothed time
    // (double) still moves by the filter's share of one frame.
    start(0, 0);
    counter = 86'400'000;
    for (int frame = 0; frame < 400; ++frame)
        demo.advance();
    const double before = demo.smoothed;
    counter += 1;
    demo.advance();
    EXPECT_NEAR(demo.smoothed - before, 0.1 * 0.001, 1e-9);
}

} // namespace
