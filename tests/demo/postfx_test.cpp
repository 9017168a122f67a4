// The post effects drawn on the stand-in device and read back: the zoom blur's mixing, adding,
// ping-pong and the states it leaves, the world quad's placement, the zoom layers' weights.
#include "d3d/dxbase.h"
#include "d3d/dxdevice.h"
#include "d3d/screenquad.h"
#include "demo/postfx.h"
#include "tests/support/device.h"
#include "tests/support/pixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr DWORD clearAll = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

int channel(std::uint32_t p, int shift)
{
    return int(p >> shift & 255);
}

// One device for the whole program, as in the demo: 640 x 480 back buffer and three targets.
class postfx : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static display screen;
        dev = screen.createDevice({1, 640, 480, 75, D3DFMT_X8R8G8B8, 1});
        for (int& t : targets)
            t = dev->createTarget(640, 480, D3DFMT_A8R8G8B8, 0);
        quads = new screenquad(dev);
        matrix projection;
        projection.perspective(70.0f);
        dev->setProjection(projection);
    }

    void SetUp() override { dev->resetStages(); }

    static std::vector<std::uint32_t> pixels(int target)
    {
        return qevtest::readTarget(dev, target);
    }

    static void fill(int target, DWORD colour)
    {
        dev->begin(target, colour, clearAll);
        dev->end();
    }

    // A small texture of one colour.
    static IDirect3DTexture9* solid(std::uint32_t argb)
    {
        return qevtest::makeTexture(dev->d3ddev, 4, 4, std::vector<std::uint32_t>(16, argb));
    }

    static inline device* dev = nullptr;
    static inline int targets[3] = {};
    static inline screenquad* quads = nullptr;
};

TEST_F(postfx, blurWithoutPassesMixesOnceAndLeavesThePartner)
{
    const int source = targets[0], destination = targets[1], partner = targets[2];
    fill(source, 0xFFC8C8C8); // 200
    fill(partner, 0xFF123456);
    zoomblur blur(dev, quads);
    blur.apply(source, destination, partner, 0.5f, 0.5f, 0, 0.005f, 0.5f, 0.002f);
    // Stage 0: 200 * 127/255; stage 1 mixes 200 with it by 128/255: about 149.8.
    for (std::uint32_t p : pixels(destination)) {
        ASSERT_NEAR(channel(p, 16), 150, 2);
        ASSERT_NEAR(channel(p, 0), 150, 2);
    }
    for (std::uint32_t p : pixels(partner))
        ASSERT_EQ(p & 0xFFFFFF, 0x123456u);
}

TEST_F(postfx, lastPassAddsAndTheFinalPassKeepsItsOperation)
{
    const int source = targets[0], destination = targets[1], partner = targets[2];
    fill(source, 0xFF646464); // 100
    zoomblur blur(dev, quads);
    // One pass with k = 0 below the threshold: partner := 100 * 127/255 + 100, about 149.8;
    // the final pass adds again: 149.8 * 127/255 + 149.8, about 224.4.
    blur.apply(source, destination, partner, 0.5f, 0.5f, 1, 0.005f, 0.5f, 0.0f);
    const auto written = pixels(partner);
    const auto result = pixels(destination);
    for (int i = 0; i < 640 * 480; i += 97) {
        ASSERT_NEAR(channel(written[i], 8), 150, 2) << i;
        ASSERT_NEAR(channel(result[i], 8), 224, 3) << i;
    }
}

TEST_F(postfx, blurLeavesTheStatesItNames)
{
    zoomblur blur(dev, quads);
    fill(targets[0], 0xFF000000);
    blur.apply(targets[0], targets[1], targets[2], 0.5f, 0.5f, 5, 0.2f, 0.9f, 0.0f);
    IDirect3DDevice9* d = dev->d3ddev;
    DWORD v = 0;
    d->GetTextureStageState(1, D3DTSS_COLOROP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_ADD)); // the k = 0 pass chose it
    d->GetTextureStageState(0, D3DTSS_ALPHAARG1, &v);
    EXPECT_EQ(v, DWORD(D3DTA_DIFFUSE));
    d->GetRenderState(D3DRS_TEXTUREFACTOR, &v);
    EXPECT_EQ(v, 0x80808080u);
    d->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_NONE));
    d->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, DWORD(TRUE));
    for (DWORD s = 0; s < 2; ++s) {
        d->GetSamplerState(s, D3DSAMP_ADDRESSU, &v);
        EXPECT_EQ(v, DWORD(D3DTADDRESS_WRAP));
        IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
        d->GetTexture(s, &bound);
        EXPECT_EQ(bound, nullptr);
    }
}

TEST_F(postfx, worldQuadNegatesYAndFollowsTheProjection)
{
    const int target = targets[0];
    dev->begin(target, 0xFF000000, clearAll);
    dev->setDepthTest(false);
    dev->cullNone();
    dev->setLighting(false);
    dev->setWorld(matrix());
    dev->setView(matrix());
    // Diffuse colour only, whatever texture is bound.
    dev->d3ddev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    // x from -0.2 to 0.2, y arguments 0.1 to 0.3: on screen below the centre.
    worldQuad(dev, -0.2f, 0.1f, 0.2f, 0.3f, colorf(1.0f, 1.0f, 0.0f, 0.0f));
    dev->end();
    const auto p = pixels(target);
    auto at = [&](int x, int y) { return p[std::size_t(y) * 640 + x] & 0xFFFFFF; };
    // At depth 1 the projection scales by cot(35) = 2.1105: x = 320 +- 135, y = 240 + 50..152.
    EXPECT_EQ(at(320, 340), 0xFF0000u);
    EXPECT_EQ(at(190, 300), 0xFF0000u);
    EXPECT_EQ(at(450, 385), 0xFF0000u);
    EXPECT_EQ(at(320, 180), 0u); // above the centre: not drawn
    EXPECT_EQ(at(180, 340), 0u);
    EXPECT_EQ(at(460, 340), 0u);
    EXPECT_EQ(at(320, 400), 0u);
}

TEST_F(postfx, zoomLayersAddTheirAlphaWeightedTexture)
{
    IDirect3DTexture9* grey = solid(0xFF646464); // 100
    struct {
        float strength;
        int expected;
    } cases[] = {{0.0f, 0}, {0.5f, 50}, {1.0f, 100}, {3.0f, 100}};
    for (const auto& c : cases) {
        const int target = targets[0];
        dev->begin(target, 0xFF000000, clearAll);
        dev->setTexture(0, grey);
        // At u = 0 the fast member's layer 1 has alpha 0 and layer 2 alpha k * sin(1.57), both
        // covering the screen.
        zoomLayersFast(dev, 0.0f, c.strength);
        dev->end();
        const auto p = pixels(target);
        for (int i = 0; i < 640 * 480; i += 101)
            ASSERT_NEAR(channel(p[i], 0), c.expected, 1) << "strength " << c.strength;
    }
    grey->Release();
}

} // namespace
