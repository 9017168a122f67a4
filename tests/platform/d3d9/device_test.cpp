// The device as an object: creation and its failures, defaults, caps and formats, the fault seam,
// locking, reference counting, presentation.
#include "tests/platform/d3d9/fixture.h"

#include "platform/core/faults.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/resources.h"

#include <epoxy/gl.h>

#include "tests/support/trace.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace d3d9test {
namespace {

// A second, private device on its own window, for what must be seen right after creation.
class freshDevice : public ::testing::Test {
protected:
    // An ASSERT that fails here skips the test body, but TearDown still runs, so the members start
    // as null.
    void SetUp() override
    {
        ASSERT_NE(shared().dev, nullptr);
        window = SDL_CreateWindow("fresh", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        pp = windowedParameters(window, 64, 48);
    }
    // The seam is reset first so that a fault still armed cannot reach the release or the next
    // test. A count of 0 shows that the test gave back each reference it took on the device. The
    // window goes last, because the device's OpenGL context was made on it. A test that releases
    // dev itself has to set it to null or create a new one.
    void TearDown() override
    {
        faultseam::reset();
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        SDL_DestroyWindow(window);
    }
    // Creation gets pp by address and may write into it, as it does when the sizes are zero. A
    // test that has spoiled pp therefore refills it with windowedParameters before calling this
    // again.
    HRESULT create(DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING)
    {
        return shared().d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, flags, &pp, &dev);
    }

