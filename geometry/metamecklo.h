// The density volume: two ping-pong grids, blobs splatted in, diffused, and its iso-surface
// extracted into a vertex buffer and drawn.
//
//   densityvolume cloud(dev, 25, 25, 25, 5.0f, 5.0f, 5.0f, true);   // iso level := 1.0
//   cloud.reset();
//   setIsoLevel(0.5f);
//   cloud.splat(0.05f, 10.0f, {0.5f, 0.5f, 0.5f});
//   cloud.step(); cloud.step();    // B -> A -> B
//   cloud.polygonise();            // surface into the vertex buffer; grids reset
//   cloud.draw();                  // any number of times
//
// The field work and the extraction are the CPU code of densityfield.h and isosurface.h; this
// class owns the grids, the triangle store and the vertex buffer, all allocated once.
#pragma once

#include "d3d/dxdevice.h"
#include "d3d/dxvertexbuffer.h"
#include "d3d/math.h"
#include "d3d/zeroed.h"
#include "geometry/densityfield.h"
#include "geometry/isosurface.h"

#include <memory>
#include <vector>

class densityvolume {
public:
    densityvolume(device* dev, int nx, int ny, int nz, float extentX, float extentY, float extentZ,
                  bool dynamic);

    // Both grids := 0; the newest values are in grid B.
    void reset();
    // Into grid B, whichever grid is newest; centre in normalised volume coordinates.
    void splat(float radius, float strength, const vec3& centre);
    // One diffusion pass from the newest grid into the other.
    void step();
    // Extracts the newest grid into the vertex buffer, keeps every triangle found, uploads, and
    // resets the volume. Returns the number of triangles now in the vertex buffer.
    int polygonise();
    void draw();

    std::unique_ptr<vertexbuffer> vertexBuffer;
    device* dev;
    bool latestInA;
    bool dynamic;
    grid gridA;
    grid gridB;
    zeroedVector<isoTriangle> triangles; // as many as the buffer holds; pages touched as found
    int maxVertices;                     // 150000 dynamic, 500000 otherwise
    int vertexCount;
    int nx, ny, nz;
    float extentX, extentY, extentZ;
    matrix worldMatrix;
};
