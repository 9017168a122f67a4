/*
 * Runs a density field through two grids that take turns as source and target of the blur, then
 * turns the newest one into triangles for drawing. latestInA says which grid is newest; splats go
 * into grid B regardless, so they belong before the first step or after an even number of steps.
 * polygonise ends by clearing both grids, so the next surface starts from an empty field, while
 * draw can repeat the last one.
 */
#include "geometry/metamecklo.h"

#include "app/exception.h"

#include <new>

densityvolume::densityvolume(device* dev, int nx, int ny, int nz, float extentX, float extentY,
                             float extentZ, bool dynamic)
    : dev(dev), latestInA(false), dynamic(dynamic), maxVertices(dynamic ? 150000 : 500000),
      vertexCount(0), nx(nx), ny(ny), nz(nz), extentX(extentX), extentY(extentY), extentZ(extentZ)
{
    worldMatrix.identity();
    try {
        gridA = grid(nx, ny, nz);
        gridB = grid(nx, ny, nz);
        // Three vertices to a triangle: 150000 vertices give room for 50000 triangles, 500000 for
        // 166666.
        resizeZeroed(triangles, std::size_t(maxVertices / 3));
    } catch (const std::bad_alloc&) {
        QEV_THROW_D3D();
    }
    // A dynamic volume gets its GPU buffers now; another gets them when it is first filled.
    vertexBuffer = std::make_unique<vertexbuffer>(dev, maxVertices, dynamic, 1, false, dynamic);
    latestInA = false;
    setIsoLevel(1.0f);
}

void densityvolume::reset()
{
    latestInA = false;
    gridA.clear();
    gridB.clear();
}

void densityvolume::splat(float radius, float strength, const vec3& centre)
{
    splatGrid(gridB, radius, strength, centre);
}

void densityvolume::step()
{
    if (latestInA)
        blurGrid(gridB, gridA);
    else
        blurGrid(gridA, gridB);
    latestInA = !latestInA;
}

int densityvolume::polygonise()
{
    // World units per sample: 25 samples across an extent of 5.0 give 0.2.
    const float scale = 1.0f / (float(nx) / extentX);
    const grid& newest = latestInA ? gridA : gridB;
    const int n = extractIsoSurface(newest, triangles.data(), maxVertices / 3, scale);

    vertexbuffer& vb = *vertexBuffer;
    if (!dynamic) {
        vb.resize(3 * n);
        if (vb.chunkCount == 0)
            vb.createGpuBuffers();
    }
    latestInA = false;
    for (int t = 0; t < n; ++t)
        for (int k = 0; k < 3; ++k) {
            const isoVertex& src = triangles[std::size_t(t)].vertex[k];
            const int v = 3 * t + k;
            float* p = vb.position(v, false);
            float* nrm = vb.normal(v, false);
            float* tc = vb.texcoord(0, v, false);
            vec3 unit;
            // The normal is stored at unit length, while the gradient goes into the texture
            // coordinates unnormalised, so its length is kept there.
            vec3(src.normal[0], src.normal[1], src.normal[2]).normalised(unit);
            p[0] = src.position[0], p[1] = src.position[1], p[2] = src.position[2];
            nrm[0] = unit.x, nrm[1] = unit.y, nrm[2] = unit.z;
            tc[0] = src.normal[0], tc[1] = src.normal[1], tc[2] = src.normal[2];
        }
    vertexCount = 3 * n;
    vb.upload();
    reset();
    return n;
}

void densityvolume::draw()
{
    dev->setWorld(worldMatrix);
    vertexBuffer->drawTriangles(vertexCount / 3);
}
