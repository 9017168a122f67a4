// The generated "alcastone": a cube of 6 n x n quads (n from the polygon budget), welded along
// its band seams, blown onto the unit sphere, with smooth normals and texture coordinates.
//
//   meshgenerator gen(dev);
//   std::unique_ptr<mesh> stone(gen.generateAlcastone(6000, 1.0f, true, 1, false));
//
// The working copy of the result holds the sphere with mode-0 texture coordinates and is
// uploaded; the reference copy holds the same sphere with the cube's box-projected coordinates.
// The cube's layout is the CPU code of alcastone.h.
#pragma once

#include "d3d/dxdevice.h"
#include "d3d/mesh.h"
#include "geometry/alcastone.h"

class meshgenerator {
public:
    explicit meshgenerator(device* dev) : dev(dev) {}

    // A new mesh, owned by the caller. t is the spherify amount.
    mesh* generateAlcastone(int polygons, float t, bool dynamic, int texcoordSets, bool colour);
    // Refuses budgets below 12 and budgets whose 36 n^2 indices overflow one index chunk.
    mesh* buildCubeMesh(device* dev, int polygons, bool dynamic, int texcoordSets, bool colour);
    // The lowest vertex j < v whose working position lies on v's reference position, else v.
    int findCoincident(int vertex, vertexbuffer& vb);

    device* dev;
};
