/*
 * Keeps triangle indices in CPU arrays and mirrors them in Direct3D index buffers of the same
 * sizes. The constructor splits the count into chunks, creates both sides and uploads once. After
 * that, callers write through indexAt or chunk, call upload to copy every chunk across, and draw
 * with the vertex buffer they have tied; edits that were not uploaded are not drawn.
 */
#include "d3d/dxindexbuffer.h"

#include "app/debuglog.h"
#include "app/exception.h"

#include <cstring>
#include <new>

indexbuffer::indexbuffer(device* dev, int count)
    : dev(dev), indexCount(count), chunkIndexCounts{}, chunks{}, vertexBuffer(nullptr),
      chunkCount(1)
{
    if (count <= 0 || count > maxIndices)
        QEV_THROW_LOGIC();
    if (count <= chunkIndices) {
        chunkIndexCounts[0] = std::uint16_t(count);
    } else {
        // Rounds up: 100000 indices give 2 chunks, the first full and the last with 34465. For
        // 131070 the last chunk is also full, never empty.
        chunkCount = (count + chunkIndices - 1) / chunkIndices;
        for (int i = 0; i < chunkCount - 1; ++i)
            chunkIndexCounts[i] = chunkIndices;
        debugLog("nr indexbuffers = %d", chunkCount);
        const int last = count - (chunkCount - 1) * chunkIndices;
        chunkIndexCounts[chunkCount - 1] = std::uint16_t(last);
        debugLog("leftovers = %d", last);
    }
    for (int i = 0; i < chunkCount; ++i) {
        try {
            // resize fills with zeros, so the first upload sends defined data. No Direct3D buffer
            // exists yet, so a failure here has nothing to release.
            chunkArrays[i].resize(chunkIndexCounts[i]);
        } catch (const std::bad_alloc&) {
            QEV_THROW_LOGIC();
        }
    }

    debugLog("creating %d indexbuffers", chunkCount);
    try {
        for (int i = 0; i < chunkCount; ++i) {
            debugLog("creating indexbuffer %d, nr indexes for this = %d", i,
                     int(chunkIndexCounts[i]));
            if (dev->d3ddev->CreateIndexBuffer(UINT(chunkIndexCounts[i]) * 2, D3DUSAGE_WRITEONLY,
                                               D3DFMT_INDEX16, D3DPOOL_DEFAULT, &chunks[i],
                                               nullptr) != D3D_OK)
                QEV_THROW_D3D();
        }
        debugLog("indexbuffers created");
        upload();
    } catch (...) {
        // The destructor does not run when a constructor throws, so the buffers made so far are
        // released here; the rest are still null and are skipped.
        releaseChunks();
        throw;
    }
}

indexbuffer::~indexbuffer()
{
    releaseChunks();
}

void indexbuffer::releaseChunks()
{
    for (IDirect3DIndexBuffer9*& c : chunks)
        if (c) {
            c->Release();
            c = nullptr;
        }
}

std::uint16_t* indexbuffer::indexAt(int position)
{
    // Position 70000 is chunk 1, offset 4465. The position must lie in 0..indexCount - 1.
    const int k = position / chunkIndices;
    return &chunkArrays[k][std::size_t(position - chunkIndices * k)];
}

std::uint16_t* indexbuffer::chunk(int k)
{
    return chunkArrays[k].data();
}

void indexbuffer::setVertexBuffer(vertexbuffer* vb)
{
    vertexBuffer = vb;
}

void indexbuffer::upload()
{
    if (!chunks[0])
        return;
    for (int i = 0; i < chunkCount; ++i) {
        void* data = nullptr;
        // Offset and size 0 lock the whole buffer.
        if (chunks[i]->Lock(0, 0, &data, 0) != D3D_OK)
            QEV_THROW_D3D();
        std::memcpy(data, chunkArrays[i].data(), std::size_t(chunkIndexCounts[i]) * 2);
        chunks[i]->Unlock();
    }
}

void indexbuffer::draw()
{
    if (!vertexBuffer)
        QEV_THROW_LOGIC();
    vertexBuffer->bind(0);
    for (int i = 0; i < chunkCount; ++i) {
        if (dev->d3ddev->SetIndices(chunks[i]) != D3D_OK)
            QEV_THROW_D3D();
        // The division drops one or two leftover indices: a last chunk of 34465 draws 11488
        // triangles and ignores one index.
        if (dev->d3ddev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0,
                                              UINT(vertexBuffer->vertexCount), 0,
                                              UINT(chunkIndexCounts[i] / 3)) != D3D_OK)
            QEV_THROW_D3D();
    }
}
