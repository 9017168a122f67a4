// The stand-in's draw path: many state changes before a small mesh, a full-screen two-stage
// quad, and proof that state that does not change costs no GL call (the glCalls counter).
// Each iteration ends with glFinish, so the GPU's share (llvmpipe's rasterising) is counted and
// the times are wall-clock.
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/inspect.h"
#include "tests/support/gpu.h"

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int width = 640, height = 480;

struct benchDevice {
    IDirect3DDevice9* dev = nullptr;
    IDirect3DVertexBuffer9* mesh = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    IDirect3DTexture9* textures[2] = {};
    UINT meshVertices = 0, meshTriangles = 0;
};

// Members follow the order Direct3D fixes for meshFvf: position, normal, diffuse colour, texture
// coordinates. That makes 24 + 4 + 8 = 36 bytes, the stride setUpMeshDraw passes, so the struct
// and meshFvf must change together.
struct meshVertex {
    float x, y, z, nx, ny, nz;
    DWORD colour;
    float u, v;
};
constexpr DWORD meshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

benchDevice& bench()
{
    // Built on the first call and shared by all three benchmarks, so device state set by one is
    // still there in the next.
    static benchDevice b = [] {
        benchDevice d;
        d.dev = qevtest::readyGpu({.width = width,
                                   .height = height,
                                   .backBufferCount = 2,
                                   .presentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE,
                                   .title = "bench"})
                    .dev;
        // A 16 × 16 grid: 512 triangles, lit and textured.
        const int n = 16;
        // 17 × 17 = 289 vertices, so the largest index, 288, fits 16 bits. Each triangle takes
        // three 2-byte indices, hence the factor 6 below.
        d.meshVertices = UINT((n + 1) * (n + 1));
        d.meshTriangles = UINT(2 * n * n);
        d.dev->CreateVertexBuffer(d.meshVertices * sizeof(meshVertex), D3DUSAGE_WRITEONLY, meshFvf,
                                  D3DPOOL_MANAGED, &d.mesh, nullptr);
        d.dev->CreateIndexBuffer(d.meshTriangles * 6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                 D3DPOOL_MANAGED, &d.indices, nullptr);
        void* data = nullptr;
        d.mesh->Lock(0, 0, &data, 0);
        auto* v = static_cast<meshVertex*>(data);
        // Rows are written one after the other, so vertex (x, y) lands at y * 17 + x, which the
        // index loop relies on. The normals point along -z, towards the light at z = -5.
        for (int y = 0; y <= n; ++y)
            for (int x = 0; x <= n; ++x)
                *v++ = {float(x) / n - 0.5f, float(y) / n - 0.5f, 2.0f,        0, 0, -1,
                        0xFFFFFFFF,          float(x) / n,        float(y) / n};
        d.mesh->Unlock();
        d.indices->Lock(0, 0, &data, 0);
        auto* i = static_cast<std::uint16_t*>(data);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Corners of one cell: a, its right neighbour b, and c and e beside them in the
                // next row. The first cell gives triangles 0, 17, 1 and 1, 17, 18, which wind the
                // same way and so are culled or kept together.
                const std::uint16_t a = std::uint16_t(y * (n + 1) + x), b = std::uint16_t(a + 1),
                                    c = std::uint16_t(a + n + 1), e = std::uint16_t(c + 1);
                *i++ = a, *i++ = c, *i++ = b, *i++ = b, *i++ = c, *i++ = e;
            }
        d.indices->Unlock();
        for (IDirect3DTexture9*& t : d.textures) {
            d.dev->CreateTexture(256, 256, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
            // Asking for 0 levels gives the full chain, nine levels from 256 down to 1. Each is
            // one flat grey, from 0x80 up to 0xC0 at level 8, and alpha gets the same byte.
            for (UINT level = 0; level < t->GetLevelCount(); ++level) {
                D3DLOCKED_RECT r;
                t->LockRect(level, &r, nullptr, 0);
                std::memset(r.pBits, 0x80 + int(level) * 8, size_t(r.Pitch) * (256u >> level));
                t->UnlockRect(level);
            }
        }
        return d;
    }();
    return b;
}

void setUpMeshDraw(IDirect3DDevice9* dev, benchDevice& b)
{
    D3DMATERIAL9 m{};
    m.Diffuse = {1, 1, 1, 1};
    m.Ambient = {0.1f, 0.1f, 0.1f, 1};
    dev->SetMaterial(&m);
    D3DLIGHT9 l{};
    l.Type = D3DLIGHT_POINT;
    l.Diffuse = {1, 1, 1, 1};
    l.Position = {0, 0, -5};
    l.Range = 100;
    l.Attenuation0 = 1;
    dev->SetLight(0, &l);
    dev->LightEnable(0, TRUE);
    // _34 = 1 with _44 left at 0 makes w equal to z. At z = 2 the grid's ±0.5 becomes ±0.25 after
    // the divide, a quarter of each screen side or about 160 × 120 pixels, and its depth is (2.002
    // - 0.1) / 2 = 0.951.
    D3DMATRIX p{};
    p._11 = p._22 = 1;
    p._33 = 1.001f;
    p._34 = 1;
    p._43 = -0.1f;
    dev->SetTransform(D3DTS_PROJECTION, &p);
    dev->SetTexture(0, b.textures[0]);
    dev->SetFVF(meshFvf);
    dev->SetStreamSource(0, b.mesh, 0, sizeof(meshVertex));
    dev->SetIndices(b.indices);
}

void drawMesh(IDirect3DDevice9* dev, benchDevice& b)
{
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, b.meshVertices, 0, b.meshTriangles);
}

