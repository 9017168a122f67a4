/*
 * Joins the vertex buffer, an optional index buffer and a world matrix into one drawable object,
 * and reshapes indexed triangles on the CPU. The geometry methods walk the index chunks through
 * forEachTriangle and write into the chosen vertex copy. Of these methods only computeTexcoords
 * uploads; after computeNormals or spherify the caller must upload to see the result.
 */
#include "d3d/mesh.h"

#include "app/debuglog.h"
#include "app/exception.h"

#include <cmath>
#include <vector>

mesh::mesh(device* dev, int vertexCount, int indexCount, bool dynamic, int texcoordSets,
           bool colour)
    : indexed(false), dev(dev)
{
    worldMatrix.identity();
    debugLog("new vb");
    vertexBuffer =
        std::make_unique<vertexbuffer>(dev, vertexCount, dynamic, texcoordSets, colour, true);
    indexed = indexCount > 0;
    if (indexed) {
        debugLog("new ib");
        indexBuffer = std::make_unique<indexbuffer>(dev, indexCount);
        // The index buffer gets a plain pointer, while the mesh keeps ownership. Members are
        // destroyed in reverse order, so the index buffer goes first.
        indexBuffer->setVertexBuffer(vertexBuffer.get());
    }
    debugLog("identity");
    worldMatrix.identity();
}

void mesh::requireIndices() const
{
    if (!indexed)
        QEV_THROW_LOGIC();
}

void mesh::draw()
{
    dev->setWorld(worldMatrix);
    if (indexed)
        indexBuffer->draw();
    else
        vertexBuffer->drawTriangles(-1);
}

void mesh::computeNormals(bool reference)
{
    requireIndices();
    vertexbuffer& vb = *vertexBuffer;
    const int triangles = indexBuffer->indexCount / 3;
    auto at = [&](int v) {
        const float* p = vb.position(v, reference);
        return vec3(p[0], p[1], p[2]);
    };

    std::vector<vec3> faces(static_cast<std::size_t>(triangles));
    forEachTriangle([&](int t, const std::uint16_t* corners) {
        // Unit length gives each face the same weight whatever its area, and a degenerate triangle
        // adds zero. Corners (0,0,0), (1,0,0), (0,1,0) give (0, 0, 1).
        const vec3 p0 = at(corners[0]), p1 = at(corners[1]), p2 = at(corners[2]);
        (p0 - p1).cross(p0 - p2).normalised(faces[std::size_t(t)]);
    });

    // Clears the old normals first, because the next pass adds to what is there.
    for (int v = 0; v < vb.vertexCount; ++v) {
        float* n = vb.normal(v, reference);
        n[0] = n[1] = n[2] = 0.0f;
    }
    forEachTriangle([&](int t, const std::uint16_t* corners) {
        const vec3& f = faces[std::size_t(t)];
        for (int k = 0; k < 3; ++k) {
            float* n = vb.normal(corners[k], reference);
            n[0] += f.x;
            n[1] += f.y;
            n[2] += f.z;
        }
    });
    for (int v = 0; v < vb.vertexCount; ++v) {
        float* n = vb.normal(v, reference);
        vec3 unit;
        vec3(n[0], n[1], n[2]).normalised(unit);
        n[0] = unit.x;
        n[1] = unit.y;
        n[2] = unit.z;
    }
}

namespace {

// Raw (u, v, w) of mode 0, 2 or 3 for a position.
void rawTexcoord(int mode, const float* p, float out[3])
{
    const float x = p[0], y = p[1], z = p[2];
    switch (mode) {
    case 0: {
        // The angle plus pi/2 runs from 0 to pi, so out[0] covers 0 to 1 but the other two only 0
        // to 0.5.
        const float a = std::atan2(x, std::sqrt(y * y + z * z)) + 1.5707964f;
        const float b = std::atan2(y, std::sqrt(x * x + z * z)) + 1.5707964f;
        out[0] = b * 0.31830987f;
        out[1] = out[2] = a * 0.15915494f;
        return;
    }
    case 2:
        out[0] = std::atan2(y, x);
        out[1] = z * 0.1f;
        out[2] = y * 0.1f;
        return;
    default: {
        const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
        float u, v, w;
        // For (2, 2, 1) x wins the tie, giving u 0.1, v 0.2 and w 0.2.
        if (ax >= ay && ax >= az) {
            u = z, v = y, w = x;
        } else if (ay >= az) {
            u = x, v = z, w = y;
        } else {
            u = x, v = y, w = z;
        }
        out[0] = u * 0.1f;
        out[1] = v * 0.1f;
        out[2] = w * 0.1f;
        return;
    }
    }
}

} // namespace

void mesh::computeTexcoords(int mode, int byteOffset, bool reference, float offsetU, float offsetV,
                            float scaleU, float scaleV)
{
    if (mode < 0 || mode > 3)
        QEV_THROW_LOGIC();
    requireIndices();
    vertexbuffer& vb = *vertexBuffer;
    static const float cornerCoords[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}};
    // A shared vertex is written once per triangle using it. Modes 0, 2 and 3 depend on position
    // alone and repeat the same value; in mode 1 the last triangle in index order decides.
    forEachTriangle([&](int, const std::uint16_t* corners) {
        for (int k = 0; k < 3; ++k) {
            const int v = corners[k];
            float raw[3];
            if (mode == 1) {
                raw[0] = cornerCoords[k][0];
                raw[1] = cornerCoords[k][1];
                raw[2] = cornerCoords[k][2];
            } else {
                rawTexcoord(mode, vb.position(v, false), raw);
            }
            float* tc = vb.texcoord(byteOffset, v, reference);
            tc[0] = (offsetU + raw[0]) * scaleU;
            tc[1] = (offsetV + raw[1]) * scaleV;
            tc[2] = (offsetV + raw[2]) * scaleV;
        }
    });
    // Sends the working copy, so coordinates written to the reference copy need restoreWorking and
    // another upload to be drawn.
    vb.upload();
}

void mesh::spherify(float t, bool reference)
{
    requireIndices();
    vertexbuffer& vb = *vertexBuffer;
    const float keep = 1.0f - t, pull = t * t;
    for (int v = 0; v < vb.vertexCount; ++v) {
        float* p = vb.position(v, reference);
        const float length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (length == 0.0f)
            continue; // no direction to push along
        // The new length is t * t + (1 - t) * length: t 0.5 takes length 2 to 1.25, and length 1
        // to 0.75, so vertices already on the sphere dip inward midway.
        const float f = pull / length + keep;
        p[0] *= f;
        p[1] *= f;
        p[2] *= f;
    }
    // Moving the vertices makes the stored normals stale.
    computeNormals(reference);
}
