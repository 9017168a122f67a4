// Where pixels land: orientation, pixel centres, transforms, culling, depth, blending, clears.
#include "tests/platform/d3d9/fixture.h"

namespace d3d9test {
namespace {

// Base of the suites below. It draws with plain vertex colours and can supply an offscreen target,
// which TearDown releases.
class raster : public gpuTest {
protected:
    void SetUp() override
    {
        gpuTest::SetUp();
        // Has to follow the base SetUp, which turns lighting on. The vertices used here carry no
        // normals, and the tests expect their colours unchanged.
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    }

    // A render-target texture of the back buffer's size with its level-0 surface.
    void makeTarget(D3DFORMAT format = D3DFMT_A8R8G8B8)
    {
        // A render target has to live in the default pool. Call this at most once in a test: a
        // second call would overwrite the pointers that TearDown releases.
        ASSERT_EQ(dev->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format,
                                     D3DPOOL_DEFAULT, &target, nullptr),
                  D3D_OK);
        // GetSurfaceLevel adds a reference of its own, so the surface is released separately from
        // the texture.
        ASSERT_EQ(target->GetSurfaceLevel(0, &targetSurface), D3D_OK);
    }

    void TearDown() override
    {
        // Both pointers stay null in tests that don't call makeTarget. The device keeps its own
        // references to whatever is still bound, until restoreDefaults replaces the bindings
        // before the next test.
        if (targetSurface)
            targetSurface->Release();
        if (target)
            target->Release();
    }

    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* targetSurface = nullptr;
};

// [SECTION] Orientation and pixel centres

TEST_F(raster, LockedTextureShowsFourExactQuadrantsOnAFullScreenQuad)
{
    // Row 0 of the texture is its top; pixel centres sit on integer coordinates, so with point
    // sampling each texel covers exactly one quarter of the screen.
    IDirect3DTexture9* t = makeTexture(dev, 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    ASSERT_NE(t, nullptr);
    dev->SetTexture(0, t);
    // White vertices leave the texture's colours unchanged when stage 0 multiplies the two. Across
    // the width u is x / 640, so pixel 319 gets 0.498 and the left texel, while pixel 320 gets
    // exactly 0.5 and the right one.
    drawRect(dev, 0, 0, width, height, 0xFFFFFFFF);
    grab();
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t want = y < height / 2 ? (x < width / 2 ? 0xFFFF0000 : 0xFF00FF00)
                                                      : (x < width / 2 ? 0xFF0000FF : 0xFFFFFFFF);
            // Mismatches are counted and checked once, so a shifted picture gives one failure
            // instead of one for each wrong pixel.
            wrong += at(x, y) != want;
        }
    }
    EXPECT_EQ(wrong, 0);
    // Pixels next to the centre lines pin down the exact place of the change, where an offset of
    // one pixel would show.
    EXPECT_EQ(at(319, 239), 0xFFFF0000u);
    EXPECT_EQ(at(320, 239), 0xFF00FF00u);
    EXPECT_EQ(at(319, 240), 0xFF0000FFu);
    // Drops the test's own reference. The device still holds the bound texture until its stage is
    // given another one or null.
    t->Release();
}

TEST_F(raster, AdjacentRectanglesCoverEveryPixelExactlyOnce)
{
    // Additive blending counts coverage: a pixel drawn twice or never shows.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // Takes depth out of the result, so that coverage alone decides the sum.
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    // The edges at 100.5 and 240.25 fall between pixel centres: column 100 goes to the left
    // rectangle and 101 to the right one. The edge at 213 runs through centres, so the top-left
    // rule has to give column 213 to the right-hand rectangle.
    const float xs[] = {0, 100.5f, 213, 320, 640};
    const float ys[] = {0, 77, 240.25f, 480};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            drawRect(dev, xs[i], ys[j], xs[i + 1], ys[j + 1], 0xFF404040);
    grab();
    int wrong = 0;
    for (std::uint32_t p : frame)
        wrong += (p & 0xFFFFFF) != 0x404040;
    EXPECT_EQ(wrong, 0);
}

