/*
 * Shapes a grid of floats by adding or subtracting round blobs and by averaging neighbours into a
 * second grid. Splats accumulate on what the cells already hold, so a reused grid needs clearing
 * before a new field is built. The blur never alters its source.
 */
#include "geometry/densityfield.h"

#include <algorithm>
#include <cmath>

void grid::clear()
{
    std::fill(cells.begin(), cells.end(), 0.0f);
}

void splatGrid(grid& g, float radius, float strength, const vec3& centre)
{
    const double r2 = double(radius) * double(radius);
    const double reach2 = 10.0 * r2; // beyond d^2 = 10 r^2 the falloff is below zero
    const double k = 1.0 / r2;
    const double magnitude = std::fabs(double(strength));
    // Subtracting the value at the reach makes the falloff end at zero without a step. For
    // strength 10 the offset is 10 / 11 = 0.909, leaving 9.09 at the centre and 4.09 at distance
    // r.
    const double offset = magnitude / (reach2 * k + 1.0);
    const double cx = centre.x, cy = centre.y, cz = centre.z;

    // y outermost, then z, then x: whole slabs and rows out of reach are skipped.
    for (int y = 0; y < g.ny; ++y) {
        // Each axis needs at least two cells, as a single one would divide 0 by 0.
        const double v = double(y) / double(g.ny - 1);
        const double dy2 = (v - cy) * (v - cy);
        if (dy2 > reach2)
            continue;
        for (int z = 0; z < g.nz; ++z) {
            const double w = double(z) / double(g.nz - 1);
            const double dyz2 = dy2 + (w - cz) * (w - cz);
            if (dyz2 > reach2)
                continue;
            for (int x = 0; x < g.nx; ++x) {
                const double u = double(x) / double(g.nx - 1);
                const double d2 = dyz2 + (u - cx) * (u - cx);
                const double value = magnitude / (d2 * k + 1.0) - offset;
                if (value <= 0.0)
                    continue;
                float& cell = g.at(x, y, z);
                cell = float(strength > 0.0f ? double(cell) + value : double(cell) - value);
            }
        }
    }
}

void blurGrid(grid& destination, const grid& source)
{
    // The source's sizes index both grids, so the destination must match them, and it must be a
    // different grid or later cells would average already blurred neighbours.
    const int nx = source.nx, ny = source.ny, nz = source.nz;
    const std::ptrdiff_t sy = nx, sz = std::ptrdiff_t(nx) * ny;
    const float* src = source.cells.data();
    float* dst = destination.cells.data();
    for (int z = 1; z < nz - 1; ++z)
        for (int y = 1; y < ny - 1; ++y)
            for (int x = 1; x < nx - 1; ++x) {
                const std::ptrdiff_t centre = z * sz + y * sy + x;
                double sum = 0.0;
                for (int k = -1; k <= 1; ++k)
                    for (int j = -1; j <= 1; ++j) {
                        const float* row = src + centre + k * sz + j * sy;
                        sum += double(row[-1]);
                        sum += double(row[0]);
                        sum += double(row[1]);
                    }
                dst[centre] = float(sum * 0.037037037037037035);
            }
}
