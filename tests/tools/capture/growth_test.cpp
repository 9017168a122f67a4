// The long run's verdict: a line through the passes after the first, its slope held to what the
// memory's swing can make one of. The readings are what a run of passes of 2,000 frames prints.
#include "tools/capture/growth.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Readings at the end of passes 2 to `passes` of `pass` frames, resident memory as `at` says.
std::vector<memoryAt> run(int passes, long pass, const std::function<double(long)>& at)
{
    std::vector<memoryAt> readings;
    for (long frame = 2 * pass; frame <= passes * pass; frame += pass)
        readings.push_back({frame, at(frame)});
    return readings;
}

constexpr double kibPerFrame = 1.0 / 1024.0; // MiB

TEST(longRunGrowth, aLeakGrowsAndTheSwingDoesNot)
{
    const struct {
        const char* name;
        int passes;
        long pass;
        std::function<double(long)> at;
        bool grew;
    } cases[] = {
        {"flat", 10, 2000, [](long) { return 171.5; }, false},
        // Up and down by the swing, pass by pass.
        {"swinging", 10, 2000, [](long f) { return 171.5 + (f / 2000 % 2) * memorySwingMiB; },
         false},
        // The steepest a swing can look: low for the first half, high for the second.
        {"a step of the swing", 10, 2000,
         [](long f) { return f <= 10000 ? 171.5 : 171.5 + memorySwingMiB; }, false},
        {"a kilobyte a frame", 10, 2000, [](long f) { return 171.5 + f * kibPerFrame; }, true},
        // What passed the bound before: 4,000 bytes a frame over 6,000 frames, passes of 1,500.
        {"4000 bytes a frame", 4, 1500, [](long f) { return 171.5 + f * 4000.0 / 1048576.0; },
         true},
        {"a kilobyte a frame under the swing", 10, 2000,
         [](long f) { return 171.5 + f * kibPerFrame + (f / 2000 % 2) * memorySwingMiB; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const growthVerdict v = judgeGrowth(run(c.passes, c.pass, c.at));
        EXPECT_EQ(v.grew, c.grew) << v.perThousandFrames << " MiB per 1,000 frames, at most "
                                  << v.bound;
    }
    // The slope is the growth per 1,000 frames: a kilobyte a frame is 1000 / 1024 MiB.
    EXPECT_NEAR(
        judgeGrowth(run(10, 2000, [](long f) { return f * kibPerFrame; })).perThousandFrames,
        1000.0 / 1024.0, 1e-9);
    // Twice the swing over the 16,000 frames from the end of the second pass to the tenth.
    EXPECT_NEAR(judgeGrowth(run(10, 2000, [](long) { return 0.0; })).bound,
                2000.0 * memorySwingMiB / 16000.0, 1e-12);
}

} // namespace
