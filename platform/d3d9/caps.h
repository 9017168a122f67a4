// Limits of the stand-in, in one place: they size the device's state arrays and its checks.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace qev_d3d9::caps {

constexpr int MaxTextureStages = 8;      // texture stages and samplers
constexpr int MaxActiveLights = 8;       // lights enabled at once
constexpr int MaxStreams = 1;            // vertex streams the program feeds
constexpr int TextureCoordinateSets = 8; // texture-coordinate sets a vertex can carry
constexpr int RenderStateCount = 256;    // raw render-state array (the API's numbers stay below)
constexpr int StageStateCount = 33;      // raw texture-stage-state array per stage
constexpr int SamplerStateCount = 14;    // raw sampler-state array per sampler
constexpr UINT MaxTextureSize = 8192;    // 2D texture side, render targets included
constexpr UINT MaxVolumeExtent = 2048;   // 3D texture side

// The capabilities a device drawing at render scale `scale` reports: true values with the fault
// seam's overrides applied. MaxPointSize comes from the GL point-size range, probed once without
// a visible effect, in the program's pixels: at scale K a point is drawn K times larger.
D3DCAPS9 deviceCaps(int scale);

// The largest point the GL implementation draws, probed once (1 when no GL is available).
float probedMaxPointSize();
// Records the range read from a live device context, so no probe is needed later.
void recordMaxPointSize(float size);

} // namespace qev_d3d9::caps
