// Pause, seek and step on the demo's clock, driven by a counter that the test sets (1000 ticks per
// second, 20 ms frames). The expectation is always a clock run without the command: shifted by
// the jump after a seek, and after a pause one whose counter did not see the time paused.
#include "player/playerclock.h"

#include <gtest/gtest.h>

namespace {

std::int64_t counter = 0;

BOOL readCounter(LARGE_INTEGER* value)
{
    value->QuadPart = counter;
    return TRUE;
}

// The reference clock's counter: the same, less the time that the player's clock spent paused.
std::int64_t pausedTicks = 0;
BOOL readReferenceCounter(LARGE_INTEGER* value)
{
    value->QuadPart = counter - pausedTicks;
    return TRUE;
}

BOOL readFrequency(LARGE_INTEGER* value)
{
    value->QuadPart = 1000;
    return TRUE;
}

class playerClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        pausedTicks = 0;
        for (democlock* c : {&demo, &reference}) {
            counter = 1'000'000;
            c->startFirstHalf();
            counter += 700;
            c->startSecondHalf();
        }
        run(50); // into the steady lag of 20 ms frames
    }
    // Frames of 20 ms on both clocks.
    void run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            counter += 20;
            demo.advance();
            reference.advance();
        }
    }
    democlock demo{readCounter, readFrequency};
    democlock reference{readReferenceCounter, readFrequency}; // no commands
    playerclock control{demo, readCounter};
};

TEST_F(playerClock, aSeekJumpsByExactlyItsDistanceAndKeepsTheLag)
{
    const double before = demo.smoothed;
    control.seekTo(before + 5.0);
    EXPECT_DOUBLE_EQ(demo.smoothed, before + 5.0);
    EXPECT_EQ(demo.t, float(before + 5.0));
    // No catch-up: every later frame is the unmoved clock's plus the jump.
    for (int i = 0; i < 30; ++i) {
        run(1);
        ASSERT_NEAR(demo.smoothed, reference.smoothed + 5.0, 1e-9) << "frame " << i;
    }
    control.seekTo(reference.smoothed - 0.5); // back, to before the first seek's start
    run(3);
    EXPECT_NEAR(demo.smoothed, reference.smoothed - 0.5, 1e-9);
}

// Below 0 and beyond the latest scene time a seek stops at the end (the counter's jump for 1e300
// s would overflow its 64 bits).
TEST_F(playerClock, seeksStopAtZeroAndAtTheLatestSceneTime)
{
    const struct {
        double asked, lands;
    } rows[] = {{-3.0, 0.0}, {1e10, latestSceneTime}, {1e300, latestSceneTime}, {-1e300, 0.0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.asked);
        control.seekTo(r.asked);
        EXPECT_EQ(demo.smoothed, r.lands);
        EXPECT_EQ(demo.t, float(r.lands));
        run(1);
        EXPECT_GE(demo.smoothed, r.lands);
        EXPECT_LT(demo.smoothed, r.lands + 0.1);
    }
}

TEST_F(playerClock, timePausedDoesNotCount)
{
    control.pause();
    EXPECT_TRUE(control.paused());
    counter += 7'000; // seven seconds on the counter, no frame drawn
    pausedTicks += 7'000;
    control.pause(); // a second pause changes nothing
    control.resume();
    EXPECT_FALSE(control.paused());
    control.resume(); // nor does resuming a clock that runs
    for (int i = 0; i < 10; ++i) {
        run(1);
        ASSERT_NEAR(demo.smoothed, reference.smoothed, 1e-9) << "frame " << i;
    }
}

TEST_F(playerClock, seekingWhilePausedLandsThereOnResume)
{
    control.pause();
    counter += 3'000;
    control.seekTo(40.0);
    counter += 3'000;
    control.seekTo(control.time() + 1.0 / 60.0); // a frame step
    EXPECT_DOUBLE_EQ(control.time(), 40.0 + 1.0 / 60.0);
    pausedTicks += 6'000;
    const double jump = 40.0 + 1.0 / 60.0 - reference.smoothed;
    control.resume();
    run(20);
    // The origin moves in whole ticks: 1/60 s is 16.67 of them, so within half a tick.
    EXPECT_NEAR(demo.smoothed, reference.smoothed + jump, 0.0005);
}

} // namespace
