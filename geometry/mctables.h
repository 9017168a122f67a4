// The marching-cubes lookup tables, indexed by the cube index of a cell (bit i set when the value
// at corner i lies below the iso level).
//
// Corners of the cell whose lowest sample is (x, y, z):
//   0 (x, y, z)      1 (x+1, y, z)      2 (x+1, y+1, z)      3 (x, y+1, z)
//   4 (x, y, z+1)    5 (x+1, y, z+1)    6 (x+1, y+1, z+1)    7 (x, y+1, z+1)
// Edges, each from its lower corner to its upper corner along one axis:
//   0 0-1 x   1 1-2 y   2 3-2 x   3 0-3 y   4 4-5 x   5 5-6 y   6 7-6 x   7 4-7 y
//   8 0-4 z   9 1-5 z  10 2-6 z  11 3-7 z
#pragma once

#include <cstdint>

// Bit e is set when edge e joins a corner below the iso level to one that is not.
extern const std::uint16_t marchingCubesEdgeTable[256];
// Edge numbers in groups of three, one group per triangle, ended by -1. The triangles wind so
// that the right-hand rule points toward the corners below the iso level.
extern const std::int8_t marchingCubesTriangleTable[256][16];
// The two corners of each edge: lower, then upper.
extern const std::uint8_t marchingCubesEdgeCorners[12][2];
// Offset of each corner from the cell's corner 0, in samples (x, y, z).
extern const std::uint8_t marchingCubesCornerOffsets[8][3];
