// The display and the device wrapper on the Direct3D stand-in (Mesa, SDL's offscreen driver):
// device creation and its trace, the window procedure and the pump, the presets read back through
// the state getters, the render-target table, and the screen quads drawn and read back.
#include "d3d/dxbase.h"
#include "d3d/dxdevice.h"
#include "d3d/screenquad.h"

#include "app/exception.h"
#include "tests/support/device.h"
#include "tests/support/pixels.h"
#include "tests/support/trace.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using qevtest::traceOf;

// The tests expect 640 × 480 and X8R8G8B8 back from the device, and the pixel indices of the form
// y * 640 + x rest on this width.
const displayconfig demoConfig{1, 640, 480, 75, D3DFMT_X8R8G8B8, 1};

// One display and device for the whole program, as the demo has.
device* dev = nullptr;
// Creation happens once, before the first test, so its trace is kept here for the test that
// compares it.
std::string creationTrace;

// googletest runs SetUp before the first test, so dev is set by the time a test uses it. All tests
// share this one device, and a state that one of them leaves behind is still there for the next.
class deviceEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // A failure must not end in a message box waiting for a viewer.
        qevtest::useOffscreenDriver();
        // Static, so the lambda below can assign it without a capture and the display stays
        // reachable after SetUp returns.
        static display* screen = nullptr;
        creationTrace = traceOf([] {
            screen = new display();
            dev = screen->createDevice(demoConfig);
        });
    }
};
// Registered while the program's static objects are initialized, before the tests run. googletest
// takes ownership of the object, so nothing here deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new deviceEnvironment);

DWORD renderState(D3DRENDERSTATETYPE state)
{
    // A filler that no test expects, so a getter that writes nothing cannot pass for a real state.
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(dev->d3ddev->GetRenderState(state, &value), D3D_OK);
    return value;
}

DWORD stageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state)
{
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(dev->d3ddev->GetTextureStageState(stage, state, &value), D3D_OK);
    return value;
}

DWORD samplerState(DWORD stage, D3DSAMPLERSTATETYPE state)
{
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(dev->d3ddev->GetSamplerState(stage, state, &value), D3D_OK);
    return value;
}

matrix transform(D3DTRANSFORMSTATETYPE state)
{
    D3DMATRIX got{};
    EXPECT_EQ(dev->d3ddev->GetTransform(state, &got), D3D_OK);
    matrix m;
    // The 16 floats are copied in their stored order with no transpose, so a test compares exactly
    // the layout the device was given.
    std::memcpy(m.m, got.m, sizeof m.m);
    return m;
}

void expectMatrix(const matrix& got, const matrix& want)
{
    // The check does not stop at the first difference, so a transposed or shifted matrix shows all
    // its wrong elements at once.
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(got.m[i], want.m[i]) << "element " << i;
}

matrix numbered(float base)
{
    // Gives 16 different values counting up from base: numbered(20) holds 20 to 35. Swapped
    // elements, or a matrix sent to the wrong slot, therefore change the comparison.
    matrix m;
    for (int i = 0; i < 16; ++i)
        m.m[i] = base + static_cast<float>(i);
    return m;
}

// A managed A8R8G8B8 texture with the given texels, rows from the top.
IDirect3DTexture9* makeTexture(int w, int h, const std::vector<std::uint32_t>& argb)
{
    // The caller owns the texture and releases it.
    return qevtest::makeTexture(dev->d3ddev, UINT(w), UINT(h), argb);
}

// Pixels come row by row from the top, so pixel (x, y) of the back buffer is element y * 640 + x.
std::vector<std::uint32_t> pixels(int target)
{
    return qevtest::readTarget(dev, target);
}

// [SECTION] Creation

TEST(createDevice, writesTheFormatDecisionsAndTheShadowMapTarget)
{
    // The whole text is compared, so the order counts too: back buffer format, depth format, then
    // the lines of a 1024 × 1024 target made during creation itself. The ä must have the same
    // bytes here as in the traced text.
    EXPECT_EQ(creationTrace, "Backbuffer format:\n"
                             "D3DFMT_X8R8G8B8\n"
                             "Usable depthstencilformat:\n"
                             "D3DFMT_D24S8\n"
                             "Format som används\n"
                             "D3DFMT_G16R16\n"
                             "target 1 har xres = 1024 och yres = 1024!\n"
                             "\n");
}

