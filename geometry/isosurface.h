// Marching-cubes extraction of a grid's iso-surface into a store of triangle records.
//
//   setIsoLevel(0.5f);
//   int n = extractIsoSurface(g, store, capacity, scale);   // store[0 .. n-1] filled
//
// A cell corner counts as inside when its value is below the iso level (strictly; NaN is never
// below). Each edge vertex carries the interpolated density gradient, negated, as its normal:
// it points from higher density toward lower, out of the blobs. Pure CPU code.
#pragma once

#include "geometry/densityfield.h"

// The program-wide iso level: 0.5 until set; constructing a volume sets it to 1.0.
float isolevel();
void setIsoLevel(float level);

struct isoVertex {
    float position[3];
    float normal[3];
};

// One triangle of the store: three vertices in emission order, 72 bytes.
struct isoTriangle {
    isoVertex vertex[3];
};
static_assert(sizeof(isoTriangle) == 72);

// Fills store from its start with the surface of g at the current iso level and returns the
// number of triangles written, at most capacity (further triangles are dropped). Sample (i, j, k)
// lies at ((i - nx/2) * scale, (j - ny/2) * scale, (k - nz/2) * scale) in world units.
// The gradient at a sample on the outer layer takes its missing neighbour clamped to the border.
int extractIsoSurface(const grid& g, isoTriangle* store, int capacity, float scale);
