// The density field of a volume: a 3D grid of floats, and the two operations that shape it.
//
//   grid g(25, 25, 25);           // cells allocated, zeroed here
//   splatGrid(g, 0.05f, 10.0f, {0.5f, 0.5f, 0.5f});
//   blurGrid(other, g);           // 27-cell box blur of the interior into `other`
//
// Pure CPU code: no device, no trace. The volume that owns two grids lives in metamecklo.h.
#pragma once

#include "d3d/math.h"

#include <vector>

class grid {
public:
    int nx = 0, ny = 0, nz = 0;
    // Cell (x, y, z) is entry (z * ny + y) * nx + x: x fastest, then y, then z.
    std::vector<float> cells;

    grid() = default;
    // Throws std::bad_alloc when the cells cannot be allocated; the volume turns that into its
    // own failure.
    grid(int nx, int ny, int nz) : nx(nx), ny(ny), nz(nz), cells(std::size_t(nx) * ny * nz) {}

    float& at(int x, int y, int z) { return cells[(std::size_t(z) * ny + y) * nx + x]; }
    float at(int x, int y, int z) const { return cells[(std::size_t(z) * ny + y) * nx + x]; }
    void clear();
};

// Adds (strength > 0) or subtracts (strength <= 0) the falloff
// |strength| * (1 / (1 + d^2 / r^2) - 1 / 11), which is zero from d = r * sqrt(10) on, around a
// centre in normalised coordinates (0..1 across the grid on each axis). Worked in double
// precision, stored as float.
void splatGrid(grid& g, float radius, float strength, const vec3& centre);

// destination := the mean of the 27 source cells around each interior cell (sum in double,
// times 1/27 in double, rounded to float). The outer layer of the destination keeps its
// contents; a grid thinner than 3 cells on any axis is left unchanged.
void blurGrid(grid& destination, const grid& source);