    SDL_Window* window = nullptr;
    D3DPRESENT_PARAMETERS pp{};
    IDirect3DDevice9* dev = nullptr;
};

// [SECTION] Defaults

TEST_F(freshDevice, HasTheApiDefaultStatesRightAfterCreation)
{
    ASSERT_EQ(create(), D3D_OK);
    for (const renderStateValue& rs : defaultRenderStates()) {
        // A marker to be overwritten, so that a getter which returns D3D_OK without writing its
        // output is caught.
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(dev->GetRenderState(rs.state, &value), D3D_OK);
        EXPECT_EQ(value, rs.value) << "render state " << rs.state;
    }
    for (DWORD stage = 0; stage < 8; ++stage) {
        // Stage 0 alone starts enabled: its colour is the texture times the current colour and its
        // alpha is the texture's, while stages 1 to 7 start disabled. D3DTSS_TEXCOORDINDEX
        // defaults to the stage's own number, so stage 3 reads coordinate set 3.
        const struct {
            D3DTEXTURESTAGESTATETYPE type;
            DWORD value;
        } stageStates[] = {
            {D3DTSS_COLOROP, stage == 0 ? DWORD(D3DTOP_MODULATE) : DWORD(D3DTOP_DISABLE)},
            {D3DTSS_ALPHAOP, stage == 0 ? DWORD(D3DTOP_SELECTARG1) : DWORD(D3DTOP_DISABLE)},
            {D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {D3DTSS_COLORARG2, D3DTA_CURRENT},
            {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
            {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
            {D3DTSS_TEXCOORDINDEX, stage},
            {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
        };
        for (const auto& ts : stageStates) {
            DWORD value = 0xDEADBEEF;
            EXPECT_EQ(dev->GetTextureStageState(stage, ts.type, &value), D3D_OK);
            EXPECT_EQ(value, ts.value) << "stage " << stage << " state " << ts.type;
        }
        // The API starts with wrapped coordinates, point sampling and no mipmaps, so code that
        // wants smooth textures has to ask for them.
        const struct {
            D3DSAMPLERSTATETYPE type;
            DWORD value;
        } samplerStates[] = {
            {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
            {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP}, {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
            {D3DSAMP_MINFILTER, D3DTEXF_POINT},   {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
        };
        for (const auto& ss : samplerStates) {
            DWORD value = 0xDEADBEEF;
            EXPECT_EQ(dev->GetSamplerState(stage, ss.type, &value), D3D_OK);
            EXPECT_EQ(value, ss.value) << "sampler " << stage << " state " << ss.type;
        }
        D3DMATRIX m;
        // The texture matrices are numbered consecutively from D3DTS_TEXTURE0, so adding the stage
        // selects its matrix.
        EXPECT_EQ(dev->GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &m), D3D_OK);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
    }
    for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
        D3DMATRIX m;
        EXPECT_EQ(dev->GetTransform(t, &m), D3D_OK);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(m.m[r][c], r == c ? 1.0f : 0.0f);
    }
    D3DMATERIAL9 material;
    // Filled with non-zero bytes first, since the expected material is zero throughout and an
    // untouched output would otherwise pass. Comparing bytes works because the struct consists of
    // floats without padding.
    std::memset(&material, 0x7F, sizeof(material));
    EXPECT_EQ(dev->GetMaterial(&material), D3D_OK);
    const D3DMATERIAL9 zero{};
    EXPECT_EQ(std::memcmp(&material, &zero, sizeof(material)), 0);
    BOOL enabled = TRUE;
    EXPECT_NE(dev->GetLightEnable(0, &enabled), D3D_OK); // no light exists yet
}

TEST_F(freshDevice, DefaultStateDrawsLitGeometryBlackAndKeepsPreTransformedColour)
{
    // Lighting is on by default with no light and a black material: transformed geometry is
    // black; pre-transformed vertices are never lit; the untextured stage 0 passes the colour.
    ASSERT_EQ(create(), D3D_OK);
    // Three areas of the 64 x 48 picture tell the cases apart: blue where nothing is drawn, the
    // lit triangle at the upper left, and the pre-transformed rectangle from column 40 on.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    const xyzColour lit[3] = {
        {-1, 1, 0.5f, 0xFFFFFFFF}, {0, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}};
    // The matrices are identity, so the triangle's corners are clip coordinates: it covers columns
    // 0 to 32 at the top and narrows to a point at the lower left. The corners run clockwise on
    // the screen, so the default culling keeps it.
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, lit, sizeof(xyzColour));
    drawRect(dev, 40, 0, 64, 48, 0xFF00FF00);
    IDirect3DSurface9* bb = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    std::vector<std::uint32_t> px;
    ASSERT_EQ(qev_d3d9::readBack(bb, px), D3D_OK);
    bb->Release();
    // The index is row times 64 plus column. (5, 5) lies in the triangle and (50, 5) in the
    // rectangle. At row 40 the triangle reaches only to about column 5, so (30, 40) still shows
    // the clear colour.
    EXPECT_EQ(px[5 * 64 + 5] & 0xFFFFFF, 0u);
    EXPECT_EQ(px[5 * 64 + 50] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(px[40 * 64 + 30] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(freshDevice, AProgramThatDoesNotBuildIsReportedOnceAndFailsEveryDrawNeedingIt)
{
    ASSERT_EQ(create(), D3D_OK);
    const rhwVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                               {64, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                               {64, 48, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                               {0, 48, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
    dev->SetFVF(rhwFvf);
    auto draw = [&] { return dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(rhwVertex)); };
    // One armed failure serves two draws with the same state: the second has to fail because the
    // failed program is remembered, not because the seam refuses it again.
    faultseam::failNext(fault::CompileShader, E_FAIL);
    ::testing::internal::CaptureStderr();
    const HRESULT first = draw(), second = draw();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(second, D3DERR_DRIVERINTERNALERROR);
    const std::string said = "a fixed-function program did not build";
    // The first search finds the report, and a second one that starts a character later must find
    // no other.
    const size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(said, at + 1), std::string::npos) << "reported once: " << log;
    EXPECT_NE(log.find("the fault seam refuses this program"), std::string::npos)
        << "GL's info log goes with it: " << log;
    EXPECT_EQ(qev_d3d9::failedProgramCount(), 1);
    // Another state combination builds its own program and draws.
    dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
    // The changed state gives a new key and with it a new program, whose build the seam no longer
    // refuses. The count stays at 1: the earlier failure is neither counted again nor forgotten.
    EXPECT_EQ(draw(), D3D_OK);
    EXPECT_EQ(qev_d3d9::failedProgramCount(), 1);
}

// Keys at the edges of what the key can say, each built into a program on a device of its own.
TEST_F(freshDevice, EdgeKeysBuildTheirPrograms)
{
    using namespace qev_d3d9;
    // The keys below start in this table at entries 0, 4 and 8. With eight stages, the start at 4
    // runs entries 4 to 11, and the start at 8 wraps after entry 11 and goes on with entries 0 to
    // 3, so the three together use the whole table.
    constexpr std::uint8_t ops[] = {
        D3DTOP_SELECTARG1,        D3DTOP_SELECTARG2,       D3DTOP_MODULATE,
        D3DTOP_MODULATE2X,        D3DTOP_MODULATE4X,       D3DTOP_ADD,
        D3DTOP_ADDSIGNED,         D3DTOP_SUBTRACT,         D3DTOP_BLENDDIFFUSEALPHA,
        D3DTOP_BLENDTEXTUREALPHA, D3DTOP_BLENDFACTORALPHA, D3DTOP_BLENDCURRENTALPHA};
    // Complement and alpha replicate are modifier bits added to the source, so the generated code
    // has to handle the source and its modifier together.
    constexpr std::uint8_t args[] = {D3DTA_TEXTURE | D3DTA_COMPLEMENT,
                                     D3DTA_SPECULAR | D3DTA_ALPHAREPLICATE, D3DTA_TFACTOR,
                                     D3DTA_DIFFUSE, D3DTA_CURRENT};
    // Stages from `first` on run the operations in turn, sampling `texture` from `source`.
    auto withOps = [&](ffKey k, int first, std::uint8_t texture, std::uint8_t source) {
        // The key comes in by value, so `plain` and `lit` stay unchanged for their own cases. Each
        // stage pairs two neighbouring arguments, and the alpha operation takes them the other way
        // round: stage 0 has texture then specular for the colour, and specular then texture for
        // the alpha.
        k.stageCount = caps::MaxTextureStages;
        for (int i = 0; i < caps::MaxTextureStages; ++i) {
            const std::uint8_t op = ops[(first + i) % std::size(ops)];
            const std::uint8_t a1 = args[i % std::size(args)], a2 = args[(i + 1) % std::size(args)];
            k.stages[i] = {op, a1, a2, op, a2, a1, texture, source, 0, 0, 0};
        }
        return k;
    };
    ffKey plain;
    ffKey lit;
    // The material colours are taken from the vertex, diffuse and emissive from its first colour,
    // ambient and specular from its second, so the key also has to say that the vertex carries
    // both.
    lit.hasNormal = lit.hasDiffuse = lit.hasSpecular = 1;
    lit.lighting = lit.specularEnable = lit.localViewer = lit.normalize = 1;
    lit.lightCount = caps::MaxActiveLights;
    lit.diffuseSource = lit.emissiveSource = fromDiffuse;
    lit.specularSource = lit.ambientSource = fromSpecular;
    ffKey volumes = withOps(plain, 0, texture3D, coordCameraPosition);
    for (ffStageKey& st : volumes.stages) {
        st.transformed = 1;
        st.divideBy = 4;
    }
    ffKey pretransformed = withOps(plain, 4, texture2D, coordSet0);
    pretransformed.pretransformed = pretransformed.hasDiffuse = 1;
    for (int i = 0; i < caps::TextureCoordinateSets; ++i) {
        // The widths run 1, 2, 3, 4 and start again, and stage i reads set i, so the stages meet
        // coordinates of each width.
        pretransformed.texcoordSizes[i] = std::uint8_t(1 + i % 4);
        pretransformed.stages[i].coordSource = std::uint8_t(i);
    }
    ffKey normals = withOps(lit, 8, texture2D, coordCameraNormal);
    for (ffStageKey& st : normals.stages)
        st.transformed = 1;
    // The colour is plain diffuse, but the alpha operation blends by the alpha of a texture while
    // the stage has textureNone. The program needs a value in its place, since there is nothing to
    // sample.
    ffKey missingTexture;
    missingTexture.stageCount = 1;
    missingTexture.stages[0] = {D3DTOP_SELECTARG1,
                                D3DTA_DIFFUSE,
                                0,
                                D3DTOP_BLENDTEXTUREALPHA,
                                D3DTA_DIFFUSE,
                                D3DTA_CURRENT,
                                textureNone,
                                0,
                                0,
                                0,
                                1};
    ffKey sprites;
    // The point size comes from the vertex and is scaled by the distance, and the sprite's
    // coordinates then pass through the texture matrix. The one stage samples set 0 with two
    // components.
    sprites.points = sprites.hasPsize = sprites.pointSprite = sprites.pointScale = 1;
    sprites.texcoordSizes[0] = 2;
    sprites.stageCount = 1;
    sprites.stages[0] = {D3DTOP_MODULATE,
                         D3DTA_TEXTURE,
                         D3DTA_DIFFUSE,
                         D3DTOP_MODULATE,
                         D3DTA_TEXTURE,
                         D3DTA_DIFFUSE,
                         texture2D,
                         coordSet0,
                         1,
                         0,
                         0};
    const struct {
        const char* what;
        ffKey key;
    } cases[] = {
        {"no stage, no lighting", plain},
        {"every light, specular from a local viewer, colours from the vertex", lit},
        {"volumes through camera-space positions, projected after four components", volumes},
        {"pre-transformed, every set at every width, the other operations", pretransformed},
        {"lit camera-space normals through three-component matrices", normals},
        {"a missing texture's alpha read as the diffuse colour, blending by it", missingTexture},
        {"scaled sprites sized by the vertex, through the texture matrix", sprites},
    };
    ASSERT_EQ(create(), D3D_OK);
    auto* d = static_cast<device*>(dev);
    d->activate();
    // A cache of its own, so that programs the device has already built cannot hide a failure. It
    // is released inside run as well, because its GL names can only be deleted while their context
    // is current.
    programCache cache;
    d->run([&] { // where the device's context is current
        for (const auto& c : cases)
            EXPECT_TRUE(cache.get(c.key, d->glCache(), pixelScale{}).name) << c.what;
        EXPECT_EQ(cache.failed(), 0);
        cache.release(d->glCache());
    });
}

// [SECTION] Creation and its failures

TEST_F(freshDevice, FailsWithAResultWhenTheWindowHasNoOpenGl)
{
    // Without SDL_WINDOW_OPENGL the window cannot carry an OpenGL context, so creation has to fail
    // at that step and report it as a result.
    SDL_Window* plain = SDL_CreateWindow("plain", 0, 0, 64, 48, SDL_WINDOW_HIDDEN);
    ASSERT_NE(plain, nullptr);
    pp.hDeviceWindow = plain;
    // Starts as a non-null address that points at nothing, so the null check afterwards shows that
    // the failed creation cleared it.
    IDirect3DDevice9* none = reinterpret_cast<IDirect3DDevice9*>(0x1);
    HRESULT hr = shared().d3d->CreateDevice(0, D3DDEVTYPE_HAL, plain,
                                            D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &none);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(none, nullptr);
    SDL_DestroyWindow(plain);
    // The shared device still draws afterwards.
    restoreDefaults(shared());
    std::vector<std::uint32_t> px;
    // A failed creation could leave no context current, or the wrong one. The shared device's
    // clear would then not reach its back buffer, and the colour read back would differ.
    shared().dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    ASSERT_EQ(qev_d3d9::readBack(shared().backBuffer, px), D3D_OK);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x123456u);
}

TEST_F(freshDevice, PresentationIntervalSetsTheSwapIntervalAndZeroSizesTakeTheWindows)
{
    if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen")
        GTEST_SKIP() << "swap intervals are read back under the offscreen driver only";
    pp.BackBufferWidth = 0;
    pp.BackBufferHeight = 0;
    ASSERT_EQ(create(), D3D_OK);
    // The swap interval belongs to the current context, so it is read inside run, where this
    // device's context is current.
    const auto swapInterval = [&] {
        return static_cast<qev_d3d9::device*>(dev)->run([] { return SDL_GL_GetSwapInterval(); });
    };
    EXPECT_EQ(swapInterval(), 0);       // immediate: no wait for the retrace
    EXPECT_EQ(pp.BackBufferWidth, 64u); // filled in from the window, as the API does
    EXPECT_EQ(pp.BackBufferHeight, 48u);
    // The first device goes before another is made on the same window. dev is then cleared, so
    // that TearDown does not release the old one again should the second creation fail.
    EXPECT_EQ(dev->Release(), 0u);
    pp.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    dev = nullptr;
    ASSERT_EQ(create(), D3D_OK);
    EXPECT_EQ(swapInterval(), 1);
}

TEST_F(freshDevice, RefusesParametersItCannotHonour)
{
    // Each refusal starts from fresh parameters with one thing wrong, so that it can be put down
    // to that one thing. dev stays null, and TearDown then has nothing to release.
    pp.AutoDepthStencilFormat = D3DFMT_D24X4S4; // not a format the stand-in makes
    EXPECT_EQ(create(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev, nullptr);
    pp = windowedParameters(window, 64, 48);
    pp.MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
    EXPECT_EQ(create(), D3DERR_INVALIDCALL);
    pp = windowedParameters(window, 64, 48);
    EXPECT_EQ(create(0), D3DERR_INVALIDCALL); // no vertex-processing mode
    // The reference device type gets another code than the cases above: D3DERR_NOTAVAILABLE says
    // that there is no such device, not that the parameters are bad.
    EXPECT_EQ(shared().d3d->CreateDevice(0, D3DDEVTYPE_REF, window,
                                         D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(dev, nullptr);
}

TEST_F(freshDevice, HardwareVertexProcessingNeedsTheCap)
{
    // Without the hardware transform cap, creation refuses hardware vertex processing, while
    // software processing does not need the cap and goes through. The setting holds for both calls
    // and is undone by the reset in TearDown.
    faultseam::setDevCaps(0);
    D3DCAPS9 caps{};
    ASSERT_EQ(shared().d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    EXPECT_EQ(create(D3DCREATE_HARDWARE_VERTEXPROCESSING), D3DERR_INVALIDCALL);
    EXPECT_EQ(create(D3DCREATE_SOFTWARE_VERTEXPROCESSING), D3D_OK);
}

TEST_F(freshDevice, FaultSeamFailsTheNextNamedCallOnly)
{
    // The refused call uses the fault up, so the same creation works right after it.
    faultseam::failNext(fault::CreateDevice, E_OUTOFMEMORY);
    EXPECT_EQ(create(), E_OUTOFMEMORY);
    EXPECT_EQ(dev, nullptr);
    ASSERT_EQ(create(), D3D_OK);

    // The number counts calls from 0, so 1 lets the first CreateTexture pass and fails the second:
    // a is made, b is refused, and c is made again.
    faultseam::failCall(fault::CreateTexture, 1, D3DERR_OUTOFVIDEOMEMORY);
    IDirect3DTexture9* a = nullptr;
    IDirect3DTexture9* b = nullptr;
    IDirect3DTexture9* c = nullptr;
    EXPECT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &a, nullptr),
              D3D_OK);
    EXPECT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &b, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &c, nullptr),
              D3D_OK);

    faultseam::failNext(fault::LockRect, D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(a->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(a->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(a->UnlockRect(0), D3D_OK);

    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(c->GetSurfaceLevel(0, &level), D3D_OK); // not a render target
    EXPECT_EQ(dev->SetRenderTarget(0, level), D3DERR_INVALIDCALL);
    level->Release();
    // Armed only after the refusal above, which comes from the argument itself. The back buffer
    // then fails once through the seam and is accepted at the second try.
    faultseam::failNext(fault::SetRenderTarget, E_FAIL);
    IDirect3DSurface9* bb = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
    EXPECT_EQ(dev->SetRenderTarget(0, bb), E_FAIL);
    EXPECT_EQ(dev->SetRenderTarget(0, bb), D3D_OK);
    bb->Release();
    a->Release();
    c->Release();
}

TEST(direct3d, CreateRefusesAnotherSdkVersionAndObeysTheSeam)
{
    // D3D_SDK_VERSION is 32 in the Direct3D 9 headers, so 31 stands for a caller built against
    // other headers.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    faultseam::failNext(fault::Direct3DCreate9, E_FAIL);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // AddRef and Release return the new count. The sequence 2, 1, 0 shows that the object came
    // with exactly one reference, which belongs to the caller.
    EXPECT_EQ(d3d->AddRef(), 2u);
    EXPECT_EQ(d3d->Release(), 1u);
    EXPECT_EQ(d3d->Release(), 0u);
}

// [SECTION] Caps and formats

TEST(direct3d, CapsReportEightTexturesHardwareLightingAndTheGlPointRange)
{
    ASSERT_NE(shared().d3d, nullptr);
    D3DCAPS9 caps{};
    ASSERT_EQ(shared().d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 8u);
    EXPECT_NE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
    // The query is made where the shared device's context is current.
    GLfloat range[2] = {0, 0};
    static_cast<qev_d3d9::device*>(shared().dev)->run([&] {
        glGetFloatv(GL_POINT_SIZE_RANGE, range);
    });
    // GL_POINT_SIZE_RANGE gives the smallest and the largest size, so the cap has to equal the
    // second entry.
    EXPECT_EQ(caps.MaxPointSize, range[1]);
    EXPECT_GE(caps.MaxPointSize, 64.0f);

    // The seam's number takes the place of the reported one until the reset, so code for cards
    // with fewer textures can be tested on any driver.
    faultseam::setMaxSimultaneousTextures(2);
    ASSERT_EQ(shared().d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 2u);
    faultseam::reset();
    // Adapters are numbered from 0, and number 1 is already past the last one.
    EXPECT_EQ(shared().d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);
}

// One question to CheckDeviceFormat with its expected answer. GoogleTest appends name to the
// test's name, so it has to be unique and free of spaces and punctuation.
struct formatCase {
    const char* name;
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    bool supported;
};

class checkFormat : public ::testing::TestWithParam<formatCase> {};

TEST_P(checkFormat, AnswersForWhatCanBeCreated)
{
    const formatCase& c = GetParam();
    ASSERT_NE(shared().dev, nullptr);
    IDirect3D9* d3d = shared().d3d;
    IDirect3DDevice9* dev = shared().dev;
    const HRESULT answer =
        d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format);
    EXPECT_EQ(answer, c.supported ? D3D_OK : D3DERR_NOTAVAILABLE);
    // Creation agrees with the answer.
    HRESULT made = E_FAIL;
    // Picks the creation call that belongs to the question. The render target asked about as a
    // surface falls through to the last branch and is made as a texture; so does the depth
    // texture, which has to be refused there.
    if (c.type == D3DRTYPE_SURFACE && (c.usage & D3DUSAGE_DEPTHSTENCIL)) {
        IDirect3DSurface9* s = nullptr;
        made = dev->CreateDepthStencilSurface(16, 16, c.format, D3DMULTISAMPLE_NONE, 0, FALSE, &s,
                                              nullptr);
        if (s)
            s->Release();
    } else if (c.type == D3DRTYPE_VOLUMETEXTURE) {
        IDirect3DVolumeTexture9* v = nullptr;
        made =
            dev->CreateVolumeTexture(4, 4, 4, 1, c.usage, c.format, D3DPOOL_MANAGED, &v, nullptr);
        if (v)
            v->Release();
    } else {
        IDirect3DTexture9* t = nullptr;
        // A managed render target is refused whatever its format, which would spoil the comparison
        // with the query, so targets go into the default pool.
        const D3DPOOL pool = (c.usage & D3DUSAGE_RENDERTARGET) ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
        made = dev->CreateTexture(16, 16, 1, c.usage, c.format, pool, &t, nullptr);
        if (t)
            t->Release();
    }
    // Callers choose formats by asking first, so a yes for something that cannot be created, or a
    // no for something that can, would mislead them.
    EXPECT_EQ(SUCCEEDED(made), c.supported);
}

// D3DFMT_D24S8 appears twice with different answers: accepted as a depth surface, refused as a
// depth texture. The usage and type decide along with the format. The function at the end turns
// each case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    formats, checkFormat,
    ::testing::Values(
        formatCase{"backBufferTarget", D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8,
                   true},
        formatCase{"d24s8", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
        formatCase{"d24x8", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, true},
        formatCase{"d16", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, true},
        formatCase{"d24x4s4", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4, false},
        formatCase{"d24fs8", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24FS8, false},
        formatCase{"d32", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, false},
        formatCase{"argbTexture", 0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
        formatCase{"xrgbTexture", 0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, true},
        formatCase{"argb4Texture", 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, true},
        formatCase{"g16r16Target", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_G16R16, true},
        formatCase{"argbTarget", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
        formatCase{"dxt1Texture", 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, false},
        formatCase{"argbVolume", 0, D3DRTYPE_VOLUMETEXTURE, D3DFMT_A8R8G8B8, true},
        formatCase{"depthTexture", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_TEXTURE, D3DFMT_D24S8, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(direct3d, WithdrawnFormatsAreRefusedUntilReset)
{
    ASSERT_NE(shared().dev, nullptr);
    IDirect3D9* d3d = shared().d3d;
    // A withdrawn format changes the query and the creation alike, but with different codes: the
    // query answers D3DERR_NOTAVAILABLE, the creation D3DERR_INVALIDCALL. The refused creations
    // make no object, so there is nothing to release.
    faultseam::setFormatSupported(D3DFMT_D24S8, false);
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                     D3DRTYPE_SURFACE, D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(shared().dev->CreateDepthStencilSurface(8, 8, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                      FALSE, &s, nullptr),
              D3DERR_INVALIDCALL);
    faultseam::setFormatSupported(D3DFMT_G16R16, false);
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(shared().dev->CreateTexture(1024, 1024, 1, D3DUSAGE_RENDERTARGET, D3DFMT_G16R16,
                                          D3DPOOL_DEFAULT, &t, nullptr),
              D3DERR_INVALIDCALL);
    faultseam::reset();
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                     D3DRTYPE_SURFACE, D3DFMT_D24S8),
              D3D_OK);
}

// [SECTION] Resources

class resources : public gpuTest {};

// A second device beside the shared one, on a hidden window of its own (null if none is made).
IDirect3DDevice9* secondDevice(SDL_Window*& window)
{
    // The caller owns both and releases the device before it destroys the window. The result of
    // CreateDevice is not looked at, because a null pointer already tells the caller that it
    // failed.
    window = SDL_CreateWindow("second", 0, 0, 32, 32, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    D3DPRESENT_PARAMETERS pp = windowedParameters(window, 32, 32);
    IDirect3DDevice9* other = nullptr;
    shared().d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                               &other);
    return other;
}

// The chain halves the sides until the larger one is 1: 256 takes 8 halvings, which makes 9
// levels. A side that reaches 1 earlier stays there, so level 8 is 1 x 1 although 64 is down to 1
// at level 6. The volume's longest side of 32 gives 6 levels.
TEST_F(resources, LevelCountZeroMakesTheFullChain)
{
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(256, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    EXPECT_EQ(t->GetLevelCount(), 9u);
    D3DSURFACE_DESC d{};
    ASSERT_EQ(t->GetLevelDesc(8, &d), D3D_OK);
    EXPECT_EQ(d.Width, 1u);
    EXPECT_EQ(d.Height, 1u);
    ASSERT_EQ(t->GetLevelDesc(2, &d), D3D_OK);
    EXPECT_EQ(d.Width, 64u);
    EXPECT_EQ(d.Height, 16u);
    EXPECT_EQ(t->GetLevelDesc(9, &d), D3DERR_INVALIDCALL);
    t->Release();
    IDirect3DVolumeTexture9* v = nullptr;
    ASSERT_EQ(
        dev->CreateVolumeTexture(32, 8, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &v, nullptr),
        D3D_OK);
    EXPECT_EQ(v->GetLevelCount(), 6u);
    v->Release();
    // A 4 x 4 texture has the levels 4, 2 and 1, so a request for four is refused. t still holds
    // the pointer released above, so the null check shows that the failed call cleared it.
    EXPECT_EQ(dev->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(t, nullptr);
}

TEST_F(resources, LocksRefuseWhatCannotBeLocked)
{
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                 &rt, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(rt->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    rt->Release();
    // The same target in the managed pool is refused at creation, so nothing has to be released
    // after this call.
    EXPECT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                 &rt, nullptr),
              D3DERR_INVALIDCALL);

    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    EXPECT_EQ(t->LockRect(2, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    // The right edge of 9 lies one past the level's 8 columns. A rectangle that sticks out is
    // refused, not cut to fit.
    const RECT outside{4, 4, 9, 6};
    EXPECT_EQ(t->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    ASSERT_EQ(t->LockRect(1, &locked, nullptr, 0), D3D_OK);
    // Level 1 is 4 pixels wide at 4 bytes each, which makes 16 bytes a row.
    EXPECT_EQ(locked.Pitch, 16);
    EXPECT_EQ(t->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL); // already locked
    EXPECT_EQ(t->UnlockRect(1), D3D_OK);
    EXPECT_EQ(t->UnlockRect(1), D3DERR_INVALIDCALL);
    t->Release();

    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr),
              D3D_OK);
    void* data = nullptr;
    // 60 + 8 = 68 is past the end of the 64 bytes. The next lock, from offset 16 with size 0,
    // covers the remaining 48.
    EXPECT_EQ(vb->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(vb->Lock(16, 0, &data, 0), D3D_OK); // size 0: to the end
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    vb->Release();
}

TEST_F(resources, SurfaceLevelsDescribeTheirLevelAndKeepTheTextureAlive)
{
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                 &t, nullptr),
              D3D_OK);
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &s), D3D_OK);
    EXPECT_EQ(t->Release(), 1u); // the surface holds the texture
    D3DSURFACE_DESC d{};
    ASSERT_EQ(s->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Width, 64u);
    EXPECT_EQ(d.Height, 32u);
    EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(d.Usage, D3DUSAGE_RENDERTARGET);
    ASSERT_EQ(dev->SetRenderTarget(0, s), D3D_OK);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    std::vector<std::uint32_t> px;
    ASSERT_EQ(qev_d3d9::readBack(s, px), D3D_OK);
    EXPECT_EQ(px.size(), 64u * 32u);
    // The last pixel of the last row shows that the clear reached the whole 64 x 32 target. Alpha
    // is compared too, because this format stores it.
    EXPECT_EQ(px[64 * 31 + 63], 0xFF336699u);
    D3DVIEWPORT9 vp{};
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 64u); // a new target resets the viewport to its size
    EXPECT_EQ(vp.Height, 32u);
    // The device holds a reference to its current target, so the back buffer is bound again before
    // the surface's last reference goes and Release can return 0.
    dev->SetRenderTarget(0, shared().backBuffer);
    EXPECT_EQ(s->Release(), 0u);
}

// Every entry with an output clears it before it can fail, through its arguments or the fault
// seam: the caller's pointer never keeps what it held, and never receives the bound object.
TEST_F(resources, FailedCallsLeaveTheirOutputsCleared)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3D_OK);
    // The texture and the declaration are bound first, so that the getters have an object they
    // could hand out by mistake when they fail.
    ASSERT_EQ(dev->SetTexture(0, texture), D3D_OK);
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    ASSERT_EQ(dev->SetVertexDeclaration(declaration), D3D_OK);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);

    // The cases share one signature with void** so that a single loop can run them. These helpers
    // turn the pointer back into the type that a call expects.
    const auto as = [](void** out) { return reinterpret_cast<IDirect3DSurface9**>(out); };
    const auto asTexture = [](void** out) {
        return reinterpret_cast<IDirect3DBaseTexture9**>(out);
    };
    const struct {
        const char* call;
        bool throughSeam; // failed by the seam at `point`, else by its arguments
        fault point;
        std::function<HRESULT(void**)> make;
    } cases[] = {
        {"GetTexture", true, fault::GetTexture,
         [&](void** o) { return dev->GetTexture(0, asTexture(o)); }},
        {"GetTexture past the last stage", false, fault::GetTexture,
         [&](void** o) { return dev->GetTexture(8, asTexture(o)); }},
        {"GetVertexDeclaration", true, fault::GetVertexDeclaration,
         [&](void** o) {
             return dev->GetVertexDeclaration(reinterpret_cast<IDirect3DVertexDeclaration9**>(o));
         }},
        {"GetSurfaceLevel", true, fault::GetSurfaceLevel,
         [&](void** o) { return texture->GetSurfaceLevel(0, as(o)); }},
        {"GetSurfaceLevel past the last level", false, fault::GetSurfaceLevel,
         [&](void** o) { return texture->GetSurfaceLevel(1, as(o)); }},
        {"GetBackBuffer", true, fault::GetBackBuffer,
         [&](void** o) { return dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, as(o)); }},
        {"GetBackBuffer of another swap chain", false, fault::GetBackBuffer,
         [&](void** o) { return dev->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, as(o)); }},
        {"GetRenderTarget", true, fault::GetRenderTarget,
         [&](void** o) { return dev->GetRenderTarget(0, as(o)); }},
        {"GetRenderTarget of another index", false, fault::GetRenderTarget,
         [&](void** o) { return dev->GetRenderTarget(1, as(o)); }},
        {"GetDepthStencilSurface", true, fault::GetDepthStencilSurface,
         [&](void** o) { return dev->GetDepthStencilSurface(as(o)); }},
        {"Lock", true, fault::Lock, [&](void** o) { return buffer->Lock(0, 0, o, 0); }},
        {"CreateTexture", true, fault::CreateTexture,
         [&](void** o) {
             return dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                       reinterpret_cast<IDirect3DTexture9**>(o), nullptr);
         }},
        {"CreateVertexDeclaration", true, fault::CreateVertexDeclaration,
         [&](void** o) {
             return dev->CreateVertexDeclaration(
                 elements, reinterpret_cast<IDirect3DVertexDeclaration9**>(o));
         }},
        {"CreateStateBlock", true, fault::CreateStateBlock,
         [&](void** o) {
             return dev->CreateStateBlock(D3DSBT_ALL, reinterpret_cast<IDirect3DStateBlock9**>(o));
         }},
    };
    // Its address only serves as a non-null marker for the output pointer. A call that failed
    // without clearing its output would leave this address behind.
    int held = 0;
    for (const auto& c : cases) {
        // The fault is armed right before the one call it is meant for. The cases that fail
        // through their arguments arm nothing and expect D3DERR_INVALIDCALL instead of the seam's
        // E_FAIL.
        if (c.throughSeam)
            faultseam::failNext(c.point, E_FAIL);
        void* out = &held; // what the caller's pointer held before the call
        const HRESULT hr = c.make(&out);
        EXPECT_EQ(hr, c.throughSeam ? E_FAIL : D3DERR_INVALIDCALL) << c.call;
        EXPECT_EQ(out, nullptr) << c.call;
    }
    faultseam::reset();
    // Unbinding comes first, because the device's own references would keep the counts below from
    // reaching 0.
    dev->SetTexture(0, nullptr);
    dev->SetVertexDeclaration(nullptr);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(declaration->Release(), 0u);
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(resources, DepthSurfacesAndBackBufferAreTheOnesCreated)
{
    IDirect3DSurface9* depth = nullptr;
    // The getter returns the very object that the fixture holds and adds a reference to it, which
    // is given back below.
    ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
    EXPECT_EQ(depth, shared().depth);
    D3DSURFACE_DESC d{};
    depth->GetDesc(&d);
    EXPECT_EQ(d.Format, D3DFMT_D24S8);
    EXPECT_EQ(d.Width, UINT(width));
    depth->Release();
    // With no depth surface bound the getter reports D3DERR_NOTFOUND, not success with a null
    // pointer, so callers have to expect a failure code here.
    dev->SetDepthStencilSurface(nullptr);
    EXPECT_EQ(dev->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
    IDirect3DSurface9* bb = nullptr;
    // Index 1 is accepted and index 2 refused, so the valid range ends at 1. The surface behind
    // index 1 has the format and height expected of the back buffer.
    EXPECT_EQ(dev->GetBackBuffer(0, 2, D3DBACKBUFFER_TYPE_MONO, &bb), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &bb), D3D_OK);
    bb->GetDesc(&d);
    EXPECT_EQ(d.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d.Height, UINT(height));
    bb->Release();
}

TEST_F(resources, SceneBracketsPairUp)
{
    // The two calls have to alternate. An end without a begin is refused, and so is a begin inside
    // an open scene; that refusal leaves the scene open, so the last EndScene still succeeds.
    EXPECT_EQ(dev->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->BeginScene(), D3D_OK);
    EXPECT_EQ(dev->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->EndScene(), D3D_OK);
}

TEST_F(resources, OnlyNullShadersAreAccepted)
{
    // Null selects the fixed-function pipeline, which Direct3D 9 uses when no shader is set.
    EXPECT_EQ(dev->SetVertexShader(nullptr), D3D_OK);
    EXPECT_EQ(dev->SetPixelShader(nullptr), D3D_OK);
}

TEST_F(resources, ReleasingTheDeviceFirstLeavesObjectsSafe)
{
    SDL_Window* w = nullptr;
    IDirect3DDevice9* other = secondDevice(w);
    ASSERT_NE(other, nullptr);
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(other->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    // The count reaches 0 while the texture is still alive, so a texture holds no reference to its
    // device. It has to notice instead that the device has gone: its lock is refused, and its own
    // release still works afterwards.
    EXPECT_EQ(other->Release(), 0u);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->Release(), 0u);
    SDL_DestroyWindow(w);
    // The shared device took its context back.
    restoreDefaults(shared());
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF445566, 1.0f, 0);
    grab();
    EXPECT_EQ(at(3, 3) & 0xFFFFFF, 0x445566u);
}

// A managed texture keeps no copy of its levels once unlocked: a later lock reads them back from
// GL, with what every earlier lock wrote, whole or in part.
TEST_F(resources, LevelsLockedAgainHoldWhatWasWritten)
{
    for (const D3DFORMAT format : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A4R4G4B4}) {
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(dev->CreateTexture(8, 4, 2, 0, format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        const auto* texture = static_cast<qev_d3d9::texture2d*>(t);
        const int bpp = format == D3DFMT_A4R4G4B4 ? 2 : 4;
        // The pattern is level * 100 + i * 7, cut to 8 bits, and level 0 adds 1 where i is a
        // multiple of 3. Byte 3 of level 0 is 21 + 1 = 22, and byte 3 of level 1 is 121.
        const auto expected = [&](UINT level, int i) {
            return std::uint8_t(level * 100 + i * 7 + (i % 3 == 0 && level == 0 ? 1 : 0));
        };
        for (UINT level = 0; level < 2; ++level) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(t->LockRect(level, &locked, nullptr, 0), D3D_OK);
            auto* bytes = static_cast<std::uint8_t*>(locked.pBits);
            // Level 0 has 8 x 4 pixels and level 1 has 4 x 2: 128 and 32 bytes at 4 bytes a pixel,
            // 64 and 16 at 2. Writing them in one run relies on rows that follow each other
            // without padding.
            const int count = int(8 >> level) * int(4 >> level) * bpp;
            for (int i = 0; i < count; ++i)
                bytes[i] = std::uint8_t(level * 100 + i * 7);
            ASSERT_EQ(t->UnlockRect(level), D3D_OK);
            EXPECT_TRUE(texture->shadow[level].empty()) << "no copy kept";
        }
        // A part of level 0 rewritten: every third byte of its first row, plus one.
        RECT row{0, 0, 8, 1};
        D3DLOCKED_RECT part{};
        // The loop below adds to what the lock hands out, so it depends on the old bytes being
        // there. A lock that gave fresh memory would show up as wrong values in the first row.
        ASSERT_EQ(t->LockRect(0, &part, &row, 0), D3D_OK);
        for (int i = 0; i < 8 * bpp; i += 3)
            static_cast<std::uint8_t*>(part.pBits)[i] += 1;
        ASSERT_EQ(t->UnlockRect(0), D3D_OK);
        for (UINT level = 0; level < 2; ++level) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(t->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
            const auto* bytes = static_cast<const std::uint8_t*>(locked.pBits);
            const int count = int(8 >> level) * int(4 >> level) * bpp;
            int wrong = 0;
            // Only the first row of level 0 was changed by the second lock; the other bytes must
            // still have the first pattern. Mismatches are counted, so a broken format gives one
            // failure for the level and not one for each byte.
            for (int i = 0; i < count; ++i)
                wrong +=
                    bytes[i] != (level == 0 && i < 8 * bpp ? expected(level, i)
                                                           : std::uint8_t(level * 100 + i * 7));
            EXPECT_EQ(wrong, 0) << "format " << format << " level " << level;
            ASSERT_EQ(t->UnlockRect(level), D3D_OK);
        }
        t->Release();
    }
}

// What the device's objects hold, by owner: each object adds its system-memory copy and the GL
// storage it asked for, and takes them away when it goes.
TEST_F(resources, MemoryUseCountsEachObjectByOwner)
{
    // Other objects are alive at the same time, such as those of the shared device, so the test
    // compares differences from this point and not totals.
    const qev_d3d9::memoryUse before = qev_d3d9::liveMemoryUse();
    IDirect3DTexture9* t = nullptr;
    IDirect3DTexture9* target = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(dev->CreateTexture(64, 32, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr),
              D3D_OK);
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                 &target, nullptr),
              D3D_OK);
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(dev->CreateVertexBuffer(1000, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3D_OK);
    ASSERT_EQ(dev->CreateIndexBuffer(600, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
              D3D_OK);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(dev->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                             &depth, nullptr),
              D3D_OK);
    // Buffers, render targets and depth surfaces have no GL storage before their first use.
    EXPECT_EQ(qev_d3d9::liveMemoryUse().glBuffers, before.glBuffers);
    EXPECT_EQ(qev_d3d9::liveMemoryUse().glTargets, before.glTargets);
    void* bytes = nullptr;
    // Locking and unlocking is the vertex buffer's first use and gives it its 1000 bytes of GL
    // storage. The index buffer is neither locked nor drawn from, so it adds nothing to glBuffers.
    ASSERT_EQ(vb->Lock(0, 0, &bytes, 0), D3D_OK);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* autoDepth = nullptr;
    // The current surfaces are fetched before the new ones are bound, so that they can be put
    // back. Each getter adds a reference, which the loop further down gives back.
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    ASSERT_EQ(dev->GetRenderTarget(0, &backBuffer), D3D_OK);
    ASSERT_EQ(dev->GetDepthStencilSurface(&autoDepth), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
    // Clearing colour and depth together is the first use of both new surfaces, and it makes their
    // storage.
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF00FF00, 1.0f, 0),
              D3D_OK);
    dev->SetRenderTarget(0, backBuffer);
    dev->SetDepthStencilSurface(autoDepth);
    for (IDirect3DSurface9* s : {level, backBuffer, autoDepth})
        s->Release();
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(t->LockRect(1, &locked, nullptr, 0), D3D_OK); // a locked level has its copy
    const qev_d3d9::memoryUse with = qev_d3d9::liveMemoryUse();
    // Level 0 takes 8192 bytes and level 1 takes 2048. The target and the depth surface take 1024
    // bytes each at 4 bytes a pixel, and the one level that is locked adds a copy of 2048 bytes.
    EXPECT_EQ(with.glTextures - before.glTextures, 64u * 32 * 4 + 32u * 16 * 4);
    EXPECT_EQ(with.glTargets - before.glTargets, 2 * 16u * 16 * 4);
    EXPECT_EQ(with.textureCopies - before.textureCopies, 32u * 16 * 4);
    // The index buffer keeps a copy for the draws' range checks; where GL maps buffers, the
    // vertex buffer's locks hand out its GL storage instead.
    EXPECT_EQ(with.bufferCopies - before.bufferCopies,
              600u + (qev_d3d9::glapi::mapsBuffers ? 0u : 1000u));
    EXPECT_EQ(with.glBuffers - before.glBuffers, 1000u);
    t->UnlockRect(1);
    t->Release();
    target->Release();
    depth->Release();
    vb->Release();
    ib->Release();
    const qev_d3d9::memoryUse after = qev_d3d9::liveMemoryUse();
    EXPECT_EQ(after.glTextures, before.glTextures);
    EXPECT_EQ(after.glTargets, before.glTargets);
    EXPECT_EQ(after.textureCopies, before.textureCopies);
    EXPECT_EQ(after.bufferCopies, before.bufferCopies);
}

// A render target's and a depth surface's storage is made at their first use; when it cannot be,
// that use fails and the next one tries again.
TEST_F(resources, TargetStorageRefusedAtFirstUseFailsThatUseOnly)
{
    const rhwVertex triangle[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                   {8, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                   {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
    // A 16 x 16 render target and its level, never used.
    const auto newTarget = [&](IDirect3DTexture9*& texture, IDirect3DSurface9*& level) {
        ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                     D3DPOOL_DEFAULT, &texture, nullptr),
                  D3D_OK);
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
    };
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* level = nullptr;
    IDirect3DSurface9* depth = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* autoDepth = nullptr;
    newTarget(target, level);
    ASSERT_EQ(dev->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                             &depth, nullptr),
              D3D_OK);
    ASSERT_EQ(dev->GetRenderTarget(0, &backBuffer), D3D_OK);
    ASSERT_EQ(dev->GetDepthStencilSurface(&autoDepth), D3D_OK);
    ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(dev->SetDepthStencilSurface(depth), D3D_OK);
    // The clear needs the storage of both surfaces, the colour's first. The first attempt fails at
    // the colour. In the second the colour is made as call 0 and the depth refused as call 1. The
    // third has only the depth left to make and succeeds.
    const DWORD both = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
    faultseam::failNext(fault::TargetStorage, D3DERR_OUTOFVIDEOMEMORY); // the colour's
    EXPECT_EQ(dev->Clear(0, nullptr, both, 0xFF0000FF, 1, 0), D3DERR_OUTOFVIDEOMEMORY);
    faultseam::failCall(fault::TargetStorage, 1, D3DERR_OUTOFVIDEOMEMORY); // made; the depth's not
    EXPECT_EQ(dev->Clear(0, nullptr, both, 0xFF0000FF, 1, 0), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(dev->Clear(0, nullptr, both, 0xFF0000FF, 1, 0), D3D_OK);
    faultseam::reset();
    std::vector<std::uint32_t> pixels;
    ASSERT_EQ(qev_d3d9::readBack(level, pixels), D3D_OK);
    ASSERT_EQ(pixels.size(), 16u * 16);
    EXPECT_EQ(pixels[0], 0xFF0000FFu);
    // The back buffer and its depth surface are bound again before the references go, so the
    // device no longer holds the small surfaces when the test releases them.
    dev->SetRenderTarget(0, backBuffer);
    dev->SetDepthStencilSurface(autoDepth);
    for (IDirect3DSurface9* s : {level, depth, backBuffer, autoDepth})
        s->Release();

    // A target first sampled, or first read back, gets its storage then too.
    IDirect3DTexture9* sampled = nullptr;
    IDirect3DSurface9* sampledLevel = nullptr;
    newTarget(sampled, sampledLevel);
    const std::size_t targetsBefore = qev_d3d9::liveMemoryUse().glTargets;
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetFVF(rhwFvf);
    // Binding the target makes no storage yet; the draw that samples it does. The refused draw
    // leaves it without storage, so the next one makes it, and the count rises by 16 * 16 * 4 =
    // 1024 bytes.
    dev->SetTexture(0, sampled);
    faultseam::failNext(fault::TargetStorage, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(rhwVertex)),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(rhwVertex)), D3D_OK);
    EXPECT_EQ(qev_d3d9::liveMemoryUse().glTargets - targetsBefore, 16u * 16 * 4);
    dev->SetTexture(0, nullptr);
    IDirect3DTexture9* read = nullptr;
    IDirect3DSurface9* readLevel = nullptr;
    newTarget(read, readLevel);
    const std::size_t targetsBeforeRead = qev_d3d9::liveMemoryUse().glTargets;
    EXPECT_EQ(qev_d3d9::readBack(readLevel, pixels), D3D_OK);
    EXPECT_EQ(pixels.size(), 16u * 16);
    // Read from its own storage: a name without storage would leave another target attached.
    EXPECT_EQ(qev_d3d9::liveMemoryUse().glTargets - targetsBeforeRead, 16u * 16 * 4);
    for (IDirect3DSurface9* s : {sampledLevel, readLevel})
        s->Release();
    for (IDirect3DTexture9* t : {target, sampled, read})
        t->Release();
}

// A state block gives back the states, textures, transforms and viewport it captured, but not the
// render target, which is no part of it.
TEST_F(resources, StateBlockAppliesWhatItCaptured)
{
    IDirect3DTexture9* texture =
        makeTexture(dev, 4, 4, std::vector<std::uint32_t>(4 * 4, 0xFFFFFFFF));
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                 &target, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DStateBlock9* block = nullptr;
    // A block of pixel state alone is refused and leaves null in the output; the rest of the test
    // works with D3DSBT_ALL.
    EXPECT_EQ(dev->CreateStateBlock(D3DSBT_PIXELSTATE, &block), D3DERR_INVALIDCALL);
    EXPECT_EQ(block, nullptr);
    // The values set from here on are changed again once the block exists, so finding them after
    // Apply shows that the block put them back.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    dev->SetTexture(0, texture);
    dev->SetFVF(rhwFvf);
    D3DMATRIX world{};
    world.m[0][0] = world.m[1][1] = world.m[2][2] = world.m[3][3] = 2;
    dev->SetTransform(D3DTS_WORLD, &world);
    // Binding the 16 x 16 target further down replaces this viewport with the target's own size. X
    // = 10 and a width of 30 after Apply therefore come from the block, which is why Apply has to
    // follow the bind.
    const D3DVIEWPORT9 small{10, 20, 30, 40, 0, 1};
    dev->SetViewport(&small);
    ASSERT_EQ(dev->CreateStateBlock(D3DSBT_ALL, &block), D3D_OK);

    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetTexture(0, nullptr);
    dev->SetFVF(D3DFVF_XYZ);
    D3DMATRIX identity{};
    identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1;
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetRenderTarget(0, level); // also the whole target's viewport
    ASSERT_EQ(block->Apply(), D3D_OK);

    DWORD value = 0;
    dev->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CW));
    dev->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    EXPECT_EQ(value, DWORD(D3DTOP_ADD));
    dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &value);
    EXPECT_EQ(value, DWORD(D3DTEXF_POINT));
    dev->GetFVF(&value);
    EXPECT_EQ(value, rhwFvf);
    IDirect3DBaseTexture9* bound = nullptr;
    dev->GetTexture(0, &bound);
    EXPECT_EQ(bound, texture);
    // GetTexture adds a reference to what it returns, so the test has to give it back or the
    // texture would outlive its last Release below.
    if (bound)
        bound->Release();
    D3DMATRIX m{};
    dev->GetTransform(D3DTS_WORLD, &m);
    EXPECT_EQ(m.m[0][0], 2.0f);
    D3DVIEWPORT9 v{};
    dev->GetViewport(&v);
    EXPECT_EQ(v.X, 10u);
    EXPECT_EQ(v.Width, 30u);
    IDirect3DSurface9* current = nullptr;
    dev->GetRenderTarget(0, &current);
    EXPECT_EQ(current, level) << "the render target is no part of a block";
    if (current)
        current->Release();

    // Capture takes the state of now.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Capturing again overwrites what the block recorded, so the Apply below gives D3DCULL_CCW and
    // no longer the D3DCULL_CW it was created with.
    ASSERT_EQ(block->Capture(), D3D_OK);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    block->Apply();
    dev->GetRenderState(D3DRS_CULLMODE, &value);
    EXPECT_EQ(value, DWORD(D3DCULL_CCW));

    // Bindings hold references, so the target and the texture are unbound before the test gives up
    // its own.
    dev->SetRenderTarget(0, shared().backBuffer);
    dev->SetTexture(0, nullptr);
    block->Release();
    level->Release();
    target->Release();
    texture->Release();
}

