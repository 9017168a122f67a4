// A device made at render scale 2 beside one at scale 1: every API pixel becomes a 2 × 2 block
// of the first pixel's value, while the sizes the program sees stay its own.
#include "tests/platform/d3d9/fixture.h"

#include "platform/d3d9/inspect.h"
#include "tests/support/textbitmap.h"

#include <cstdlib>
#include <memory>

namespace d3d9test {
namespace {

constexpr int k = 2;

struct pair {
    std::unique_ptr<qevtest::gpu> plain, scaled;
};

// Both devices, the scaled one made after the option is set; the option is put back after.
pair& devices()
{
    static pair p = [] {
        pair made;
        made.plain = std::make_unique<qevtest::gpu>(options());
        qev_platform::setRenderScale(k);
        made.scaled = std::make_unique<qevtest::gpu>(options());
        qev_platform::setRenderScale(1);
        return made;
    }();
    return p;
}

std::vector<std::uint32_t> drawn(const qevtest::gpu& g, void (*draw)(IDirect3DDevice9*))
{
    restoreDefaults(g);
    g.dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    g.dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    draw(g.dev);
    std::vector<std::uint32_t> argb;
    EXPECT_EQ(qev_d3d9::readBack(g.backBuffer, argb), D3D_OK);
    return argb;
}

struct scaledCase {
    const char* name;
    void (*draw)(IDirect3DDevice9* dev);
};

class scale : public ::testing::TestWithParam<scaledCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(devices().plain->ready()) << devices().plain->failure();
        ASSERT_TRUE(devices().scaled->ready()) << devices().scaled->failure();
    }
};

// [SECTION] The scaled rules, one case each

void viewport(IDirect3DDevice9* dev)
{
    // The clear and a clip-space square both follow the viewport.
    const D3DVIEWPORT9 v{100, 60, 300, 200, 0.0f, 1.0f};
    dev->SetViewport(&v);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    const xyzColour square[4] = {{-0.5f, -0.5f, 0.5f, 0xFFFF0000},
                                 {-0.5f, 0.5f, 0.5f, 0xFFFF0000},
                                 {0.5f, 0.5f, 0.5f, 0xFFFF0000},
                                 {0.5f, -0.5f, 0.5f, 0xFFFF0000}};
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, square, sizeof(xyzColour));
}

void pretransformed(IDirect3DDevice9* dev)
{
    // Edges on integer coordinates: the top-left rule decides whole pixels, and whole blocks.
    drawRect(dev, 10, 10, 20, 20, 0xFFFF0000);
    drawRect(dev, 20, 10, 33, 17, 0xFF00FF00);
    drawRect(dev, 600, 400, 640, 480, 0xFF0000FF);
}

void pointSize(IDirect3DDevice9* dev)
{
    // A sprite of 8 pixels, and one of 12 clamped to 6; the quadrants of a 2 × 2 texture.
    IDirect3DTexture9* t = makeTexture(dev, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    dev->SetTexture(0, t);
    dev->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    dev->SetFVF(rhwFvf);
    dev->SetRenderState(D3DRS_POINTSIZE, bits(8.0f));
    const rhwVertex first = {100, 100, 0.5f, 1, 0xFFFFFFFF, 0, 0};
    dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &first, sizeof(first));
    dev->SetRenderState(D3DRS_POINTSIZE, bits(12.0f));
    dev->SetRenderState(D3DRS_POINTSIZE_MAX, bits(6.0f));
    const rhwVertex second = {200, 100, 0.5f, 1, 0xFFFFFFFF, 0, 0};
    dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &second, sizeof(second));
    t->Release();
}

void pixelCentres(IDirect3DDevice9* dev)
{
    // Eight point-sampled texels over eight pixels: each pixel centre reads its own texel.
    IDirect3DTexture9* t = makeTexture(dev, 8, 1,
                                       {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF500000,
                                        0xFF600000, 0xFF700000, 0xFF800000});
    dev->SetTexture(0, t);
    drawRect(dev, 40, 40, 48, 44, 0xFFFFFFFF);
    t->Release();
}

