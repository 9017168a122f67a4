// Read-only views into the Direct3D 9 stand-in for tests, benchmarks and the capture tool's report.
//
// readBack gives the pixels of any colour surface (back buffer, render-target level) as 32-bit
// ARGB values, row 0 the top of the picture, the way the program's drawing put them there (at a
// render scale K, the back buffer and render targets give K times their width and height);
// formats without alpha read as alpha 0xFF, G16R16 gives the high bytes of R and G with blue 0.
// The counters let a benchmark show that redundant state costs no GL call and how many fixed-
// function programs a scene needs.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qev_d3d9 {

// Fills `argb` with the surface's width × height pixels (times K, see above), row by row from
// the top.
HRESULT readBack(IDirect3DSurface9* surface, std::vector<std::uint32_t>& argb);

// Number of fixed-function GL programs compiled by the live device (each state combination once).
int compiledProgramCount();
// Of those, the programs that did not build (their draws fail with D3DERR_DRIVERINTERNALERROR);
// only the fault seam makes one, so this is in the seamed flavour only (platform/core/faults.h).
int failedProgramCount();

// Number of GL calls the stand-in has issued since the process started.
std::uint64_t glCallCount();

// Number of GL objects (buffers, textures, framebuffers, programs, ...) the stand-in holds now.
long liveGlObjectCount();

// Bytes the live device's objects hold now, by owner: the system-memory copies the stand-in keeps
// (what Lock hands out), and the GL storage it asked for (what the driver holds for it, at the
// render scale; the driver's own overhead not counted).
struct memoryUse {
    std::size_t textureCopies = 0; // 2D textures' locked or kept levels
    std::size_t volumeCopies = 0;  // volume textures' levels
    std::size_t bufferCopies = 0;  // vertex and index buffers
    std::size_t surfaceCopies = 0; // system-memory surfaces (read-backs)
    std::size_t glTextures = 0;    // 2D and volume textures the program fills
    std::size_t glTargets = 0;     // render targets, the back buffer and depth buffers
    std::size_t glBuffers = 0;     // vertex and index buffers, and the device's stream buffers
};
memoryUse liveMemoryUse();

} // namespace qev_d3d9
