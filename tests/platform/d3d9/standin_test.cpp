// What only the stand-in can show, beside the suites that hold for any Direct3D 9 (those also run
// under Wine's, see windows/tests.cmake): the stencil in its GL framebuffer, its program cache.
#include "tests/platform/d3d9/fixture.h"

#include "platform/d3d9/device.h"
#include "platform/d3d9/inspect.h"

#include <epoxy/gl.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace d3d9test {
namespace {

class standIn : public gpuTest {
protected:
    void SetUp() override
    {
        gpuTest::SetUp();
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    }
};

TEST_F(standIn, ClearOfStencilReachesTheStencilBuffer)
{
    // Stencil is only ever cleared; the clear must reach the buffer without disturbing depth.
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    const D3DRECT corner = {0, 0, 8, 8};
    EXPECT_EQ(dev->Clear(1, &corner, D3DCLEAR_STENCIL, 0, 1.0f, 0x5A), D3D_OK);
    // The framebuffer the clear drew into holds the stencil: read it straight from GL, where
    // the device's context is current.
    std::uint8_t stencil[2] = {0, 0};
    static_cast<qev_d3d9::device*>(dev)->run([&] {
        GLint drawn = 0, read = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(drawn));
        glReadPixels(4, 4, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil[0]);
        glReadPixels(20, 20, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil[1]);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read)); // as the stand-in left it
    });
    EXPECT_EQ(stencil[0], 0x5A);
    EXPECT_EQ(stencil[1], 0);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    drawRect(dev, 0, 0, 32, 32, 0xFFFFFFFF, 0, 0, 1, 1, 0.6f);
    grab();
    EXPECT_EQ(at(4, 4) & 0xFFFFFF, 0u); // depth 0.5 still there
}

// Only a format with stencil bits clears stencil; every depth format clears and tests depth, so
// a depth-only surface is attached as depth alone.
TEST_F(standIn, StencilClearsNeedAFormatWithStencilAndDepthWorksOnEveryFormat)
{
    const struct {
        D3DFORMAT format;
        HRESULT stencilClear;
    } cases[] = {
        {D3DFMT_D24S8, D3D_OK},
        {D3DFMT_D24X8, D3DERR_INVALIDCALL},
        {D3DFMT_D16, D3DERR_INVALIDCALL},
    };
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    for (const auto& c : cases) {
        IDirect3DSurface9* depth = nullptr;
        ASSERT_EQ(dev->CreateDepthStencilSurface(width, height, c.format, D3DMULTISAMPLE_NONE, 0,
                                                 TRUE, &depth, nullptr),
                  D3D_OK);
        ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
        EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0x5A), c.stencilClear)
            << c.format;
        EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 0.5f, 0), D3D_OK);
        drawRect(dev, 0, 0, 32, 32, 0xFFFFFFFF, 0, 0, 1, 1, 0.6f);  // behind the cleared depth
        drawRect(dev, 32, 0, 64, 32, 0xFFFFFFFF, 0, 0, 1, 1, 0.4f); // in front of it
        grab();
        EXPECT_EQ(at(4, 4) & 0xFFFFFF, 0u) << c.format;
        EXPECT_EQ(at(36, 4) & 0xFFFFFF, 0xFFFFFFu) << c.format;
        dev->SetDepthStencilSurface(shared().depth);
        EXPECT_EQ(depth->Release(), 0u);
    }
}

TEST_F(standIn, ProgramsCompileOncePerStateCombination)
{
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    drawRect(dev, 0, 0, 8, 8, 0xFFFFFFFF);
    const int first = qev_d3d9::compiledProgramCount();
    // New numbers (colours, matrices, factors) need no new program.
    for (int i = 0; i < 20; ++i) {
        dev->SetRenderState(D3DRS_TEXTUREFACTOR, DWORD(i));
        D3DMATRIX w{};
        w._11 = w._22 = w._33 = w._44 = 1.0f;
        w._41 = float(i);
        dev->SetTransform(D3DTS_WORLD, &w);
        drawRect(dev, float(i), 0, float(i) + 8, 8, 0xFF000000u + DWORD(i));
    }
    EXPECT_EQ(qev_d3d9::compiledProgramCount(), first);
    // A new stage operation is a new combination, compiled once.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    drawRect(dev, 0, 0, 8, 8, 0xFFFFFFFF);
    drawRect(dev, 0, 0, 8, 8, 0xFFFFFFFF);
    EXPECT_EQ(qev_d3d9::compiledProgramCount(), first + 1);
}

// What the caller hands to a draw or an Unlock it may write again as soon as the call returns:
// each draw shows the vertices it had. The worker is held back meanwhile, so every call below is
// still queued when the next one rewrites the memory. Five columns: two drawn from user memory
// rewritten in place, three from one dynamic buffer locked again for each.
TEST_F(standIn, VerticesHandedToACallMayBeRewrittenAtOnce)
{
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    const DWORD colours[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};
    const auto column = [&](rhwVertex* v, int i) {
        const float x0 = float(i * width / 5), x1 = float((i + 1) * width / 5);
        const float y1 = float(height);
        v[0] = {x0, 0, 0.5f, 1, colours[i], 0, 0};
        v[1] = {x1, 0, 0.5f, 1, colours[i], 0, 0};
        v[2] = {x1, y1, 0.5f, 1, colours[i], 0, 0};
        v[3] = {x0, y1, 0.5f, 1, colours[i], 0, 0};
    };
    rhwVertex user[4];
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(sizeof user, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, rhwFvf,
                                      D3DPOOL_DEFAULT, &vb, nullptr),
              D3D_OK);
    // First uses wait for their result (a program's build, a buffer's storage): made first.
    void* bytes = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), D3D_OK);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    drawRect(dev, 0, 0, 1, 1, 0xFF000000);
    dev->SetStreamSource(0, vb, 0, sizeof(rhwVertex));
    dev->DrawPrimitive(D3DPT_POINTLIST, 0, 0);

    auto* d = static_cast<qev_d3d9::device*>(dev);
    std::atomic<bool> go{!d->threaded()};
    d->post([&] {
        while (!go)
            std::this_thread::yield();
    });
    // Nothing below waits for the worker, but a stand-in that did would wait for this too.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        go = true;
    });
    for (int i = 0; i < 2; ++i) {
        column(user, i);
        ASSERT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, user, sizeof(rhwVertex)), D3D_OK);
    }
    ASSERT_EQ(dev->SetStreamSource(0, vb, 0, sizeof(rhwVertex)), D3D_OK);
    for (int i = 2; i < 5; ++i) {
        ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), D3D_OK);
        column(static_cast<rhwVertex*>(bytes), i);
        ASSERT_EQ(vb->Unlock(), D3D_OK);
        ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    }
    release.join();
    grab();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(at(i * width / 5 + width / 10, height / 2), colours[i]) << "column " << i;
    dev->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(vb->Release(), 0u);
}

} // namespace
} // namespace d3d9test
