/*
 * Fills one `device` wrapper from the shared gpu and reads its targets back, borrowing the gpu's
 * pointers without taking references of its own.
 */
#include "tests/support/device.h"

#include "tests/support/pixels.h"

namespace qevtest {

device* sharedDevice(const gpuOptions& options)
{
    // Never destroyed, like the gpu it wraps.
    static device* wrapper = [&] {
        // readyGpu ends the process on failure, so the pointers copied below come from a device
        // that was made.
        const gpu& g = readyGpu(options);
        auto* d = new device;
        d->d3ddev = g.dev;
        d->window = g.window;
        d->presentParameters = g.parameters;
        g.dev->GetDeviceCaps(&d->caps);
        d->targetSurfaces[0] = g.backBuffer;
        d->depthSurfaces[0] = g.depth;
        d->targetSizes[0][0] = float(g.parameters.BackBufferWidth);
        d->targetSizes[0][1] = float(g.parameters.BackBufferHeight);
        d->targetCount = 1;
        return d;
    }();
    return wrapper;
}

std::vector<std::uint32_t> readTarget(device* dev, int target)
{
    return readSurface(dev->targetSurfaces[target]);
}

} // namespace qevtest