// StretchRect between colour targets: the whole back buffer into a target and back, a rectangle
// stretched with point sampling, and what cannot be copied.
TEST_F(resources, StretchRectCopiesBetweenRenderTargets)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(dev->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                 D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    IDirect3DSurface9* held = nullptr;
    ASSERT_EQ(texture->GetSurfaceLevel(0, &held), D3D_OK);
    IDirect3DSurface9* back = shared().backBuffer;

    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    drawRect(dev, 0, 0, 2, 1, 0xFFC08040); // the top row's first two pixels
    ASSERT_EQ(dev->StretchRect(back, nullptr, held, nullptr, D3DTEXF_NONE), D3D_OK);
    // The back buffer is blackened between the two copies, so the colours read afterwards must
    // have come through the held target.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev->StretchRect(held, nullptr, back, nullptr, D3DTEXF_NONE), D3D_OK);
    grab();
    EXPECT_EQ(at(0, 0) & 0xFFFFFF, 0xC08040u);
    EXPECT_EQ(at(1, 0) & 0xFFFFFF, 0xC08040u);
    EXPECT_EQ(at(2, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(at(0, 1) & 0xFFFFFF, 0x102030u) << "rows keep their order";
    EXPECT_EQ(at(width - 1, height - 1) & 0xFFFFFF, 0x102030u);

    // The two lit pixels of the held copy, stretched 4 times onto (10, 20)-(18, 24).
    const RECT from{0, 0, 2, 1}, to{10, 20, 18, 24};
    // Both sides grow by 4, from 2 x 1 to 8 x 4. A rectangle's right and bottom edges are
    // exclusive, so (17, 23) is the last stretched pixel, while (18, 20) and (10, 24) lie just
    // outside and keep the background.
    ASSERT_EQ(dev->StretchRect(held, &from, back, &to, D3DTEXF_POINT), D3D_OK);
    grab();
    for (const auto& [x, y, lit] : {std::tuple{10, 20, true},
                                    {17, 23, true},
                                    {9, 20, false},
                                    {18, 20, false},
                                    {10, 24, false},
                                    {10, 19, false}})
        EXPECT_EQ(at(x, y) & 0xFFFFFF, lit ? 0xC08040u : 0x102030u) << x << ", " << y;

    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
    IDirect3DTexture9* otherFormat = nullptr;
    ASSERT_EQ(dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                 &otherFormat, nullptr),
              D3D_OK);
    IDirect3DSurface9* other = nullptr;
    ASSERT_EQ(otherFormat->GetSurfaceLevel(0, &other), D3D_OK);
    IDirect3DSurface9* plain = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(16, 16, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &plain,
                                               nullptr),
              D3D_OK);
    // The first rectangle reaches 4 columns past the right edge. The second has no width, since
    // its left and right are both 4.
    const RECT outside{width - 4, 0, width + 4, 4}, empty{4, 4, 4, 8};
    // In order, the reasons for refusal are: a depth surface as source, different formats, a
    // source that is no render target, the same surface on both sides, a rectangle past the edge,
    // an empty rectangle, the anisotropic filter, and no source at all.
    EXPECT_EQ(dev->StretchRect(depth, nullptr, held, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->StretchRect(back, nullptr, other, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->StretchRect(plain, nullptr, held, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->StretchRect(back, nullptr, back, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->StretchRect(back, &outside, held, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->StretchRect(back, nullptr, held, &empty, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->StretchRect(back, nullptr, held, nullptr, D3DTEXF_ANISOTROPIC),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->StretchRect(nullptr, nullptr, held, nullptr, D3DTEXF_NONE), D3DERR_INVALIDCALL);
    for (IDirect3DSurface9* s : {depth, other, plain, held})
        s->Release();
    otherFormat->Release();
    texture->Release();
}

TEST_F(resources, RenderTargetDataCopiesIntoASystemMemorySurface)
{
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    drawRect(dev, 0, 0, 2, 1, 0xFFC08040); // the top row's first two pixels
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                               &copy, nullptr),
              D3D_OK);
    D3DLOCKED_RECT locked{};
    // A lock hands the surface's memory to the caller, so a copy into it is refused until the
    // unlock. The same copy succeeds a few lines further down.
    EXPECT_EQ(copy->LockRect(&locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(dev->GetRenderTargetData(shared().backBuffer, copy), D3DERR_INVALIDCALL)
        << "a locked destination";
    EXPECT_EQ(copy->UnlockRect(), D3D_OK);
    EXPECT_EQ(copy->UnlockRect(), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->GetRenderTargetData(shared().backBuffer, copy), D3D_OK);
    ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // A pitch of width * 4 bytes means that rows follow each other without padding, so the pixel
    // below (0, 0) is rows[width].
    EXPECT_EQ(locked.Pitch, width * 4);
    const auto* rows = static_cast<const std::uint32_t*>(locked.pBits);
    EXPECT_EQ(rows[0] & 0xFFFFFF, 0xC08040u);
    EXPECT_EQ(rows[1] & 0xFFFFFF, 0xC08040u);
    EXPECT_EQ(rows[2] & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(rows[width] & 0xFFFFFF, 0x102030u) << "rows run top first";
    EXPECT_EQ(copy->UnlockRect(), D3D_OK);

    // What cannot be copied: another size or format, a surface that is no render target, a
    // destination outside system memory; and what cannot be made.
    IDirect3DSurface9* small = nullptr;
    IDirect3DSurface9* otherFormat = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(width / 2, height, D3DFMT_X8R8G8B8,
                                               D3DPOOL_SYSTEMMEM, &small, nullptr),
              D3D_OK);
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                               &otherFormat, nullptr),
              D3D_OK);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(dev->GetDepthStencilSurface(&depth), D3D_OK);
    EXPECT_EQ(dev->GetRenderTargetData(shared().backBuffer, small), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->GetRenderTargetData(shared().backBuffer, otherFormat), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->GetRenderTargetData(depth, copy), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->GetRenderTargetData(copy, copy), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->GetRenderTargetData(shared().backBuffer, shared().backBuffer),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(depth->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);
    // Both creations below have to leave this null: plain surfaces are refused in the default
    // pool, and in a depth format.
    IDirect3DSurface9* refused = nullptr;
    EXPECT_EQ(
        dev->CreateOffscreenPlainSurface(4, 4, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &refused, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(
        dev->CreateOffscreenPlainSurface(4, 4, D3DFMT_D24S8, D3DPOOL_SYSTEMMEM, &refused, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(refused, nullptr);
    depth->Release();
    small->Release();
    otherFormat->Release();
    // A count of 0 shows that neither the copies nor the refused attempts kept a reference to the
    // surface.
    EXPECT_EQ(copy->Release(), 0u);
}

// [SECTION] What is refused, and what is stored but not drawn

// A quad of pre-transformed vertices in a managed vertex buffer, with a 16-bit index buffer of
// its two triangles.
class ranges : public gpuTest {
protected:
    void SetUp() override
    {
        // The base class's SetUp runs first, because dev is used right after it. Lighting and
        // culling are switched off so that a black picture means that the draw did not happen, not
        // that the quad was unlit or turned away.
        gpuTest::SetUp();
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        ASSERT_EQ(dev->CreateVertexBuffer(4 * sizeof(rhwVertex), 0, rhwFvf, D3DPOOL_MANAGED, &vb,
                                          nullptr),
                  D3D_OK);
        ASSERT_EQ(dev->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
                  D3D_OK);
        const float w = float(width), h = float(height);
        const rhwVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                   {w, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                   {w, h, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                                   {0, h, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
        fill(vb, quad, sizeof quad);
        // The triangles 0 1 2 and 0 2 3 share a diagonal and cover the whole back buffer. Drawn as
        // a fan, the four vertices give the same two triangles, so indexed and plain draws can be
        // compared by one picture.
        setIndices({0, 1, 2, 0, 2, 3});
        dev->SetFVF(rhwFvf);
        dev->SetStreamSource(0, vb, 0, sizeof(rhwVertex));
        dev->SetIndices(ib);
    }
    void TearDown() override
    {
        // The device gives up its references before the test releases its own. The null checks
        // matter when SetUp stopped at a creation that failed.
        dev->SetStreamSource(0, nullptr, 0, 0);
        dev->SetIndices(nullptr);
        if (vb)
            vb->Release();
        if (ib)
            ib->Release();
    }
    template <class buffer>
    static void fill(buffer* b, const void* bytes, size_t size)
    {
        // Offset 0 and size 0 lock the whole buffer, which must have room for `size` bytes. A
        // failed ASSERT leaves only this function, so the caller carries on afterwards.
        void* data = nullptr;
        ASSERT_EQ(b->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, bytes, size);
        ASSERT_EQ(b->Unlock(), D3D_OK);
    }
    // Writes from the start of the index buffer, which has room for six indices of two bytes. With
    // fewer, the ones behind them keep their old values.
    void setIndices(std::vector<std::uint16_t> indices)
    {
        fill(ib, indices.data(), indices.size() * 2);
    }
    // Whether anything but black is on the back buffer.
    bool drewSomething()
    {
        // Alpha is masked out, so only colour counts. The answer means something only after a
        // clear to black, and a black quad would go unnoticed, which is why the fixture's is
        // white.
        grab();
        return std::any_of(frame.begin(), frame.end(),
                           [](std::uint32_t p) { return (p & 0xFFFFFF) != 0; });
    }

    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
};

TEST_F(ranges, DrawsPastTheirBuffersAreRefusedAndDrawNothing)
{
    // A fan of 2 triangles uses 4 vertices, so a start of 1 asks for vertex 4 where 3 is the last.
    // Six indices from index 1 on need a seventh. A base vertex of 1 turns index 3 into 4, and -1
    // turns index 0 into -1. The start of 0xFFFFFFF0 tries the check near the 32-bit limit, where
    // start times stride no longer fits in 32 bits.
    const struct {
        const char* what;
        std::function<HRESULT(IDirect3DDevice9*)> draw;
        HRESULT expected;
    } cases[] = {
        {"all four vertices", [](auto* d) { return d->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2); },
         D3D_OK},
        {"a fifth vertex", [](auto* d) { return d->DrawPrimitive(D3DPT_TRIANGLEFAN, 1, 2); },
         D3DERR_INVALIDCALL},
        {"a start far past the end",
         [](auto* d) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0xFFFFFFF0u, 1); },
         D3DERR_INVALIDCALL},
        {"all six indices",
         [](auto* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2); },
         D3D_OK},
        {"a seventh index",
         [](auto* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 1, 2); },
         D3DERR_INVALIDCALL},
        {"indices moved past the vertices by the base vertex",
         [](auto* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2); },
         D3DERR_INVALIDCALL},
        {"indices moved before the first vertex",
         [](auto* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 4, 0, 2); },
         D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the picture of an accepted draw does not count for the
        // refused one after it.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        EXPECT_EQ(c.draw(dev), c.expected) << c.what;
        EXPECT_EQ(drewSomething(), c.expected == D3D_OK) << c.what;
    }
    // An index naming a vertex the buffer does not hold; the stream's offset moving the last
    // vertex out of it.
    setIndices({0, 1, 2, 0, 2, 4});
    // Index 4 belongs to the second triangle, so a draw of two is refused, and a draw of one, with
    // the indices 0, 1 and 2, goes through. The check thus looks at the indices that a draw uses,
    // not at the whole buffer.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3D_OK);
    // Moved on by 4 bytes, the fourth vertex would end 4 bytes past the buffer, so the fan is
    // refused, while the first three vertices still fit and make one triangle.
    dev->SetStreamSource(0, vb, 4, sizeof(rhwVertex));
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
}

// A lock hands the buffer to the caller until Unlock: draws from it are refused meanwhile, and
// what a lock of a part does not write keeps its contents.
TEST_F(ranges, LockedBuffersAreNotDrawnAndLocksOfAPartKeepTheRest)
{
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_FALSE(drewSomething());
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    // A read-only lock holds the buffer just as a writing one does, so the indexed draw is refused
    // although the contents cannot have changed.
    ASSERT_EQ(ib->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_FALSE(drewSomething());
    ASSERT_EQ(ib->Unlock(), D3D_OK);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    EXPECT_TRUE(drewSomething());

    // Vertices 2 and 3 turn red through a lock of their bytes alone, and a second nested lock of
    // vertex 3's colour makes it green; vertices 0 and 1 stay white.
    void* nested = nullptr;
    ASSERT_EQ(vb->Lock(2 * sizeof(rhwVertex), 2 * sizeof(rhwVertex), &data, 0), D3D_OK);
    // The two locks overlap in vertex 3 and have to address the same bytes. The green is written
    // after the red and therefore stays. Locks are counted, so it takes two calls of Unlock to
    // give the buffer back, and a third is refused.
    ASSERT_EQ(vb->Lock(3 * sizeof(rhwVertex), sizeof(rhwVertex), &nested, 0), D3D_OK);
    static_cast<rhwVertex*>(data)[0].colour = 0xFFFF0000;
    static_cast<rhwVertex*>(data)[1].colour = 0xFFFF0000;
    static_cast<rhwVertex*>(nested)->colour = 0xFF00FF00;
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL); // no lock left
    ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    const auto* v = static_cast<const rhwVertex*>(data);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(v[1].x, float(width));
    EXPECT_EQ(v[2].colour, 0xFFFF0000u);
    EXPECT_EQ(v[3].colour, 0xFF00FF00u);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    grab();
    // The centres of the corner pixels lie close to the vertices but not on them, so a small share
    // of the other colours is mixed in and the comparison leaves some room.
    EXPECT_TRUE(near(at(width - 1, 0), 0xFFFFFFFF, 8));          // vertex 1
    EXPECT_TRUE(near(at(width - 1, height - 1), 0xFFFF0000, 8)); // vertex 2
    EXPECT_TRUE(near(at(0, height - 1), 0xFF00FF00, 8));         // vertex 3
}

TEST_F(ranges, AFailedUniformUploadFailsTheDrawAndTheNextDrawUploadsAgain)
{
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF123456); // the uniform block must go up
    faultseam::failNext(fault::UploadUniforms, E_FAIL);
    // The failed upload must leave the new values waiting. If the device counted them as sent, the
    // next draw would succeed with the old uniforms still in place.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3DERR_DRIVERINTERNALERROR);
    EXPECT_FALSE(drewSomething());
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    EXPECT_TRUE(drewSomething());
    faultseam::reset();
}

TEST_F(ranges, AnotherDevicesBuffersAndDeclarationsAreRefused)
{
    SDL_Window* w = nullptr;
    IDirect3DDevice9* other = secondDevice(w);
    ASSERT_NE(other, nullptr);
    IDirect3DVertexBuffer9* foreignVb = nullptr;
    IDirect3DIndexBuffer9* foreignIb = nullptr;
    IDirect3DVertexDeclaration9* foreignDecl = nullptr;
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
        D3DDECL_END()};
    ASSERT_EQ(other->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &foreignVb, nullptr), D3D_OK);
    ASSERT_EQ(other->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &foreignIb, nullptr),
              D3D_OK);
    ASSERT_EQ(other->CreateVertexDeclaration(elements, &foreignDecl), D3D_OK);
    // The setters compare the object's device with their own and refuse a foreign one. A refusal
    // must leave the earlier binding alone, which the draw below checks with the fixture's quad.
    EXPECT_EQ(dev->SetStreamSource(0, foreignVb, 0, 16), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetIndices(foreignIb), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->SetVertexDeclaration(foreignDecl), D3DERR_INVALIDCALL);
    // What was bound stays bound, and the owner takes its own objects.
    IDirect3DVertexDeclaration9* bound = nullptr;
    EXPECT_EQ(dev->GetVertexDeclaration(&bound), D3D_OK);
    // The vertex layout was set through SetFVF, so no declaration object is bound here, and null
    // shows that the foreign one was not taken.
    EXPECT_EQ(bound, nullptr);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    EXPECT_EQ(other->SetStreamSource(0, foreignVb, 0, 16), D3D_OK);
    EXPECT_EQ(other->SetIndices(foreignIb), D3D_OK);
    EXPECT_EQ(other->SetVertexDeclaration(foreignDecl), D3D_OK);
    // The rule holds the other way round too: the second device refuses the fixture's buffer.
    EXPECT_EQ(other->SetStreamSource(0, vb, 0, 16), D3DERR_INVALIDCALL);
    // The second device lets go of the three objects before its release, so that they are left
    // with the references taken at their creation.
    other->SetStreamSource(0, nullptr, 0, 0);
    other->SetIndices(nullptr);
    other->SetVertexDeclaration(nullptr);
    // A declaration whose device has gone belongs to no device.
    EXPECT_EQ(other->Release(), 0u);
    EXPECT_EQ(dev->SetVertexDeclaration(foreignDecl), D3DERR_INVALIDCALL);
    foreignVb->Release();
    foreignIb->Release();
    foreignDecl->Release();
    SDL_DestroyWindow(w);
    restoreDefaults(shared());
}

// With the debug output asked for, the first draw that meets a state at a value the stand-in does
// not draw names it, once; the call itself succeeds as the API's does. Without it, nothing.
TEST_F(freshDevice, StatesStoredButNotDrawnAreNamedOnceWhenDebugOutputIsOn)
{
    const auto drawWith = [&](bool debug) {
        if (debug)
            setenv("QEV_D3D9_DEBUG", "1", 1);
        // The variable only has to be set while the device is created, so it is removed again
        // right away and devices made later do not see it.
        const HRESULT created = create();
        unsetenv("QEV_D3D9_DEBUG");
        EXPECT_EQ(created, D3D_OK);
        const rhwVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                   {64, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                   {64, 48, 0.5f, 1, 0xFFFFFFFF, 1, 1},
                                   {0, 48, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
        dev->SetFVF(rhwFvf);
        std::string log = qevtest::traceOf([&] {
            EXPECT_EQ(dev->SetRenderState(D3DRS_FOGENABLE, TRUE), D3D_OK);
            EXPECT_EQ(dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF808080), D3D_OK);
            EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(rhwVertex)), D3D_OK);
            // The second draw meets the same two fog values as the first, so it must print
            // nothing.
            EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(rhwVertex)), D3D_OK);
            // A stage operation without a formula, and a temporary register as argument.
            dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
            dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEMP);
            // Switching fog off and on again returns to a value that has been reported already, so
            // the third draw names just the two stage states that are new.
            dev->SetRenderState(D3DRS_FOGENABLE, FALSE);
            dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
            EXPECT_EQ(dev->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(rhwVertex)), D3D_OK);
        });
        DWORD stored = 0;
        EXPECT_EQ(dev->GetRenderState(D3DRS_FOGENABLE, &stored), D3D_OK);
        EXPECT_EQ(stored, DWORD(TRUE));
        // Released here because the lambda runs twice and the next create() would overwrite the
        // pointer. Null keeps TearDown from releasing the device again.
        EXPECT_EQ(dev->Release(), 0u);
        dev = nullptr;
        return log;
    };
    EXPECT_EQ(drawWith(false), "");
    // Values are printed in decimal: 4286611584 is the fog colour 0xFF808080, 24 is
    // D3DTOP_DOTPRODUCT3 and 5 is D3DTA_TEMP. The order is that of the draws, fog from the first
    // and the stage states from the third.
    EXPECT_EQ(drawWith(true),
              "Direct3D 9 stand-in: D3DRS_FOGENABLE = 1 is stored but not drawn\n"
              "Direct3D 9 stand-in: D3DRS_FOGCOLOR = 4286611584 is stored but not drawn\n"
              "Direct3D 9 stand-in: stage 0 D3DTSS_COLOROP = 24 is stored but not drawn\n"
              "Direct3D 9 stand-in: stage 0 D3DTSS_COLORARG1 = 5 is stored but not drawn\n");
}

