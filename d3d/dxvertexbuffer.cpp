/*
 * Keeps interleaved vertices in two CPU copies, working and reference, and mirrors the working one
 * into Direct3D buffers. The constructor fixes the stride and the vertex declaration; after that,
 * edits go through the address methods, upload copies the working bytes into the chunks, and the
 * draw methods bind a chunk and draw from it. Edits reach the GPU only through upload, so it has
 * to run between editing and drawing. The vertex count, the copies and the chunk tables must
 * agree, which is why resize changes them together.
 */
#include "d3d/dxvertexbuffer.h"

#include "app/debuglog.h"
#include "app/exception.h"

#include <algorithm>
#include <cstring>
#include <new>

vertexbuffer::vertexbuffer(device* dev, int vertexCount, bool dynamic, int texcoordSets,
                           bool colour, bool createNow)
    : dev(dev), totalBytes(0), stride(0), elementCount(0), elements{}, declaration(nullptr),
      vertexCount(0), positionOffset(0), normalOffset(12), texcoordOffset(colour ? 28 : 24),
      colourOffset(24), texcoordSets(0), dynamic(dynamic),
      chunkCount(0), chunkVertexCounts{}, chunks{}
{
    debugLog("vb creating .. 1");
    if (vertexCount < 0 || vertexCount > maxVertices || texcoordSets < 0 || texcoordSets > 8)
        QEV_THROW_LOGIC();
    this->vertexCount = vertexCount;
    this->texcoordSets = texcoordSets;
    // The 24 bytes are position and normal; one texture set with colour gives 24 + 12 + 4 = 40.
    // The widest layout is 124 bytes, so even maxVertices vertices take 81,263,400 bytes and
    // totalBytes fits an int.
    stride = 24 + 12 * texcoordSets + (colour ? 4 : 0);
    totalBytes = vertexCount * stride;
    // The 3 counts position, normal and the closing D3DDECL_END, so 8 sets with colour fill
    // exactly the 12 entries of elements.
    elementCount = 3 + texcoordSets + (colour ? 1 : 0);
    debugLog("vb creating .. 2");

    allocateCopies(vertexCount);
    debugLog("total bytesize = %d", totalBytes);

    debugLog("vb creating .. 3");
    int e = 0;
    elements[e++] = {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0};
    elements[e++] = {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0};
    if (colour)
        elements[e++] = {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0};
    for (int k = 0; k < texcoordSets; ++k)
        elements[e++] = {0,
                         WORD(texcoordOffset + 12 * k),
                         D3DDECLTYPE_FLOAT3,
                         D3DDECLMETHOD_DEFAULT,
                         D3DDECLUSAGE_TEXCOORD,
                         BYTE(k)};
    elements[e++] = D3DDECL_END();
    if (dev->d3ddev->CreateVertexDeclaration(elements, &declaration) != D3D_OK)
        QEV_THROW_D3D();

    debugLog("vb creating .. 2");
    debugLog("vb creating .. 3");
    debugLog("vb creating .. 4");

    if (createNow) {
        // A constructor that throws gets no destructor call, so the chunks made so far and the
        // declaration are released here before the exception travels on.
        try {
            createGpuBuffers();
        } catch (...) {
            releaseChunks();
            declaration->Release();
            throw;
        }
    }
    debugLog("vb creating .. 5");
}

vertexbuffer::~vertexbuffer()
{
    releaseChunks();
    if (declaration)
        declaration->Release();
}

// Gives both copies the same size, which restoreWorking relies on. Kept vertices stay, added ones
// read as zeros, and running out of memory surfaces as the program's own exception instead of
// std::bad_alloc.
void vertexbuffer::allocateCopies(int count)
{
    const std::size_t bytes = std::size_t(count) * std::size_t(stride);
    try {
        resizeZeroed(working, bytes);
    } catch (const std::bad_alloc&) {
        QEV_THROW_LOGIC();
    }
    try {
        resizeZeroed(reference, bytes);
    } catch (const std::bad_alloc&) {
        QEV_THROW_LOGIC();
    }
}

// Clears the entries and the count as well, so a second call finds nothing to release.
void vertexbuffer::releaseChunks()
{
    for (int i = 0; i < chunkCount; ++i) {
        chunks[i]->Release();
        chunks[i] = nullptr;
        chunkVertexCounts[i] = 0;
    }
    chunkCount = 0;
}

// Expects that no chunks are held, because it overwrites the pointers without releasing them;
// resize calls releaseChunks first for that reason.
void vertexbuffer::createGpuBuffers()
{
    if (vertexCount <= 0)
        return;
    const DWORD usage = D3DUSAGE_WRITEONLY | (dynamic ? D3DUSAGE_DYNAMIC : 0);
    if (vertexCount <= chunkVertices) {
        if (dev->d3ddev->CreateVertexBuffer(UINT(totalBytes), usage, 0, D3DPOOL_DEFAULT, &chunks[0],
                                            nullptr) != D3D_OK)
            QEV_THROW_D3D();
        chunkVertexCounts[0] = vertexCount;
        chunkCount = 1;
        return;
    }
    // Rounds up: 150000 vertices give 215534 / 65535 = 3 chunks, two full ones and a last one of
    // 150000 - 131070 = 18930 vertices.
    const int count = (vertexCount + chunkVertices - 1) / chunkVertices;
    // chunkCount grows with each buffer made, so a failure part-way releases exactly those.
    for (int i = 0; i < count - 1; ++i) {
        if (dev->d3ddev->CreateVertexBuffer(UINT(stride * chunkVertices), usage, 0, D3DPOOL_DEFAULT,
                                            &chunks[i], nullptr) != D3D_OK)
            QEV_THROW_D3D();
        chunkVertexCounts[i] = chunkVertices;
        chunkCount = i + 1;
    }
    debugLog("nr vertexbuffers = %d", count);
    const int last = vertexCount - (count - 1) * chunkVertices;
    if (dev->d3ddev->CreateVertexBuffer(UINT(stride * last), usage, 0, D3DPOOL_DEFAULT,
                                        &chunks[count - 1], nullptr) != D3D_OK)
        QEV_THROW_D3D();
    chunkVertexCounts[count - 1] = last;
    chunkCount = count;
    debugLog("leftovers = %d", last);
}

