/*
 * Makes a sphere out of a cube: the cube's vertices and indices are written and welded first, then
 * the mesh is pushed onto the sphere, given normals and texture coordinates, and uploaded again.
 * Positions go into the reference copy of the vertex buffer, and restoreWorking has to follow
 * before the working copy is read. Until a mesh is returned a unique_ptr owns it, so a throw on
 * the way frees it.
 */
#include "geometry/genmesh.h"

#include "app/debuglog.h"
#include "app/exception.h"

#include <memory>
#include <vector>

mesh* meshgenerator::generateAlcastone(int polygons, float t, bool dynamic, int texcoordSets,
                                       bool colour)
{
    debugLog("generating alcastone");
    std::unique_ptr<mesh> m(buildCubeMesh(dev, polygons, dynamic, texcoordSets, colour));
    debugLog("spherifys alcastone");
    m->spherify(t, true);
    debugLog("resettar bob");
    m->vertexBuffer->restoreWorking();
    debugLog("calcar normals");
    m->computeNormals(false);
    debugLog("calcar texcoords");
    m->computeTexcoords(0, 0, false, 1.0f, 1.0f, 2.0f, 2.0f);
    debugLog("updates");
    m->vertexBuffer->upload();
    debugLog("returns");
    return m.release();
}

mesh* meshgenerator::buildCubeMesh(device* onDevice, int polygons, bool dynamic, int texcoordSets,
                                   bool colour)
{
    // Twelve is two triangles on each of the six faces, the case n = 1.
    if (polygons < 12)
        QEV_THROW("keffo biatch, add more pollys, cheap bastard");
    const alcastoneSize size = alcastoneSizeFor(polygons);
    // The indices go contiguously into the first index chunk.
    if (size.indices > indexbuffer::chunkIndices)
        QEV_THROW_LOGIC();

    debugLog("new mesh");
    std::unique_ptr<mesh> m(
        new mesh(onDevice, size.vertices, size.indices, dynamic, texcoordSets, colour));
    debugLog("mesh created");

    vertexbuffer& vb = *m->vertexBuffer;
    writeCubePositions(size.n, reinterpret_cast<unsigned char*>(vb.position(0, true)), vb.stride);
    // findCoincident compares the two copies, so the working one has to hold the cube's positions
    // before the indices are written.
    vb.restoreWorking();
    // A vertex of a border quad is shared by up to six of them: search once per vertex (the
    // positions do not change while the indices are written, so the answers do not either).
    std::vector<int> welded(std::size_t(size.vertices), -1);
    writeCubeIndices(size.n, m->indexBuffer->chunk(0), [&](int v) {
        // -1 marks a vertex that has not been looked up yet; an answer is 0 or more.
        int& w = welded[std::size_t(v)];
        if (w < 0)
            w = findCoincident(v, vb);
        return w;
    });
    debugLog("jox satanas");
    m->indexBuffer->upload();
    m->computeTexcoords(3, 0, true, 1.0f, 1.0f, 1.0f, 1.0f);
    debugLog("joxat satanas");
    return m.release();
}

int meshgenerator::findCoincident(int vertex, vertexbuffer& vb)
{
    return findCoincidentPosition(
        vertex, reinterpret_cast<const unsigned char*>(vb.position(0, true)),
        reinterpret_cast<const unsigned char*>(vb.position(0, false)), vb.stride);
}
