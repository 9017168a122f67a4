/*
 * Holds the current scale and a list of fine rasters, searched by size from the newest.
 */
#include "platform/core/renderscale.h"

#include <algorithm>
#include <vector>

namespace qev_platform {

namespace {

int scale = 1;
std::vector<fineRaster> published; // oldest first

} // namespace

bool setRenderScale(int k)
{
    if (k < 1 || k > maxRenderScale)
        return false;
    scale = k;
    return true;
}

int renderScale()
{
    return scale;
}

void publishFineRaster(const fineRaster& raster)
{
    // Removing the same bitmap's entry first keeps one per bitmap and makes a republished one the
    // newest.
    withdrawFineRaster(raster.coarse);
    published.push_back(raster);
}

void withdrawFineRaster(const std::uint32_t* coarse)
{
    std::erase_if(published, [&](const fineRaster& r) { return r.coarse == coarse; });
}

const fineRaster* findFineRaster(int width, int height)
{
    const auto found = std::find_if(published.rbegin(), published.rend(), [&](const fineRaster& r) {
        return r.width == width && r.height == height;
    });
    // Points into the vector, so a later publish or withdrawal can invalidate it.
    return found == published.rend() ? nullptr : &*found;
}

} // namespace qev_platform