TEST(createDevice, fillsThePresentParametersForAWindowedDoubleBufferedDevice)
{
    const D3DPRESENT_PARAMETERS& p = dev->presentParameters;
    EXPECT_EQ(p.BackBufferWidth, 640u);
    EXPECT_EQ(p.BackBufferHeight, 480u);
    EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(p.BackBufferCount, 2u);
    EXPECT_EQ(p.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.hDeviceWindow, displayWindow);
    EXPECT_EQ(p.Windowed, TRUE);
    EXPECT_EQ(p.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(p.Flags, 0u);
    // Direct3D 9 requires a refresh rate of zero for a windowed device.
    EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
    // Immediate presentation does not wait for the display's vertical retrace.
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(dev->width(), 640);
    EXPECT_EQ(dev->height(), 480);
    EXPECT_EQ(displayConfiguration.hardwareVertexProcessing, 1);
}

TEST(createDevice, showsTheWindowAtTheTopLeftWithTheModeSize)
{
    ASSERT_NE(displayWindow, nullptr);
    EXPECT_EQ(dev->window, displayWindow);
    EXPECT_TRUE(SDL_GetWindowFlags(displayWindow) & SDL_WINDOW_SHOWN);
    EXPECT_STREQ(SDL_GetWindowTitle(displayWindow), "QEV");
    // The position starts at -1 and the size at 0, so a query that wrote nothing could not give
    // the expected values.
    int w = 0, h = 0, x = -1, y = -1;
    SDL_GetWindowSize(displayWindow, &w, &h);
    SDL_GetWindowPosition(displayWindow, &x, &y);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // A windowed device leaves the cursor alone: the counter is where it started.
    EXPECT_EQ(ShowCursor(TRUE), 1);
    // ShowCursor returns the counter after its change: the call above takes it from 0 to 1, and
    // this one takes it back to 0.
    EXPECT_EQ(ShowCursor(FALSE), 0);
}

TEST(createDevice, registersTheBackBufferAsTargetZeroAndSetsItsStates)
{
    // The back buffer has a surface but no texture, so entry zero can be drawn to but not bound
    // for sampling.
    EXPECT_EQ(dev->targetTextures[0], nullptr);
    ASSERT_NE(dev->targetSurfaces[0], nullptr);
    ASSERT_NE(dev->depthSurfaces[0], nullptr);
    EXPECT_FLOAT_EQ(dev->targetSizes[0][0], 640.0f);
    EXPECT_FLOAT_EQ(dev->targetSizes[0][1], 480.0f);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(dev->targetSurfaces[0]->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 640u);
    EXPECT_EQ(desc.Height, 480u);
    ASSERT_EQ(dev->depthSurfaces[0]->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_D24S8);

    EXPECT_EQ(renderState(D3DRS_NORMALIZENORMALS), TRUE);
    EXPECT_EQ(renderState(D3DRS_ANTIALIASEDLINEENABLE), TRUE);
    EXPECT_EQ(renderState(D3DRS_MULTISAMPLEANTIALIAS), TRUE);
}

TEST(createDevice, theShadowMapProbeTakesEntryOneWithItsOwnDepthSurface)
{
    // A lower bound, because other tests add targets to the same device and may run before this
    // one.
    ASSERT_GE(dev->targetCount, 2);
    ASSERT_NE(dev->targetTextures[1], nullptr);
    // Direct3D 9 needs a depth surface at least as large as the render target, so a 1024 × 1024
    // target cannot use the 640 × 480 one of entry zero.
    EXPECT_NE(dev->depthSurfaces[1], dev->depthSurfaces[0]);
    EXPECT_FLOAT_EQ(dev->targetSizes[1][0], 1024.0f);
    EXPECT_FLOAT_EQ(dev->targetSizes[1][1], 1024.0f);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(dev->targetTextures[1]->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_G16R16);
    // Masked, so other usage bits do not matter to the check.
    EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, D3DUSAGE_RENDERTARGET);
}

// [SECTION] Window procedure and pump

TEST(windowProcedure, quitsOnEscapeCloseAndDestroyAndPassesEverythingElse)
{
    // Escape appears both as key down and as key up, and key down also with another key, so the
    // quit depends on the message and its wParam together.
    const struct {
        UINT message;
        WPARAM wParam;
        bool quits;
    } cases[] = {
        {WM_KEYDOWN, VK_ESCAPE, true}, {WM_CLOSE, 0, true},          {WM_DESTROY, 0, true},
        {WM_KEYDOWN, 'A', false},      {WM_KEYUP, VK_ESCAPE, false}, {WM_SIZE, 0, false},
        {WM_NULL, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.quits) {
            try {
                // The procedure asks to quit by throwing, so reaching the next line means that the
                // request was not made.
                windowProcedure(displayWindow, c.message, c.wParam, 0);
                ADD_FAILURE() << "no quit request";
            } catch (const qev_d3d::quitException& quit) {
                EXPECT_EQ(quit.status, 1);
            }
        } else {
            EXPECT_EQ(windowProcedure(displayWindow, c.message, c.wParam, 0), 0);
        }
    }
    // The close and destroy messages were handed to the procedure directly. It must leave the real
    // window standing, since the later tests go on using it.
    EXPECT_TRUE(IsWindow(displayWindow));
}