TEST_P(scale, EveryPixelBecomesABlockOfItsValue)
{
    const std::vector<std::uint32_t> one = drawn(*devices().plain, GetParam().draw);
    const std::vector<std::uint32_t> two = drawn(*devices().scaled, GetParam().draw);
    ASSERT_EQ(one.size(), std::size_t(width) * height);
    ASSERT_EQ(two.size(), one.size() * k * k);
    saveFrame(two, k * width, k * height, std::string("scale.") + GetParam().name);
    int differentBlocks = 0, drawnPixels = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t want = one[std::size_t(y) * width + std::size_t(x)];
            drawnPixels += (want & 0xFFFFFF) != 0;
            bool same = true;
            for (int j = 0; j < k; ++j)
                for (int i = 0; i < k; ++i)
                    same &=
                        two[std::size_t(k * y + j) * (k * width) + std::size_t(k * x + i)] == want;
            differentBlocks += !same;
        }
    }
    EXPECT_GE(drawnPixels, 32) << "the case drew too little to show anything";
    EXPECT_EQ(differentBlocks, 0);
}

INSTANTIATE_TEST_SUITE_P(rules, scale,
                         ::testing::Values(scaledCase{"viewport", viewport},
                                           scaledCase{"pretransformed", pretransformed},
                                           scaledCase{"pointSize", pointSize},
                                           scaledCase{"pixelCentres", pixelCentres}),
                         [](const auto& info) { return std::string(info.param.name); });

// [SECTION] What only the finer grid shows, and what the program is told

void halfPixelEdges(IDirect3DDevice9* dev)
{
    drawRect(dev, 10.5f, 10, 20.25f, 12, 0xFFFFFFFF);
}

TEST_F(scale, EdgesBetweenPixelCentresSplitTheirBlocks)
{
    // x from 10.5 to 20.25: at scale 1 the centres 11 to 20; at scale 2 the GL pixels whose
    // centres (g + 0.5) / 2 lie in that span, 21 to 40: half of block 10, all of block 20.
    const std::vector<std::uint32_t> two = drawn(*devices().scaled, halfPixelEdges);
    ASSERT_EQ(two.size(), std::size_t(k * width) * (k * height));
    const std::uint32_t* row = two.data() + std::size_t(k * 11) * (k * width);
    for (int g = 18; g < 44; ++g)
        EXPECT_EQ(row[g] & 0xFFFFFF, (g >= 21 && g <= 40) ? 0xFFFFFFu : 0u) << g;
}

// A texture filled texel by texel from a text bitmap is given the bitmap's finer raster through
// the same conversion; filled any other way, it shows its own texels.
TEST_F(scale, TextureFilledFromATextBitmapTakesItsFinerRaster)
{
    constexpr int w = 64, h = 32;
    qevtest::textBitmap text(k, w, -h, 20);
    ASSERT_NE(text.face, nullptr);
    ExtTextOutA(text.dc, 4, 2, "Ag", 2);
    const auto* coarse = static_cast<const std::uint32_t*>(text.bits);
    const std::uint32_t* fine = qev_platform::findFineRaster(w, h)->fine;

    IDirect3DDevice9* dev = devices().scaled->dev;
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    // Coverage c becomes red c over green 0x40; `odd` breaks the conversion at one texel.
    const auto fill = [&](bool odd) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<std::uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] =
                    0xFF004000u | (coarse[y * w + x] & 0xFF) << 16;
        if (odd)
            static_cast<std::uint32_t*>(locked.pBits)[0] = 0xFF000000u;
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    };
    const auto draw = [&] {
        restoreDefaults(*devices().scaled);
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetTexture(0, t);
        drawRect(dev, 0, 0, w, h, 0xFFFFFFFF);
        std::vector<std::uint32_t> argb;
        EXPECT_EQ(qev_d3d9::readBack(devices().scaled->backBuffer, argb), D3D_OK);
        return argb;
    };
    // Pixels whose red is more than `tolerance` off the finer or the program's raster. A finer
    // coverage that the bitmap lacks takes the conversion of the nearest one it has.
    const auto mismatches = [&](const std::vector<std::uint32_t>& argb, bool finer, int tolerance) {
        int wrong = 0;
        for (int gy = 0; gy < k * h; ++gy)
            for (int gx = 0; gx < k * w; ++gx) {
                const std::uint32_t c =
                    finer ? fine[gy * k * w + gx] : coarse[(gy / k) * w + gx / k];
                const std::uint32_t p = argb[std::size_t(gy) * (k * width) + std::size_t(gx)];
                wrong += (p & 0xFF00FFFFu) != 0xFF004000u ||
                         std::abs(red(p) - int(c & 0xFF)) > tolerance;
            }
        return wrong;
    };
    fill(false);
    std::vector<std::uint32_t> argb = draw();
    EXPECT_EQ(mismatches(argb, true, 6), 0);
    EXPECT_GT(mismatches(argb, false, 6), 100) << "no finer than the texels themselves";
    fill(true);
    argb = draw();
    argb[0] = 0xFF004000u | (coarse[0] & 0xFF) << 16; // the broken texel's block
    argb[1] = argb[k * width] = argb[k * width + 1] = argb[0];
    EXPECT_EQ(mismatches(argb, false, 0), 0);
    t->Release();
}