// 1000 changes over the states a scene sets per draw: transforms, render states, stage and
// sampler states. With `redundant`, every call repeats the value already set.
void stateChanges(IDirect3DDevice9* dev, int iteration, bool redundant)
{
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 1;
    for (int i = 0; i < 100; ++i) {
        // k numbers the passes across iterations, and its bits switch the states at different
        // rates. For iteration 2 and i = 5, k is 205: LESS, CCW culling, blending on with
        // destination ONE, MODULATE, POINT, texture 1 and an x offset of 0.02.
        const int k = redundant ? 0 : iteration * 100 + i;
        world._41 = float(k % 7) * 0.01f;
        dev->SetTransform(D3DTS_WORLD, &world);
        dev->SetRenderState(D3DRS_ZFUNC, (k & 1) ? D3DCMP_LESS : D3DCMP_LESSEQUAL);
        dev->SetRenderState(D3DRS_CULLMODE, (k & 2) ? D3DCULL_CW : D3DCULL_CCW);
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, (k & 4) ? TRUE : FALSE);
        dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        dev->SetRenderState(D3DRS_DESTBLEND, (k & 8) ? D3DBLEND_ONE : D3DBLEND_ZERO);
        dev->SetRenderState(D3DRS_TEXTUREFACTOR, DWORD(k));
        dev->SetTextureStageState(0, D3DTSS_COLOROP, (k & 16) ? D3DTOP_ADD : D3DTOP_MODULATE);
        dev->SetSamplerState(0, D3DSAMP_MAGFILTER, (k & 32) ? D3DTEXF_LINEAR : D3DTEXF_POINT);
        dev->SetTexture(0, bench().textures[(k >> 6) & 1]);
    }
}

void BM_ThousandStateChangesAndSmallMesh(benchmark::State& state)
{
    benchDevice& b = bench();
    IDirect3DDevice9* dev = b.dev;
    setUpMeshDraw(dev, b);
    int iteration = 0;
    std::uint64_t calls = 0;
    for (auto _ : state) {
        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        // Read after the clear and again before glFinish, so the count covers the state calls and
        // the draw, while the measured time also includes the clear and the finish.
        const std::uint64_t before = qev_d3d9::glCallCount();
        stateChanges(dev, iteration++, false);
        drawMesh(dev, b);
        calls += qev_d3d9::glCallCount() - before;
        glFinish();
    }
    state.counters["glCallsPerDraw"] = double(calls) / double(state.iterations());
    state.counters["programs"] = qev_d3d9::compiledProgramCount();
}
BENCHMARK(BM_ThousandStateChangesAndSmallMesh)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ThousandRedundantStateCallsAndSmallMesh(benchmark::State& state)
{
    benchDevice& b = bench();
    IDirect3DDevice9* dev = b.dev;
    setUpMeshDraw(dev, b);
    // One untimed pass puts the device into the k = 0 state. Without it the first counted
    // iteration would include real changes.
    stateChanges(dev, 0, true);
    drawMesh(dev, b);
    std::uint64_t stateCalls = 0, drawCalls = 0;
    for (auto _ : state) {
        const std::uint64_t before = qev_d3d9::glCallCount();
        stateChanges(dev, 0, true);
        const std::uint64_t afterStates = qev_d3d9::glCallCount();
        drawMesh(dev, b);
        stateCalls += afterStates - before;
        drawCalls += qev_d3d9::glCallCount() - afterStates;
        glFinish();
    }
    // Redundant state reaches no GL call, and the draw after it needs only the draw itself.
    state.counters["glCallsOfStates"] = double(stateCalls) / double(state.iterations());
    state.counters["glCallsOfDraw"] = double(drawCalls) / double(state.iterations());
}
BENCHMARK(BM_ThousandRedundantStateCallsAndSmallMesh)->Unit(benchmark::kMicrosecond)->UseRealTime();

struct twoStageVertex {
    float x, y, z, rhw;
    DWORD colour;
    float u0, v0, u1, v1;
};

void BM_FullScreenTwoStageQuad(benchmark::State& state)
{
    benchDevice& b = bench();
    IDirect3DDevice9* dev = b.dev;
    // The mesh benchmarks leave their states on the shared device, so the quad sets its own. They
    // are not put back, and setUpMeshDraw does not turn lighting or depth on again, so this
    // benchmark has to stay after the mesh ones.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x80FFFFFF);
    dev->SetTexture(0, b.textures[0]);
    dev->SetTexture(1, b.textures[1]);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Weighs texture 1 against stage 0's result by the factor's alpha, 0x80 / 255 or about 0.5.
    // With the 0x80 textures and diffuse, stage 0 gives about 0.25 and this stage about 0.38.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    for (DWORD s = 0; s < 2; ++s) {
        dev->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        dev->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        dev->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
    float angle = 0;
    for (auto _ : state) {
        angle += 0.01f;
        // Turns the second texture's square about (0.5, 0.5). At angle 0 its corners would lie at
        // 0.01 and 0.99; at 45 degrees c and s are both 0.35 and the first corner is (0.5, -0.19),
        // outside the texture.
        const float c = std::cos(angle) * 0.49f, s = std::sin(angle) * 0.49f;
        const twoStageVertex quad[4] = {
            {0, 0, 0, 1, 0xFF808080, 0, 0, 0.5f - c + s, 0.5f - s - c},
            {width, 0, 0, 1, 0xFF808080, 1, 0, 0.5f + c + s, 0.5f + s - c},
            {width, height, 0, 1, 0xFF808080, 1, 1, 0.5f + c - s, 0.5f + s + c},
            {0, height, 0, 1, 0xFF808080, 0, 1, 0.5f - c - s, 0.5f - s + c}};
        dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(twoStageVertex));
        glFinish();
    }
    // One item is one pixel, 307200 per quad, so items per second is the fill rate.
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_FullScreenTwoStageQuad)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