void pushKey(SDL_Keycode key)
{
    // The event goes through SDL's queue rather than straight to the window procedure, so the
    // whole path from input to pump is exercised. The window ID says which window the key belongs
    // to.
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(displayWindow);
    event.key.keysym.sym = key;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error. A failed ASSERT returns from this helper, not from the test that called it.
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void pushClose()
{
    // Stands for the window's close button: SDL reports it as a window event with its own
    // sub-code, not as a key.
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(displayWindow);
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void drainMessages()
{
    // Messages are removed without being dispatched, so a leftover close or escape cannot throw
    // here. The pump tests need an empty queue because each pump call takes one message.
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

TEST(pump, dispatchesOneMessagePerCallSoEscapeBehindAnotherKeyQuitsOnTheSecond)
{
    drainMessages();
    pushKey(SDLK_q);
    pushKey(SDLK_ESCAPE);
    // The first call handles the Q and returns. Had it gone on through the queue, the escape would
    // have thrown here already.
    EXPECT_NO_THROW(dev->pump());
    EXPECT_THROW(dev->pump(), qev_d3d::quitException);
    EXPECT_NO_THROW(dev->pump()) << "the queue is empty again";
}

TEST(pump, theCloseRequestQuitsAndLeavesTheWindow)
{
    drainMessages();
    pushClose();
    try {
        dev->pump();
        ADD_FAILURE() << "no quit request";
    } catch (const qev_d3d::quitException& quit) {
        EXPECT_EQ(quit.status, 1);
    }
    // The quit travels as an exception, and the window that was asked to close still exists
    // afterwards.
    EXPECT_TRUE(IsWindow(displayWindow));
}

// [SECTION] Presets

TEST(presets, depthTestOffThenOnRestoresLessAndWritingWhateverWasSet)
{
    // The comparison and the write flag are first moved away from LESS and TRUE, so finding those
    // values after setDepthTest(true) proves that this call wrote them.
    dev->setZFunc(false);
    dev->setZWrite(false);
    EXPECT_EQ(renderState(D3DRS_ZFUNC), D3DCMP_ALWAYS);
    EXPECT_EQ(renderState(D3DRS_ZWRITEENABLE), FALSE);
    dev->setDepthTest(false);
    EXPECT_EQ(renderState(D3DRS_ZENABLE), FALSE);
    EXPECT_EQ(renderState(D3DRS_ZFUNC), D3DCMP_ALWAYS) << "switching off touches nothing else";
    EXPECT_EQ(renderState(D3DRS_ZWRITEENABLE), FALSE);
    dev->setDepthTest(true);
    EXPECT_EQ(renderState(D3DRS_ZENABLE), TRUE);
    EXPECT_EQ(renderState(D3DRS_ZFUNC), D3DCMP_LESS);
    EXPECT_EQ(renderState(D3DRS_ZWRITEENABLE), TRUE);
    dev->setZFunc(true);
    EXPECT_EQ(renderState(D3DRS_ZFUNC), D3DCMP_LESS);
}

TEST(presets, alphaBlendAfterSubtractIsAdditiveAgain)
{
    // Reverse subtract with both factors ONE gives destination minus source, so the drawn picture
    // darkens what is there.
    dev->blendSubtract();
    EXPECT_EQ(renderState(D3DRS_BLENDOP), D3DBLENDOP_REVSUBTRACT);
    EXPECT_EQ(renderState(D3DRS_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(renderState(D3DRS_DESTBLEND), D3DBLEND_ONE);
    // Switching blending on must also replace the operation left by blendSubtract, or the next
    // additive effect would still subtract.
    dev->setAlphaBlend(true);
    EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), TRUE);
    EXPECT_EQ(renderState(D3DRS_BLENDOP), D3DBLENDOP_ADD);
    EXPECT_EQ(renderState(D3DRS_SRCBLEND), D3DBLEND_ONE);
    EXPECT_EQ(renderState(D3DRS_DESTBLEND), D3DBLEND_ONE);
    // The source factor is changed behind the wrapper's back, so the ONE read after blendAdd can
    // only come from that preset.
    dev->d3ddev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->blendAdd();
    EXPECT_EQ(renderState(D3DRS_SRCBLEND), D3DBLEND_ONE);
    dev->setAlphaBlend(false);
    EXPECT_EQ(renderState(D3DRS_ALPHABLENDENABLE), FALSE);
}

TEST(presets, cullingAndLighting)
{
    // Pointers to member functions let one loop run the three presets. Counter-clockwise comes
    // last, which leaves the device with Direct3D's default culling.
    const struct {
        void (device::*preset)();
        DWORD mode;
    } culls[] = {{&device::cullCW, D3DCULL_CW},
                 {&device::cullNone, D3DCULL_NONE},
                 {&device::cullCCW, D3DCULL_CCW}};
    for (const auto& c : culls) {
        (dev->*c.preset)();
        EXPECT_EQ(renderState(D3DRS_CULLMODE), c.mode);
    }
    dev->setLighting(false);
    EXPECT_EQ(renderState(D3DRS_LIGHTING), FALSE);
    dev->setLighting(true);
    EXPECT_EQ(renderState(D3DRS_LIGHTING), TRUE);
}

TEST(presets, transformsGoToTheDeviceAndTheCaches)
{
    // The four matrices hold 1 to 16, 20 to 35, 40 to 55 and 60 to 75. The ranges do not overlap,
    // so a matrix stored under the wrong state is noticed.
    dev->setWorld(numbered(1));
    dev->setView(numbered(20));
    dev->setProjection(numbered(40));
    dev->setTextureTransform(3, numbered(60));
    expectMatrix(transform(D3DTS_WORLD), numbered(1));
    expectMatrix(transform(D3DTS_VIEW), numbered(20));
    expectMatrix(transform(D3DTS_PROJECTION), numbered(40));
    expectMatrix(transform(D3DTS_TEXTURE3), numbered(60));
    expectMatrix(dev->worldCache, numbered(1));
    expectMatrix(dev->viewCache, numbered(20));
    expectMatrix(dev->projectionCache, numbered(40));
    // The default matrix goes straight to the device, past the wrapper's setters, so the three
    // caches keep their numbered values until a setter is called again.
    for (const auto state : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION, D3DTS_TEXTURE3})
        dev->d3ddev->SetTransform(state, reinterpret_cast<const D3DMATRIX*>(matrix().m));
}

// Puts values on every stage that no preset writes, so that what a preset leaves is visible.
void scrambleStages()
{
    // Direct3D 9 has eight fixed-function texture stages, 0 to 7, and all of them are filled
    // whatever count the caps give.
    for (DWORD s = 0; s < 8; ++s) {
        dev->d3ddev->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_ADD);
        dev->d3ddev->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        dev->d3ddev->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        dev->d3ddev->SetTextureStageState(s, D3DTSS_ALPHAOP, D3DTOP_ADD);
        dev->d3ddev->SetTextureStageState(s, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        for (const auto sampler : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW})
            dev->d3ddev->SetSamplerState(s, sampler, D3DTADDRESS_CLAMP);
        for (const auto sampler : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
            dev->d3ddev->SetSamplerState(s, sampler, D3DTEXF_POINT);
        // Each stage gets its own matrix: stage 0 holds 0 to 15 and stage 3 holds 3 to 18.
        const matrix m = numbered(static_cast<float>(s));
        dev->d3ddev->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + s),
                                  reinterpret_cast<const D3DMATRIX*>(m.m));
    }
}