// [SECTION] Presentation

TEST_F(resources, PresentScalesTheBackBufferIntoTheWindow)
{
    // The window is half the back buffer's size; the blit scales the whole picture into it.
    if (std::string(SDL_GetCurrentVideoDriver()) != "offscreen")
        GTEST_SKIP() << "a hidden window keeps its pixels under the offscreen driver only";
    SDL_Window* w = shared().window;
    SDL_SetWindowSize(w, width / 2, height / 2);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    drawRect(dev, 0, 0, width, height / 2, 0xFFFF0000); // top half red
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int dw = 0, dh = 0;
    // The picture is measured in drawable pixels, so the size is asked for after the resize. The
    // buffer and the rows read below depend on it.
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    ASSERT_EQ(dw, width / 2);
    // The offscreen driver keeps the presented picture readable: the top is at the top.
    std::vector<std::uint32_t> px(size_t(dw) * size_t(dh));
    static_cast<qev_d3d9::device*>(dev)->run([&] { // where the device's context is current
        GLint readBinding = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadPixels(0, 0, dw, dh, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readBinding)); // as the stand-in left it
    });
    // The window is shared with other tests, so it gets its full size back before the pixels are
    // checked.
    SDL_SetWindowSize(w, width, height);
    // GL's window rows run bottom first.
    EXPECT_EQ(px[size_t(dh - 10) * size_t(dw) + 10] & 0xFFFFFF, 0xFF0000u);
    // Row dh - 10 counts from the bottom and so lies near the top, in the red half. Row 10 lies
    // near the bottom, where only the blue of the clear was drawn.
    EXPECT_EQ(px[size_t(10) * size_t(dw) + 10] & 0xFFFFFF, 0x0000FFu);
    // The stand-in's own binding comes back for the next draw.
    restoreDefaults(shared());
    drawRect(dev, 0, 0, 8, 8, 0xFF00FF00);
    grab();
    EXPECT_EQ(at(4, 4) & 0xFFFFFF, 0x00FF00u);
}

} // namespace
} // namespace d3d9test