TEST_F(raster, TopLeftRuleGivesAnEdgePixelToTheRectangleBelowAndRight)
{
    // Centres at 10 to 19 are inside. Those at 20 lie on the right and bottom edges, which the
    // rule leaves to a neighbour, so the rectangle is 10 pixels wide and not 11.
    drawRect(dev, 10, 10, 20, 20, 0xFFFF0000);
    grab();
    EXPECT_EQ(at(10, 10) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(19, 19) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(20, 15) & 0xFFFFFF, 0u);
    EXPECT_EQ(at(15, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(at(9, 15) & 0xFFFFFF, 0u);
}

TEST_F(raster, PictureDrawnIntoATargetKeepsItsTopWhenSampled)
{
    makeTarget();
    // The fixture's depth buffer stays bound and serves both passes. The band leaves 0.5 in it,
    // and the later full-screen rectangle, also at 0.5, passes there because the default
    // comparison is LESSEQUAL.
    dev->SetRenderTarget(0, targetSurface);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    drawRect(dev, 0, 0, width, 100, 0xFFFF0000); // a red band along the top
    grab(targetSurface);
    EXPECT_EQ(at(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(5, 300) & 0xFFFFFF, 0x00FF00u);

    // The texture must stop being the render target before it is sampled, as one surface can't be
    // read and written in the same draw.
    dev->SetRenderTarget(0, shared().backBuffer);
    dev->SetTexture(0, target);
    drawRect(dev, 0, 0, width, height, 0xFFFFFFFF);
    grab();
    EXPECT_EQ(at(5, 5) & 0xFFFFFF, 0xFF0000u);
    // Rows 99 and 100 lie on either side of the band's lower edge, so a flipped or shifted picture
    // fails here.
    EXPECT_EQ(at(5, 99) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(5, 100) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(at(5, 470) & 0xFFFFFF, 0x00FF00u);
}

// [SECTION] Transformed vertices

TEST_F(raster, RowVectorMatricesGoInAsTheyAre)
{
    // A unit square moved by the world matrix's fourth row and scaled by the projection's
    // diagonal lands where row-vector products put it.
    const xyzColour quad[4] = {{0, 0, 0.5f, 0xFFFFFFFF},
                               {1, 0, 0.5f, 0xFFFFFFFF},
                               {1, 1, 0.5f, 0xFFFFFFFF},
                               {0, 1, 0.5f, 0xFFFFFFFF}};
    D3DMATRIX world{};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    // With row vectors the fourth row holds the translation. If the matrix were transposed on the
    // way, this value would end up in w and distort the square instead of moving it.
    world._41 = -0.5f; // x from -0.5 to 0.5
    world._42 = 0.0f;  // y from 0 to 1
    D3DMATRIX projection{};
    projection._11 = 0.5f; // x to -0.25 .. 0.25 of the half width
    projection._22 = 1.0f;
    projection._33 = 1.0f;
    projection._44 = 1.0f;
    dev->SetTransform(D3DTS_WORLD, &world);
    dev->SetTransform(D3DTS_PROJECTION, &projection);
    // The square's corners run counter-clockwise with y pointing up, so the default mode would
    // remove it.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(xyzColour));
    grab();
    // x: -0.25..0.25 of the clip range is pixels 240..400; y: 0..1 (up) is rows 0..240.
    EXPECT_EQ(at(240, 0) & 0xFFFFFF, 0xFFFFFFu);
    // A clip x of 0.25 maps to (0.25 + 1) * 320 = 400. That column lies on the right edge and
    // stays black, which makes 399 the last white one.
    EXPECT_EQ(at(399, 239) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(at(239, 100) & 0xFFFFFF, 0u);
    EXPECT_EQ(at(400, 100) & 0xFFFFFF, 0u);
    EXPECT_EQ(at(300, 240) & 0xFFFFFF, 0u);
}

TEST_F(raster, ProjectedDepthRunsFromZeroToOne)
{
    // Depth cleared to 0.5 with LESS: a quad at z 0.4 shows, one at z 0.6 does not; z in clip
    // space is the depth itself, as the API's 0..1 range has it.
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    // With the matrices left at identity, z reaches the depth test as given. If clip z were taken
    // as running from -1 to 1, 0.4 would become 0.7 and the red quad would fail against 0.5.
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    auto quad = [&](float x0, float x1, float z, DWORD colour) {
        const xyzColour v[4] = {
            {x0, 1, z, colour}, {x1, 1, z, colour}, {x1, -1, z, colour}, {x0, -1, z, colour}};
        dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(xyzColour));
    };
    // Clip x from -1 to 0 is the left half of the screen, pixels 0 to 319, and 0 to 1 is the right
    // half.
    quad(-1, 0, 0.4f, 0xFFFF0000);
    quad(0, 1, 0.6f, 0xFF00FF00);
    grab();
    EXPECT_EQ(at(100, 240) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(at(500, 240) & 0xFFFFFF, 0u);
}

TEST_F(raster, FullClipSquareCoversEveryPixelOnce)
{
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    // The two halves meet at clip x 0, which is pixel column 320, and their outer edges lie on the
    // clip limits. A z of 0 is on the near plane and still inside the visible range.
    const xyzColour left[4] = {{-1, 1, 0, 0xFF303030},
                               {0, 1, 0, 0xFF303030},
                               {0, -1, 0, 0xFF303030},
                               {-1, -1, 0, 0xFF303030}};
    const xyzColour right[4] = {{0, 1, 0, 0xFF303030},
                                {1, 1, 0, 0xFF303030},
                                {1, -1, 0, 0xFF303030},
                                {0, -1, 0, 0xFF303030}};
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, left, sizeof(xyzColour));
    dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, right, sizeof(xyzColour));
    grab();
    int wrong = 0;
    for (std::uint32_t p : frame)
        wrong += (p & 0xFFFFFF) != 0x303030;
    EXPECT_EQ(wrong, 0);
}

// [SECTION] Culling

struct cullCase {
    // Becomes part of the test's name, so it must be unique in the list and made of letters,
    // digits or underscores.
    const char* name;
    // A plain DWORD, so that a case can hold a value outside the D3DCULL set.
    DWORD mode;
    bool clockwiseOnScreen;
    bool drawn;
    bool intoTarget;
};

class culling : public raster, public ::testing::WithParamInterface<cullCase> {};

TEST_P(culling, NamesTheWindingAsSeenOnTheScreen)
{
    const cullCase& c = GetParam();
    if (c.intoTarget) {
        makeTarget();
        dev->SetRenderTarget(0, targetSurface);
        // A new texture's contents are undefined, so it is cleared to black before the centre of
        // the triangle is judged.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    }
    dev->SetRenderState(D3DRS_CULLMODE, c.mode);
    // Screen y grows downward: (100,100) → (300,100) → (100,300) turns clockwise on screen.
    rhwVertex tri[3] = {{100, 100, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                        {300, 100, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                        {100, 300, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    // Swapping two corners reverses the winding but covers the same area, so pixel (150, 150) lies
    // inside either way.
    if (!c.clockwiseOnScreen)
        std::swap(tri[1], tri[2]);
    dev->SetFVF(rhwFvf);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(rhwVertex));
    grab(c.intoTarget ? targetSurface : nullptr);
    EXPECT_EQ((at(150, 150) & 0xFFFFFF) == 0xFFFFFF, c.drawn);
}

// The rows with the last field set repeat the check in a texture target, because the winding rule
// must not depend on which surface is bound.
INSTANTIATE_TEST_SUITE_P(
    modes, culling,
    ::testing::Values(cullCase{"ccwCullsCounterClockwise", D3DCULL_CCW, false, false, false},
                      cullCase{"ccwKeepsClockwise", D3DCULL_CCW, true, true, false},
                      cullCase{"cwCullsClockwise", D3DCULL_CW, true, false, false},
                      cullCase{"cwKeepsCounterClockwise", D3DCULL_CW, false, true, false},
                      cullCase{"noneKeepsBoth", D3DCULL_NONE, false, true, false},
                      cullCase{"targetCcwCullsCounterClockwise", D3DCULL_CCW, false, false, true},
                      cullCase{"targetCcwKeepsClockwise", D3DCULL_CCW, true, true, true},
                      cullCase{"targetCwCullsClockwise", D3DCULL_CW, true, false, true},
                      // A value outside the API's set draws as the default, CCW.
                      cullCase{"unknownCullsAsTheDefault", 7, false, false, false},
                      cullCase{"unknownKeepsAsTheDefault", 7, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(raster, TransformedTrianglesCullByScreenWindingToo)
{
    // Clip-space y points up, so a triangle clockwise in clip space is clockwise on screen too.
    const xyzColour clockwise[3] = {{-0.5f, 0.5f, 0.5f, 0xFFFFFFFF},
                                    {0.5f, 0.5f, 0.5f, 0xFFFFFFFF},
                                    {-0.5f, -0.5f, 0.5f, 0xFFFFFFFF}};
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // The culling mode that should hide the triangle comes first. Nothing is cleared between the
    // draws, so white pixels from the other mode would still be there and spoil this check.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(xyzColour));
    grab();
    EXPECT_EQ(at(250, 200) & 0xFFFFFF, 0u);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, clockwise, sizeof(xyzColour));
    grab();
    EXPECT_EQ(at(250, 200) & 0xFFFFFF, 0xFFFFFFu);
}

// [SECTION] Depth

struct depthCase {
    // One comparison: func is tested with a rectangle at depth z against a stored depth of 0.5,
    // and passes tells whether it should appear.
    const char* name;
    DWORD func;
    float z;
    bool passes;
};

class depthTest : public raster, public ::testing::WithParamInterface<depthCase> {};

TEST_P(depthTest, ComparesAgainstTheStoredDepth)
{
    const depthCase& c = GetParam();
    // Replaces the 1.0 left by the fixture, so that cases can lie in front of, at or behind the
    // stored value.
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
    dev->SetRenderState(D3DRS_ZFUNC, c.func);
    drawRect(dev, 0, 0, 64, 64, 0xFFFFFFFF, 0, 0, 1, 1, c.z);
    grab();
    EXPECT_EQ((at(10, 10) & 0xFFFFFF) == 0xFFFFFF, c.passes);
}

// The two cases at exactly 0.5 separate the functions: LESS rejects equal depth and LESSEQUAL
// accepts it.
INSTANTIATE_TEST_SUITE_P(
    funcs, depthTest,
    ::testing::Values(depthCase{"lessNearer", D3DCMP_LESS, 0.25f, true},
                      depthCase{"lessEqualDepth", D3DCMP_LESS, 0.5f, false},
                      depthCase{"lessEqualAtEqual", D3DCMP_LESSEQUAL, 0.5f, true},
                      depthCase{"lessEqualFarther", D3DCMP_LESSEQUAL, 0.75f, false},
                      depthCase{"alwaysFarther", D3DCMP_ALWAYS, 0.75f, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(raster, DepthWritesFollowZWriteEnable)
{
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    // On the left, red passes against the cleared 1.0 but leaves that depth in place, so green at
    // 0.6 passes as well and covers it.
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    drawRect(dev, 0, 0, 64, 64, 0xFFFF0000, 0, 0, 1, 1, 0.3f);
    drawRect(dev, 0, 0, 64, 64, 0xFF00FF00, 0, 0, 1, 1, 0.6f); // no depth was written: passes
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // Uses a separate area, where the stored depth is still 1.0. Here red stores 0.3, and green at
    // 0.6 is rejected.
    drawRect(dev, 64, 0, 128, 64, 0xFFFF0000, 0, 0, 1, 1, 0.3f);
    drawRect(dev, 64, 0, 128, 64, 0xFF00FF00, 0, 0, 1, 1, 0.6f); // behind the written 0.3
    grab();
    EXPECT_EQ(at(10, 10) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(at(74, 10) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(raster, ZEnableFalseDrawsEverything)
{
    // With 0 stored, a rectangle at 0.9 would fail the default LESSEQUAL, so it can appear only if
    // the test is off.
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    drawRect(dev, 0, 0, 64, 64, 0xFFFFFFFF, 0, 0, 1, 1, 0.9f);
    grab();
    EXPECT_EQ(at(10, 10) & 0xFFFFFF, 0xFFFFFFu);
}

// [SECTION] Blending

struct blendCase {
    const char* name;
    DWORD src, dst, op;
    // ARGB colours: what the target is cleared to, what is drawn over it and what should result.
    // The check ignores the alpha of the result.
    std::uint32_t destination, source, expected;
};

class blending : public raster, public ::testing::WithParamInterface<blendCase> {};

TEST_P(blending, CombinesSourceAndDestination)
{
    const blendCase& c = GetParam();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, c.destination, 1.0f, 0);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, c.src);
    dev->SetRenderState(D3DRS_DESTBLEND, c.dst);
    dev->SetRenderState(D3DRS_BLENDOP, c.op);
    // Stage 0 takes its alpha from the texture by default. The source-alpha case needs the alpha
    // of the vertex colour instead.
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    drawRect(dev, 0, 0, 32, 32, c.source);
    grab();
    // A tolerance of 1 leaves room for rounding when a factor such as 0x80 / 255 is multiplied and
    // stored in 8 bits.
    EXPECT_TRUE(near(at(16, 16), c.expected, 1));
}

// Results follow channel by channel. Reverse subtract takes 0x30, 0x20 and 0x10 from 0x80 and
// leaves 0x50, 0x60 and 0x70. The sum 0xC0 + 0x80 is 0x140 and stops at 0xFF, while 0x20 - 0x30 is
// negative and stops at 0.
INSTANTIATE_TEST_SUITE_P(
    modes, blending,
    ::testing::Values(blendCase{"oneZeroReplaces", D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD,
                                0xFF808080, 0xFF102030, 0xFF102030},
                      blendCase{"oneOneAdds", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD,
                                0xFF404040, 0xFF102030, 0xFF506070},
                      blendCase{"addSaturates", D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_ADD,
                                0xFFC0C0C0, 0xFF808080, 0xFFFFFFFF},
                      blendCase{"reverseSubtractIsDestinationMinusSource", D3DBLEND_ONE,
                                D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT, 0xFF808080, 0xFF302010,
                                0xFF506070},
                      blendCase{"reverseSubtractClampsAtZero", D3DBLEND_ONE, D3DBLEND_ONE,
                                D3DBLENDOP_REVSUBTRACT, 0xFF202020, 0xFF304050, 0xFF000000},
                      blendCase{"sourceAlphaMixes", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
                                D3DBLENDOP_ADD, 0xFF000000, 0x80FFFFFF, 0xFF808080}),
    [](const auto& info) { return std::string(info.param.name); });

// [SECTION] Clears

TEST_F(raster, ClearFillsRectanglesOfTheBoundTarget)
{
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233, 1.0f, 0);
    // The fields are left, top, right and bottom, with right and bottom excluded: the first
    // rectangle ends at pixel (29, 39). The second reaches past the 640 by 480 target and has to
    // be cut off at its edge.
    const D3DRECT r[2] = {{10, 20, 30, 40}, {600, 400, 700, 500}};
    dev->Clear(2, r, D3DCLEAR_TARGET, 0xFFAABBCC, 1.0f, 0);
    grab();
    EXPECT_EQ(at(10, 20) & 0xFFFFFF, 0xAABBCCu);
    EXPECT_EQ(at(29, 39) & 0xFFFFFF, 0xAABBCCu);
    EXPECT_EQ(at(30, 39) & 0xFFFFFF, 0x112233u);
    EXPECT_EQ(at(9, 20) & 0xFFFFFF, 0x112233u);
    EXPECT_EQ(at(639, 479) & 0xFFFFFF, 0xAABBCCu);
}

TEST_F(raster, ClearOfDepthIgnoresZWriteEnable)
{
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // If the clear obeyed the write state, the depth would stay at 1.0 and the rectangle at 0.3
    // would show.
    dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.2f, 0);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    drawRect(dev, 0, 0, 32, 32, 0xFFFFFFFF, 0, 0, 1, 1, 0.3f); // behind 0.2
    drawRect(dev, 32, 0, 64, 32, 0xFFFFFFFF, 0, 0, 1, 1, 0.1f);
    grab();
    EXPECT_EQ(at(10, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(at(40, 10) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(raster, ClearOfATargetLeavesTheBackBuffer)
{
    makeTarget();
    // The back buffer is still bound here and turns blue. The red clear after the change of target
    // must not reach it.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    dev->SetRenderTarget(0, targetSurface);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    grab(targetSurface);
    EXPECT_EQ(at(0, 0) & 0xFFFFFF, 0xFF0000u);
    // Reads the back buffer by its own pointer, so it needn't be bound again first.
    grab();
    EXPECT_EQ(at(0, 0) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(raster, ClearWithoutADepthSurfaceRefusesDepth)
{
    // The next test's SetUp binds the depth buffer again.
    dev->SetDepthStencilSurface(nullptr);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0), D3D_OK);
    // A clear that names no buffer is refused too. The green read back below shows that this call
    // left the earlier colour clear alone.
    EXPECT_EQ(dev->Clear(0, nullptr, 0, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    grab();
    EXPECT_EQ(at(5, 5) & 0xFFFFFF, 0x00FF00u);
}

} // namespace
} // namespace d3d9test
