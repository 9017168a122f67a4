// 16-bit triangle-list indices: a CPU copy in chunks of at most 65535 indices, each mirrored in
// its own Direct3D index buffer, all drawn against the first chunk of the tied vertex buffer.
//
//   indexbuffer ib(dev, count);      // CPU chunks and Direct3D chunks, uploaded once (unfilled)
//   ib.setVertexBuffer(&vb);
//   *ib.indexAt(p) = v; ...  ib.upload();
//   ib.draw();
//
// Index p lives in chunk p / 65535; 65535 is a multiple of three, so no triangle straddles two
// chunks. Indices reach vertices 0..65535 of the vertex buffer's first chunk only (base 0): the
// chunks keep each Direct3D buffer within 16-bit counts, they do not widen the vertex range.
#pragma once

#include "d3d/dxdevice.h"
#include "d3d/dxvertexbuffer.h"

#include <cstdint>
#include <vector>

class indexbuffer {
public:
    static constexpr int chunkIndices = 65535;
    static constexpr int maxChunks = 10;
    static constexpr int maxIndices = chunkIndices * maxChunks;

    // Refuses counts of 0 or less and above maxIndices.
    indexbuffer(device* dev, int indexCount);
    ~indexbuffer();
    indexbuffer(const indexbuffer&) = delete;
    indexbuffer& operator=(const indexbuffer&) = delete;

    std::uint16_t* indexAt(int position);
    std::uint16_t* chunk(int k);
    // Must precede draw; the vertex buffer is not owned.
    void setVertexBuffer(vertexbuffer* vb);
    void upload();
    void draw();

    device* dev;
    std::vector<std::uint16_t> chunkArrays[maxChunks];
    int indexCount;
    std::uint16_t chunkIndexCounts[maxChunks];
    IDirect3DIndexBuffer9* chunks[maxChunks];
    vertexbuffer* vertexBuffer;
    int chunkCount;

private:
    void releaseChunks();
};
