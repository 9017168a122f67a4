/*
 * Walks the grid cell by cell, sorts the eight corners of each cell by the iso level, and turns
 * the crossed edges into interpolated vertices that the lookup tables join into triangles. The
 * level is one variable shared by the whole program and is read once at the start of an
 * extraction. Neighbouring cells share no vertices: each computes its own, and each triangle
 * stores its own copies.
 */
#include "geometry/isosurface.h"

#include "geometry/mctables.h"

#include <algorithm>

namespace {

float currentIsoLevel = 0.5f;

// Central difference, not halved; a neighbour outside the grid is the border sample itself.
void gradientAt(const grid& g, int i, int j, int k, float out[3])
{
    // At i = 0 the pair is samples 0 and 1, so the difference spans one step instead of two and is
    // half as large for the same slope.
    const int il = std::max(i - 1, 0), ih = std::min(i + 1, g.nx - 1);
    const int jl = std::max(j - 1, 0), jh = std::min(j + 1, g.ny - 1);
    const int kl = std::max(k - 1, 0), kh = std::min(k + 1, g.nz - 1);
    out[0] = g.at(ih, j, k) - g.at(il, j, k);
    out[1] = g.at(i, jh, k) - g.at(i, jl, k);
    out[2] = g.at(i, j, kh) - g.at(i, j, kl);
}

} // namespace

float isolevel()
{
    return currentIsoLevel;
}

void setIsoLevel(float level)
{
    currentIsoLevel = level;
}

int extractIsoSurface(const grid& g, isoTriangle* store, int capacity, float scale)
{
    const float iso = currentIsoLevel;
    const float half[3] = {float(g.nx) / 2.0f, float(g.ny) / 2.0f, float(g.nz) / 2.0f};
    int written = 0;
    // Filled only for the edges in a cell's mask; the other slots keep values from earlier cells,
    // so a row of the triangle table must name no edge outside the mask.
    isoVertex edgeVertex[12];

    for (int z = 0; z < g.nz - 1; ++z)
        for (int y = 0; y < g.ny - 1; ++y)
            for (int x = 0; x < g.nx - 1; ++x) {
                float value[8];
                int cubeIndex = 0;
                for (int c = 0; c < 8; ++c) {
                    const std::uint8_t* o = marchingCubesCornerOffsets[c];
                    value[c] = g.at(x + o[0], y + o[1], z + o[2]);
                    if (value[c] < iso)
                        cubeIndex |= 1 << c;
                }
                const unsigned mask = marchingCubesEdgeTable[cubeIndex];
                if (mask == 0)
                    continue;

                for (int e = 0; e < 12; ++e) {
                    if (!(mask & (1u << e)))
                        continue;
                    const int a = marchingCubesEdgeCorners[e][0],
                              b = marchingCubesEdgeCorners[e][1];
                    const std::uint8_t* oa = marchingCubesCornerOffsets[a];
                    const std::uint8_t* ob = marchingCubesCornerOffsets[b];
                    // One end of a crossed edge is below iso and the other is not, so two numeric
                    // values differ and the divisor is not zero. With iso 0.5, 0.25 at a and 1.25
                    // at b, mu is 0.25.
                    const float mu = (iso - value[a]) / (value[b] - value[a]);
                    float ga[3], gb[3];
                    gradientAt(g, x + oa[0], y + oa[1], z + oa[2], ga);
                    gradientAt(g, x + ob[0], y + ob[1], z + ob[2], gb);
                    const int cell[3] = {x, y, z};
                    isoVertex& v = edgeVertex[e];
                    for (int axis = 0; axis < 3; ++axis) {
                        const float pa = float(cell[axis] + oa[axis]);
                        const float pb = float(cell[axis] + ob[axis]);
                        // Only the edge's own axis moves; the others stay exact even where
                        // mu is not finite (a NaN sample).
                        const float point = pa == pb ? pa : pa + mu * (pb - pa);
                        v.position[axis] = (point - half[axis]) * scale;
                        v.normal[axis] = -(ga[axis] + mu * (gb[axis] - ga[axis]));
                    }
                }

                const std::int8_t* row = marchingCubesTriangleTable[cubeIndex];
                for (int t = 0; row[t] != -1; t += 3) {
                    // A full store ends the whole extraction, so what gets lost is the part with
                    // the highest z.
                    if (written == capacity)
                        return written;
                    isoTriangle& out = store[written++];
                    out.vertex[0] = edgeVertex[row[t]];
                    out.vertex[1] = edgeVertex[row[t + 1]];
                    out.vertex[2] = edgeVertex[row[t + 2]];
                }
            }
    return written;
}