// Checks what resetStages must leave on every stage it reaches. The colour and alpha operations
// are not checked here because they differ between stages, so the callers test them.
void expectStageDefaults(DWORD s)
{
    SCOPED_TRACE(s);
    for (const auto sampler : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW})
        EXPECT_EQ(samplerState(s, sampler), D3DTADDRESS_WRAP);
    for (const auto sampler : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
        EXPECT_EQ(samplerState(s, sampler), D3DTEXF_LINEAR);
    EXPECT_EQ(stageState(s, D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(stageState(s, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
    expectMatrix(transform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + s)), matrix());
}

TEST(presets, resetStagesOnEightStagesDefaultsThemAllAndDisablesOnlyOneAndTwo)
{
    const DWORD saved = dev->caps.MaxSimultaneousTextures;
    // The wrapper's copy of the caps is changed, not the device. This makes resetStages cover all
    // eight stages whatever the driver reported, and the saved count is put back at the end.
    dev->caps.MaxSimultaneousTextures = 8;
    scrambleStages();
    dev->resetStages();
    for (DWORD s = 0; s < 8; ++s)
        expectStageDefaults(s);
    // Stage 0 multiplies the texture's colour by the diffuse colour and takes its alpha from the
    // texture alone.
    EXPECT_EQ(stageState(0, D3DTSS_COLOROP), D3DTOP_MODULATE);
    EXPECT_EQ(stageState(0, D3DTSS_ALPHAOP), D3DTOP_SELECTARG1);
    EXPECT_EQ(stageState(0, D3DTSS_ALPHAARG1), D3DTA_TEXTURE);
    // A disabled colour operation ends Direct3D's chain of stages, so with stage 1 disabled the
    // MODULATE found on stages 3 to 7 has no effect on the picture.
    for (DWORD s : {1u, 2u}) {
        EXPECT_EQ(stageState(s, D3DTSS_COLOROP), D3DTOP_DISABLE) << s;
        EXPECT_EQ(stageState(s, D3DTSS_ALPHAOP), D3DTOP_DISABLE) << s;
    }
    for (DWORD s = 3; s < 8; ++s) {
        EXPECT_EQ(stageState(s, D3DTSS_COLOROP), D3DTOP_MODULATE) << s;
        EXPECT_EQ(stageState(s, D3DTSS_ALPHAOP), D3DTOP_ADD) << "untouched on stage " << s;
    }
    dev->caps.MaxSimultaneousTextures = saved;
}

TEST(presets, resetStagesStopsAtTheCapsStageCount)
{
    const DWORD saved = dev->caps.MaxSimultaneousTextures;
    // With a count of 4 the reset covers stages 0 to 3. Stage 3 is the last with defaults and
    // stage 4 still shows the scrambled CLAMP and ADD.
    dev->caps.MaxSimultaneousTextures = 4;
    scrambleStages();
    dev->resetStages();
    expectStageDefaults(3);
    EXPECT_EQ(samplerState(4, D3DSAMP_ADDRESSU), D3DTADDRESS_CLAMP);
    EXPECT_EQ(stageState(4, D3DTSS_COLOROP), D3DTOP_ADD);
    dev->caps.MaxSimultaneousTextures = saved;
    // Runs once more with the driver's own count, so the scrambled values do not stay on the
    // stages which that count covers.
    dev->resetStages();
}

TEST(presets, defaultMaterial)
{
    dev->setDefaultMaterial();
    D3DMATERIAL9 m{};
    ASSERT_EQ(dev->d3ddev->GetMaterial(&m), D3D_OK);
    // One row each for diffuse, ambient, specular and emissive, with the columns in the order r,
    // g, b, a. Ambient has 0.1 in its alpha too.
    const float want[4][4] = {{1, 1, 1, 1}, {0.1f, 0.1f, 0.1f, 0.1f}, {1, 1, 1, 1}, {0, 0, 0, 0}};
    const D3DCOLORVALUE got[4] = {m.Diffuse, m.Ambient, m.Specular, m.Emissive};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(got[i].r, want[i][0]) << i;
        EXPECT_FLOAT_EQ(got[i].g, want[i][1]) << i;
        EXPECT_FLOAT_EQ(got[i].b, want[i][2]) << i;
        EXPECT_FLOAT_EQ(got[i].a, want[i][3]) << i;
    }
    EXPECT_FLOAT_EQ(m.Power, 10.0f);
}

TEST(presets, setTextureBindsOnTheStage)
{
    IDirect3DTexture9* texture = makeTexture(1, 1, {0xFF00FF00u});
    dev->setTexture(2, texture);
    // GetTexture adds a reference to the texture it returns, which is why the bound pointer is
    // released after the comparison.
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(dev->d3ddev->GetTexture(2, &bound), D3D_OK);
    EXPECT_EQ(bound, texture);
    if (bound)
        bound->Release();
    // The device holds a reference while the texture is bound, so it is unbound first and the
    // release below can be the last one.
    dev->setTexture(2, nullptr);
    texture->Release();
}

// [SECTION] Frame cycle

TEST(frame, beginClearsOnlyWithFlagsAndPresentRebindsTheBackBuffer)
{
    // Red is cleared with flags, then blue is passed without any, so red in every pixel shows that
    // the second begin cleared nothing. The pixels are read before any present, because the
    // DISCARD swap effect leaves the back buffer's contents undefined afterwards.
    dev->begin(0, 0xFFFF0000u, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL);
    dev->end();
    dev->begin(0, 0xFF0000FFu, 0); // binds and begins, no clear
    dev->end();
    for (const std::uint32_t p : pixels(0))
        ASSERT_EQ(p, 0xFFFF0000u);

    // Target 1 is bound here so that present has something to undo: afterwards render target 0
    // must again be the back buffer's surface.
    dev->begin(1, 0, D3DCLEAR_TARGET);
    dev->end();
    dev->present();
    IDirect3DSurface9* bound = nullptr;
    ASSERT_EQ(dev->d3ddev->GetRenderTarget(0, &bound), D3D_OK);
    EXPECT_EQ(bound, dev->targetSurfaces[0]);
    if (bound)
        bound->Release();
}

// [SECTION] Render targets

TEST(targets, aBackBufferSizedTargetSharesEntryZerosDepthAndLogsItsLine)
{
    // A new target takes the next free entry, so the count before the call is the index to expect.
    // Reading it here keeps the test independent of targets made earlier.
    const int expectedIndex = dev->targetCount;
    int index = -1;
    const std::string trace =
        traceOf([&] { index = dev->createTarget(640, 480, D3DFMT_A8R8G8B8, 0); });
    ASSERT_EQ(index, expectedIndex);
    EXPECT_EQ(dev->targetCount, index + 1);
    EXPECT_EQ(trace, "Format som används\nD3DFMT_A8R8G8B8\ntarget " + std::to_string(index) +
                         " har xres = 640 och yres = 480!\n\n");
    EXPECT_EQ(dev->depthSurfaces[index], dev->depthSurfaces[0]);
    EXPECT_FLOAT_EQ(dev->targetSizes[index][0], 640.0f);
    EXPECT_FLOAT_EQ(dev->targetSizes[index][1], 480.0f);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(dev->targetSurfaces[index]->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Width, 640u);
    // A single level means that the texture has no smaller mipmaps.
    EXPECT_EQ(dev->targetTextures[index]->GetLevelCount(), 1u);
}

TEST(targets, ownDepthWhenAskedOrLargerThanTheBackBufferElseShared)
{
    // 641 × 480 and 640 × 481 pass the back buffer by one pixel in one direction each, so both
    // dimensions are tested at the limit. The 64 × 64 target would fit the shared depth surface
    // but asks for its own with -1.
    const struct {
        int width, height, depthSource;
        bool own;
    } cases[] = {
        {640, 480, 0, false}, {320, 240, 0, false}, {641, 480, 0, true},
        {640, 481, 0, true},  {64, 64, -1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        int index = -1;
        // The trace is captured and dropped here. Every case adds an entry to the shared device's
        // target table.
        traceOf(
            [&] { index = dev->createTarget(c.width, c.height, D3DFMT_A8R8G8B8, c.depthSource); });
        if (c.own) {
            ASSERT_NE(dev->depthSurfaces[index], dev->depthSurfaces[0]);
            D3DSURFACE_DESC desc{};
            ASSERT_EQ(dev->depthSurfaces[index]->GetDesc(&desc), D3D_OK);
            EXPECT_EQ(desc.Width, static_cast<UINT>(c.width));
            EXPECT_EQ(desc.Height, static_cast<UINT>(c.height));
            EXPECT_EQ(desc.Format, D3DFMT_D24S8);
        } else {
            EXPECT_EQ(dev->depthSurfaces[index], dev->depthSurfaces[0]);
        }
    }
}

TEST(targets, anX8R8G8B8RequestIsMadeInTheBackBufferFormatButLoggedAsAsked)
{
    // Pretend a back buffer with alpha so that the substitution shows.
    const D3DFORMAT saved = dev->presentParameters.BackBufferFormat;
    dev->presentParameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    int index = -1;
    const std::string trace =
        traceOf([&] { index = dev->createTarget(16, 16, D3DFMT_X8R8G8B8, 0); });
    // Put back before the first ASSERT, which could leave the test early and keep the pretended
    // format for the tests that follow.
    dev->presentParameters.BackBufferFormat = saved;
    // The comparison stops before the word target, because the line that starts there holds an
    // index that depends on how many targets exist already.
    EXPECT_EQ(trace.substr(0, trace.find("target")), "Format som används\nD3DFMT_X8R8G8B8\n");
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(dev->targetTextures[index]->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
}

TEST(targets, aRenderedTargetIsSampledTheRightWayUp)
{
    // Top half red, bottom half green into a target, then the target drawn onto the back buffer.
    int target = -1;
    traceOf([&] { target = dev->createTarget(64, 64, D3DFMT_A8R8G8B8, 0); });
    screenquad quad(dev);
    dev->resetStages();
    // Stage 0 passes the diffuse colour through, so the two quads are drawn in plain colours with
    // no texture bound.
    dev->d3ddev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->d3ddev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    dev->setTexture(0, nullptr);
    dev->begin(target, 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    // colorf takes alpha first: (1, 1, 0, 0) is opaque red and (1, 0, 1, 0) is opaque green. Rows
    // count downwards, so the red quad from 0 to 32 is the upper half.
    quad.drawQuad(0, 0, 64, 32, 0, 0, 1, 1, colorf(1, 1, 0, 0));
    quad.drawQuad(0, 32, 64, 64, 0, 0, 1, 1, colorf(1, 0, 1, 0));
    dev->end();
    dev->d3ddev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Point sampling keeps the colours of the two halves unmixed, so the reads below can ask for
    // exact values.
    dev->d3ddev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    dev->d3ddev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    dev->d3ddev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    dev->setTexture(0, dev->targetTextures[target]);
    // begin binds the back buffer, so the target is no longer being drawn to when the quad samples
    // it.
    dev->begin(0, 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    quad.drawQuad(0, 0, 640, 480, 0, 0, 1, 1, colorf(1, 1, 1, 1));
    dev->end();
    dev->setTexture(0, nullptr);
    const auto argb = pixels(0);
    // The mask drops the top byte, which carries no defined alpha in an X8R8G8B8 surface. The two
    // pixels lie near opposite corners, far from the border between the colours.
    EXPECT_EQ(argb[10 * 640 + 10] & 0xFFFFFF, 0xFF0000u) << "top";
    EXPECT_EQ(argb[470 * 640 + 630] & 0xFFFFFF, 0x00FF00u) << "bottom";
    dev->resetStages();
}

// [SECTION] Screen quads

TEST(screenquad, drawQuadCoversTheTargetExactlyWithTexelZeroAtTheTopLeft)
{
    const std::uint32_t c00 = 0xFFFF0000u, c10 = 0xFF00FF00u, c01 = 0xFF0000FFu, c11 = 0xFFFFFF00u;
    // The texels go row by row: c00 and c10 form the upper row, c01 and c11 the lower one.
    IDirect3DTexture9* texture = makeTexture(2, 2, {c00, c10, c01, c11});
    dev->resetStages();
    dev->d3ddev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    dev->d3ddev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    dev->d3ddev->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    dev->setTexture(0, texture);
    // These three states are set to the opposite of what drawQuad leaves, so the checks at the end
    // show that it changes them itself.
    dev->setZFunc(false);
    dev->cullCW();
    dev->setLighting(true);

    screenquad quad(dev);
    // The grey differs from all four texel colours, so a pixel that the quad fails to cover counts
    // as wrong.
    dev->begin(0, 0xFF808080u, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    quad.drawQuad(0, 0, 640, 480, 0, 0, 1, 1, colorf(1, 1, 1, 1));
    dev->end();
    const auto argb = pixels(0);
    ASSERT_EQ(argb.size(), 640u * 480u);
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            // Each texel fills 320 × 240 pixels. A shift of one pixel would show along the
            // borders, for example red at x = 320 instead of green.
            const std::uint32_t want = y < 240 ? (x < 320 ? c00 : c10) : (x < 320 ? c01 : c11);
            // Every wrong pixel is counted but only the first five are reported, since a misplaced
            // quad could otherwise print up to 307200 lines.
            if ((argb[y * 640 + x] & 0xFFFFFF) != (want & 0xFFFFFF) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << std::hex << " is "
                              << argb[y * 640 + x];
        }
    }
    EXPECT_EQ(wrong, 0);

    // The states drawQuad leaves.
    EXPECT_EQ(renderState(D3DRS_ZENABLE), TRUE);
    EXPECT_EQ(renderState(D3DRS_ZFUNC), D3DCMP_LESS);
    EXPECT_EQ(renderState(D3DRS_ZWRITEENABLE), TRUE);
    EXPECT_EQ(renderState(D3DRS_CULLMODE), D3DCULL_CCW);
    EXPECT_EQ(renderState(D3DRS_LIGHTING), FALSE);
    DWORD fvf = 0;
    dev->d3ddev->GetFVF(&fvf);
    // The vertex format is a transformed position (0x004), a diffuse colour (0x040) and one set of
    // texture coordinates (0x100).
    EXPECT_EQ(fvf, 0x144u);
    dev->setTexture(0, nullptr);
    texture->Release();
}

TEST(screenquad, drawQuadUsesThePackedColourAndTheGivenCorners)
{
    dev->resetStages();
    dev->d3ddev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->d3ddev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    screenquad quad(dev);
    dev->begin(0, 0xFF000000u, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    // The right and bottom edges are exclusive: the quad covers x from 100 to 199 and y from 50 to
    // 149. The reads below test a pixel on each side of every edge.
    quad.drawQuad(100, 50, 200, 150, 0, 0, 1, 1, colorf(1.0f, 0.5f, 0.25f, 1.0f));
    dev->end();
    const auto argb = pixels(0);
    // The expected value comes from the same pack call, so the test does not depend on how 0.5 and
    // 0.25 are rounded to bytes.
    const std::uint32_t colour = colorf(1.0f, 0.5f, 0.25f, 1.0f).pack() & 0xFFFFFF;
    EXPECT_EQ(argb[50 * 640 + 100] & 0xFFFFFF, colour) << "first pixel inside";
    EXPECT_EQ(argb[149 * 640 + 199] & 0xFFFFFF, colour) << "last pixel inside";
    EXPECT_EQ(argb[49 * 640 + 100] & 0xFFFFFF, 0u) << "above";
    EXPECT_EQ(argb[50 * 640 + 99] & 0xFFFFFF, 0u) << "left";
    EXPECT_EQ(argb[150 * 640 + 199] & 0xFFFFFF, 0u) << "below";
    EXPECT_EQ(argb[149 * 640 + 200] & 0xFFFFFF, 0u) << "right";
    dev->resetStages();
}

// A 1024-texel ramp along u (or v): texel i holds i in red (low byte) and green (high bits).
IDirect3DTexture9* ramp(bool alongU)
{
    std::vector<std::uint32_t> texels(1024);
    // One byte cannot count to 1023, so the index is split: texel 700 gets 188 in red and 2 in
    // green, since 2 * 256 + 188 = 700.
    for (std::uint32_t i = 0; i < 1024; ++i)
        texels[i] = 0xFF000000u | ((i & 0xFF) << 16) | ((i >> 8) << 8);
    return alongU ? makeTexture(1024, 1, texels) : makeTexture(1, 1024, texels);
}

int rampIndex(std::uint32_t argb)
{
    // The inverse of the ramp's split: red 188 and green 2 give 700 again.
    return static_cast<int>(((argb >> 16) & 0xFF) | (((argb >> 8) & 0xFF) << 8));
}

// Draws the two-stage quad over the back buffer with the ramp on stage `stage` and reads the
// texel index that lands on each pixel.
std::vector<std::uint32_t> drawRamp(bool alongU, int stage, float angle, float cu, float cv)
{
    IDirect3DTexture9* texture = ramp(alongU);
    dev->resetStages();
    for (DWORD s : {0u, 1u}) {
        dev->d3ddev->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        dev->d3ddev->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        dev->d3ddev->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        // resetStages leaves the stages wrapping. Clamping makes a coordinate that falls just
        // outside 0 to 1 read the nearest end of the ramp instead of jumping to the other end.
        dev->d3ddev->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        dev->d3ddev->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    }
    if (stage == 0) {
        // After resetStages the first colour argument is the texture already and stage 1 is
        // disabled, so changing the operation is enough to show the ramp unaltered.
        dev->d3ddev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->setTexture(0, texture);
    } else {
        // Stage 0 has to stay enabled, because disabling it would switch off stage 1 as well. It
        // passes the diffuse colour on, and stage 1 then replaces that with its texture.
        dev->d3ddev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->d3ddev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        dev->d3ddev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        dev->d3ddev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        dev->d3ddev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->d3ddev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        // Stage 1 reads the second set of coordinates, the one that is inset and turned.
        dev->d3ddev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        dev->setTexture(1, texture);
    }
    // Without the depth test the quad is drawn whatever depth its corners have. The test is
    // switched on again before returning.
    dev->setDepthTest(false);
    screenquad quad(dev);
    dev->begin(0, 0, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    quad.drawTwoStageQuad(0xFFFFFFFFu, 0, 0, 0, 0, angle, cu, cv, 640, 480);
    dev->end();
    dev->setTexture(0, nullptr);
    dev->setTexture(1, nullptr);
    texture->Release();
    dev->resetStages();
    dev->setDepthTest(true);
    return pixels(0);
}

// Where the quad's interpolation puts a pixel centre: x / w of the way from one corner.
int expectedIndex(float from, float to, int pixel, int size)
{
    // For 0.0035 to 0.9965 over 640 pixels, pixel 0 gives 3.58 and so texel 3, and pixel 320 gives
    // 0.5 and so texel 512. No half pixel is added, because Direct3D 9 puts pixel centres at whole
    // coordinates.
    return static_cast<int>(std::floor((from + (to - from) * pixel / size) * 1024.0f));
}

TEST(screenquad, twoStageQuadSecondCoordinatesAreInsetByTheMarginRule)
{
    const auto alongU = drawRamp(true, 1, 0, 0.5f, 0.5f);
    const auto alongV = drawRamp(false, 1, 0, 0.5f, 0.5f);
    // The ends, their neighbours and the middle are read, so both the inset and an even spread
    // between the ends are tested.
    for (int x : {0, 1, 320, 638, 639}) {
        SCOPED_TRACE(x);
        // One texel of tolerance allows for rounding where a coordinate falls on the border of two
        // texels, as 0.5 does between 511 and 512.
        EXPECT_NEAR(rampIndex(alongU[240 * 640 + x]), expectedIndex(0.0035f, 0.9965f, x, 640), 1);
    }
    for (int y : {0, 1, 240, 478, 479}) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(rampIndex(alongV[y * 640 + 320]), expectedIndex(0.0035f, 0.9965f, y, 480), 1);
    }
    // The inset shows at both ends: without it the ends would read 0 and 1022.
    EXPECT_GE(rampIndex(alongU[240 * 640]), 3);
    // Pixel 639 works out at 1018.8, so texel 1018 is expected here and 1019 is still accepted.
    EXPECT_LE(rampIndex(alongU[240 * 640 + 639]), 1019);
}

TEST(screenquad, twoStageQuadFirstCoordinatesRunFromZeroToOne)
{
    const auto alongU = drawRamp(true, 0, 0, 0.5f, 0.5f);
    // The first set has no inset, so the left edge reads texel 0 exactly, where the second set
    // reads texel 3.
    EXPECT_EQ(rampIndex(alongU[240 * 640]), 0);
    EXPECT_NEAR(rampIndex(alongU[240 * 640 + 639]), expectedIndex(0, 1, 639, 640), 1);
}

TEST(screenquad, twoStageQuadTurnsTheSecondCoordinatesAboutTheCentre)
{
    // A quarter turn about (0.5, 0.5): u' = -(v - 0.5) + 0.5, so u' falls from top to bottom and
    // stays the same along a row.
    const float angle = 1.5707964f;
    const auto alongU = drawRamp(true, 1, angle, 0.5f, 0.5f);
    for (int y : {0, 240, 479}) {
        SCOPED_TRACE(y);
        // Before the turn, the centre column has u = 0.5 (du = 0).
        const float dv = 0.0035f + (0.9965f - 0.0035f) * y / 480.0f - 0.5f;
        // In row 0, dv is -0.4965 and u is 0.9965, texel 1020. Row 240 gives 0.5 and texel 512,
        // and row 479 gives about 0.0056 and texel 5.
        const float u = -dv * std::sin(angle) + 0.5f;
        EXPECT_NEAR(rampIndex(alongU[y * 640 + 320]), static_cast<int>(std::floor(u * 1024)), 2);
        // Two pixels far apart in the same row must agree, since after a quarter turn u no longer
        // depends on x.
        EXPECT_NEAR(rampIndex(alongU[y * 640 + 10]), rampIndex(alongU[y * 640 + 630]), 2);
    }
    // Fixes the direction: a turn the other way would make the index rise from top to bottom.
    EXPECT_GT(rampIndex(alongU[0]), rampIndex(alongU[479 * 640]));
    DWORD fvf = 0;
    dev->d3ddev->GetFVF(&fvf);
    // As for drawQuad's format, but with two sets of texture coordinates (0x200) in place of one.
    EXPECT_EQ(fvf, 0x244u);
}

} // namespace