// GetRenderTargetData gives every drawn pixel into a surface of the drawn size, and the program's
// own pixels (each block's first) into one of its size.
TEST_F(scale, RenderTargetDataCopiesAtEitherSize)
{
    const qevtest::gpu& g = *devices().scaled;
    const std::vector<std::uint32_t> drawnPixels = drawn(g, pretransformed);
    const auto copied = [&](int k) {
        IDirect3DSurface9* copy = nullptr;
        std::vector<std::uint32_t> argb;
        EXPECT_EQ(g.dev->CreateOffscreenPlainSurface(width * k, height * k, D3DFMT_X8R8G8B8,
                                                     D3DPOOL_SYSTEMMEM, &copy, nullptr),
                  D3D_OK);
        D3DLOCKED_RECT locked{};
        if (copy && g.dev->GetRenderTargetData(g.backBuffer, copy) == D3D_OK &&
            copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            const auto* p = static_cast<const std::uint32_t*>(locked.pBits);
            argb.assign(p, p + std::size_t(width * k) * std::size_t(height * k));
            for (std::uint32_t& v : argb)
                v |= 0xFF000000u;
            copy->UnlockRect();
        }
        if (copy)
            copy->Release();
        return argb;
    };
    EXPECT_EQ(copied(k), drawnPixels);
    const std::vector<std::uint32_t> own = copied(1);
    ASSERT_EQ(own.size(), std::size_t(width) * height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            wrong += own[std::size_t(y) * width + x] !=
                     drawnPixels[std::size_t(y * k) * (width * k) + std::size_t(x * k)];
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(own[std::size_t(12) * width + 12] & 0xFFFFFF, 0xFF0000u); // a red square's pixel
}

TEST_F(scale, TheProgramSeesItsOwnSizes)
{
    IDirect3DDevice9* dev = devices().scaled->dev;
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(devices().scaled->backBuffer->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, UINT(width));
    EXPECT_EQ(desc.Height, UINT(height));
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(dev->CreateTexture(256, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                 D3DPOOL_DEFAULT, &target, nullptr),
              D3D_OK);
    ASSERT_EQ(target->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 256u);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
    D3DVIEWPORT9 v{};
    ASSERT_EQ(dev->GetViewport(&v), D3D_OK);
    EXPECT_EQ(v.Width, 256u);
    EXPECT_EQ(v.Height, 128u);
    std::vector<std::uint32_t> argb;
    ASSERT_EQ(qev_d3d9::readBack(level, argb), D3D_OK);
    EXPECT_EQ(argb.size(), std::size_t(k * 256) * (k * 128)); // drawn at scale 2
    dev->SetRenderTarget(0, devices().scaled->backBuffer);
    level->Release();
    target->Release();
    // Points: the program's largest size is GL's largest over the scale. Each device answers for
    // its own scale, whatever the option is now (1); the adapter answers for the option's.
    D3DCAPS9 plainCaps{}, scaledCaps{}, adapterCaps{};
    ASSERT_EQ(dev->GetDeviceCaps(&scaledCaps), D3D_OK);
    ASSERT_EQ(devices().plain->dev->GetDeviceCaps(&plainCaps), D3D_OK);
    EXPECT_FLOAT_EQ(scaledCaps.MaxPointSize * k, plainCaps.MaxPointSize);
    qev_platform::setRenderScale(k);
    devices().plain->d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &adapterCaps);
    qev_platform::setRenderScale(1);
    EXPECT_FLOAT_EQ(adapterCaps.MaxPointSize, scaledCaps.MaxPointSize);
}

} // namespace
} // namespace d3d9test
