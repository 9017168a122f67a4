// The long run's verdict on memory. After its first pass every scene has made what it needs; from
// then on resident memory swings with the allocator's and the driver's heaps but does not climb.
// A line is fitted (least squares) through the resident memory at the end of each later pass, and
// its slope, the growth per 1,000 frames, is held to what the swing alone can make a slope of over
// the run: a leak of a kilobyte a frame is a megabyte per 1,000 frames, the swing over 16,000
// frames a few dozen kilobytes.
#pragma once

#include <vector>

struct memoryAt {
    long frame; // frames drawn when it was read
    double mib; // resident memory then
};

struct growthVerdict {
    double perThousandFrames = 0; // MiB, the fitted line's slope
    double bound = 0;             // MiB per 1,000 frames the swing allows
    bool grew = false;
};

// What resident memory moves by without a leak, measured over 20,000 frames.
constexpr double memorySwingMiB = 0.4;

// Readings after the first pass, at least three, in frame order. Data within a band of the swing's
// height can give a fitted slope of up to 1.5 times the band over the readings' span; the bound is
// twice the swing over that span.
growthVerdict judgeGrowth(const std::vector<memoryAt>& readings);
