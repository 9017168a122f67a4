// A vertex buffer, optionally an index buffer, and a world matrix, drawn together; plus the
// geometry operations on indexed triangle lists: smooth normals, texture coordinates in four
// mapping modes, and a blend of the positions toward the unit sphere.
//
//   mesh m(dev, vertices, indices, dynamic, 1, false);   // indices 0: a plain triangle list
//   ... fill positions and indices, upload ...
//   m.computeNormals(false);
//   m.draw();
//
// Triangle t is the index triple at 3t, 3t + 1, 3t + 2; its face normal follows the right-hand
// rule over that corner order. The geometry operations need an indexed mesh.
#pragma once

#include "d3d/dxdevice.h"
#include "d3d/dxindexbuffer.h"
#include "d3d/dxvertexbuffer.h"
#include "d3d/math.h"

#include <memory>

class mesh {
public:
    mesh(device* dev, int vertexCount, int indexCount, bool dynamic, int texcoordSets, bool colour);

    void draw();
    // Vertex normals of the working (false) or reference (true) copy: the normalised sum of the
    // face normals of the triangles using each vertex; an unused vertex gets (0, 0, 0).
    void computeNormals(bool reference);
    // Writes texture coordinates from the working copy's positions into the set at byteOffset of
    // the chosen copy, then uploads. Modes:
    //   0  spherical: u = (atan2(y, |(x, z)|) + pi/2) / pi, v = w = (atan2(x, |(y, z)|) + pi/2) /
    //   (2 pi)
    //      (the origin reads as direction 0 on both and gets u 0.5, v 0.25)
    //   1  per corner: (0,0,0), (1,0,0), (1,1,1) for corners 0, 1, 2
    //   2  cylindrical: u = atan2(y, x), v = z / 10, w = y / 10
    //   3  box: the dominant axis (ties to x, then y) becomes w, the other two u and v, all / 10
    // Then u = (offsetU + u) scaleU, v = (offsetV + v) scaleV, w = (offsetV + w) scaleV. Any
    // other mode is refused.
    void computeTexcoords(int mode, int byteOffset, bool reference, float offsetU, float offsetV,
                          float scaleU, float scaleV);
    // P := P (t^2 / |P| + 1 - t) on the chosen copy (a vertex at the origin stays there), then
    // computeNormals on it. t = 1 puts every vertex on the unit sphere.
    void spherify(float t, bool reference);

    bool indexed;
    device* dev;
    std::unique_ptr<vertexbuffer> vertexBuffer;
    std::unique_ptr<indexbuffer> indexBuffer;
    matrix worldMatrix;

private:
    void requireIndices() const;
    // Calls fn(t, corners) for each triangle in index order; corners points at its three vertex
    // numbers. Triangles never straddle index chunks, so each chunk is walked directly.
    template <class F>
    void forEachTriangle(F&& fn)
    {
        int t = 0;
        for (int k = 0; k < indexBuffer->chunkCount; ++k) {
            const std::uint16_t* corners = indexBuffer->chunk(k);
            for (int i = 0; i + 2 < indexBuffer->chunkIndexCounts[k]; i += 3)
                fn(t++, corners + i);
        }
    }
};
