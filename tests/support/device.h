// The display layer's `device` wrapper on the shared gpu, filled by hand the way the display layer
// fills one (caps, present parameters, the back buffer and its depth surface as target 0), and
// its render targets read back.
#pragma once

#include "d3d/dxdevice.h"
#include "tests/support/gpu.h"

#include <cstdint>
#include <vector>

namespace qevtest {

// The wrapper of the shared gpu (made with the first call's options); ends the process with a
// message when no device can be made.
device* sharedDevice(const gpuOptions& options = {});

// The pixels of the wrapper's render target `target` (0 is the back buffer) as ARGB.
std::vector<std::uint32_t> readTarget(device* dev, int target = 0);

} // namespace qevtest
