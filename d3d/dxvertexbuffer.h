// Vertices kept twice on the CPU and mirrored into Direct3D buffers of at most 65535 vertices.
//
//   vertexbuffer vb(dev, count, dynamic, 1, false, true);   // layout, copies, GPU chunks
//   float* p = vb.position(i, false);   // edit the working copy (the reference copy keeps a rest
//   vb.upload();                        // shape); push every chunk whole; then draw
//   vb.drawTriangles(-1);
//
// Vertex layout, no gaps: position (3 floats), normal (3 floats), colour (D3DCOLOR, only when
// asked for), then `sets` texture-coordinate sets of 3 floats. A chunk holds 65535 vertices, a
// multiple of three, so no triangle of a list straddles two chunks; vertex i lives in chunk
// i / 65535. At most ten chunks: 655350 vertices. Uploads and draws allocate nothing.
#pragma once

#include "d3d/dxdevice.h"
#include "d3d/zeroed.h"

#include <vector>

class vertexbuffer {
public:
    static constexpr int chunkVertices = 65535;
    static constexpr int maxChunks = 10;
    static constexpr int maxVertices = chunkVertices * maxChunks;

    // Refuses counts below 0 or above maxVertices, and set counts outside 0..8. With createNow
    // false the GPU chunks wait for createGpuBuffers. The copies' contents start undefined.
    vertexbuffer(device* dev, int vertexCount, bool dynamic, int texcoordSets, bool colour,
                 bool createNow);
    ~vertexbuffer();
    vertexbuffer(const vertexbuffer&) = delete;
    vertexbuffer& operator=(const vertexbuffer&) = delete;

    // Creates the chunks for the current vertex count (none for a count of 0).
    void createGpuBuffers();
    // Copies the whole working copy into the chunks; nothing when there are none.
    void upload();
    // Declaration, chunk i as stream 0, no shaders: the fixed-function pipeline.
    void bind(int chunk);
    // Draws a triangle list over the chunks in order; -1 means vertexCount / 3.
    void drawTriangles(int triangles);
    // Draws a point list from the first chunk; at most its vertex count.
    void drawPoints(int points);

    // Addresses into the working copy (reference false) or the reference copy (true).
    float* position(int vertex, bool reference);
    float* normal(int vertex, bool reference);
    // Texture-coordinate set k is at byte offset 12 k.
    float* texcoord(int byteOffset, int vertex, bool reference);

    // The working copy := the reference copy.
    void restoreWorking();
    // Changes the vertex count, keeping the leading vertices of both copies; chunks that existed
    // are made again for the new count.
    void resize(int vertexCount);

    device* dev;
    zeroedVector<unsigned char> working;
    zeroedVector<unsigned char> reference;
    int totalBytes;
    int stride;
    int elementCount;
    D3DVERTEXELEMENT9 elements[3 + 8 + 1];
    IDirect3DVertexDeclaration9* declaration;
    int vertexCount;
    int positionOffset, normalOffset, texcoordOffset, colourOffset;
    int texcoordSets;
    bool dynamic;
    int chunkCount;
    int chunkVertexCounts[maxChunks];
    IDirect3DVertexBuffer9* chunks[maxChunks];

private:
    void allocateCopies(int count);
    void releaseChunks();
    unsigned char* copy(bool reference)
    {
        return reference ? this->reference.data() : working.data();
    }
};
