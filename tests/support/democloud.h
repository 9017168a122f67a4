// The demo's cloud as start-up fills it: reset, iso level 0.5, two splats, two diffusion steps.
// Shared by the GPU suite and the benchmarks.
#pragma once

#include "geometry/metamecklo.h"

inline void fillDemoCloud(densityvolume& v)
{
    v.reset();
    setIsoLevel(0.5f);
    v.splat(0.05f, 10.0f, {0.5f, 0.5f, 0.5f});
    v.splat(0.05f, 10.0f, {0.6f, 0.65f, 0.6f});
    v.step();
    v.step();
}