void vertexbuffer::upload()
{
    totalBytes = vertexCount * stride;
    const DWORD flags = dynamic ? D3DLOCK_NOOVERWRITE : 0;
    for (int i = 0; i < chunkCount; ++i) {
        void* data = nullptr;
        if (chunks[i]->Lock(0, 0, &data, flags) != D3D_OK)
            QEV_THROW_D3D();
        // Chunk i begins i * 65535 vertices into the working copy, and its own vertex count keeps
        // the last copy from running past the leftover vertices.
        std::memcpy(data, working.data() + std::size_t(i) * chunkVertices * stride,
                    std::size_t(chunkVertexCounts[i]) * stride);
        if (chunks[i]->Unlock() != D3D_OK)
            QEV_THROW_D3D();
    }
}

// Sets the whole state on each call, since other drawing, such as screenquad's SetFVF, replaces
// the declaration. A chunk number at or past chunkCount unbinds stream 0; a negative one must not
// be passed.
void vertexbuffer::bind(int chunk)
{
    IDirect3DDevice9* d = dev->d3ddev;
    if (d->SetVertexDeclaration(declaration) != D3D_OK)
        QEV_THROW_D3D();
    if (d->SetStreamSource(0, chunk < chunkCount ? chunks[chunk] : nullptr, 0, UINT(stride)) !=
        D3D_OK)
        QEV_THROW_D3D();
    if (d->SetVertexShader(nullptr) != D3D_OK)
        QEV_THROW_D3D();
    if (d->SetPixelShader(nullptr) != D3D_OK)
        QEV_THROW_D3D();
}

void vertexbuffer::drawTriangles(int triangles)
{
    if (triangles == -1)
        triangles = vertexCount / 3;
    if (triangles <= 0)
        return;
    // One chunk, or a request that the first chunk covers, is a single draw.
    int drawn = 0;
    for (int i = 0; drawn < triangles; ++i) {
        // More triangles than the chunks hold (or no chunks at all): the draw fails.
        if (i >= chunkCount)
            QEV_THROW_D3D();
        bind(i);
        // A full chunk holds 21845 triangles, so a request for 30000 draws 21845 from the first
        // chunk and 8155 from the second.
        const int m = std::min(triangles - drawn, chunkVertexCounts[i] / 3);
        if (dev->d3ddev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, UINT(m)) != D3D_OK)
            QEV_THROW_D3D();
        drawn += m;
    }
}

void vertexbuffer::drawPoints(int points)
{
    IDirect3DDevice9* d = dev->d3ddev;
    if (d->SetVertexShader(nullptr) != D3D_OK)
        QEV_THROW_D3D();
    if (d->SetPixelShader(nullptr) != D3D_OK)
        QEV_THROW_D3D();
    if (chunkCount == 0)
        QEV_THROW_D3D();
    if (points < 0 || points > chunkVertexCounts[0])
        QEV_THROW_LOGIC();
    bind(0);
    if (d->DrawPrimitive(D3DPT_POINTLIST, 0, UINT(points)) != D3D_OK)
        QEV_THROW_D3D();
}

// The pointer leads straight into the copy's storage, which resize may move, so fetch it again
// after a resize.
float* vertexbuffer::position(int vertex, bool reference)
{
    return reinterpret_cast<float*>(copy(reference) + std::size_t(vertex) * stride +
                                    positionOffset);
}

float* vertexbuffer::normal(int vertex, bool reference)
{
    return reinterpret_cast<float*>(copy(reference) + std::size_t(vertex) * stride + normalOffset);
}

// byteOffset counts from the first texture set, not from the start of the vertex.
float* vertexbuffer::texcoord(int byteOffset, int vertex, bool reference)
{
    return reinterpret_cast<float*>(copy(reference) + std::size_t(vertex) * stride +
                                    texcoordOffset + byteOffset);
}

// Only CPU memory changes here; the chunks show the restored shape after the next upload.
void vertexbuffer::restoreWorking()
{
    std::memcpy(working.data(), reference.data(), std::size_t(totalBytes));
}

void vertexbuffer::resize(int count)
{
    debugLog("SET NR VERTICES =  %d", count);
    if (count < 0 || count > maxVertices)
        QEV_THROW_LOGIC();
    // Taken before anything changes: a buffer whose chunks were not made yet stays on the CPU
    // until createGpuBuffers is called.
    const bool hadChunks = chunkCount > 0;
    vertexCount = count;
    allocateCopies(count);
    // Has to precede createGpuBuffers, which sizes a single chunk from totalBytes.
    totalBytes = count * stride;
    if (hadChunks) {
        releaseChunks();
        // The new chunks do not receive the vertices here, so upload must follow before the next
        // draw.
        createGpuBuffers();
    }
}
