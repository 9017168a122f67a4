/*
 * Fits the line in two passes, means first and then sums around them, and holds its slope to a
 * bound that tightens as the span grows.
 */
#include "tools/capture/growth.h"

growthVerdict judgeGrowth(const std::vector<memoryAt>& readings)
{
    const double n = double(readings.size());
    double meanFrame = 0, meanMib = 0;
    for (const memoryAt& r : readings) {
        meanFrame += double(r.frame) / n;
        meanMib += r.mib / n;
    }
    // Left as plain sums: dividing both by n would cancel in the slope.
    double covariance = 0, variance = 0;
    for (const memoryAt& r : readings) {
        covariance += (double(r.frame) - meanFrame) * (r.mib - meanMib);
        variance += (double(r.frame) - meanFrame) * (double(r.frame) - meanFrame);
    }
    growthVerdict v;
    const double span = double(readings.back().frame - readings.front().frame);
    v.perThousandFrames = variance > 0 ? 1000.0 * covariance / variance : 0.0;
    // Over 16,000 frames this is 1000 * 2 * 0.4 / 16000 = 0.05.
    v.bound = span > 0 ? 1000.0 * 2.0 * memorySwingMiB / span : 0.0;
    v.grew = v.perThousandFrames > v.bound;
    return v;
}
