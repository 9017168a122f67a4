// Every failure site of the display layer, reached through the Direct3D stand-in's fault seam,
// arrives at the program entry with its file tag, its line (read from the source) and its
// message; and the configurations that are not failures: no shadow maps, no hardware vertex
// processing, full screen.
#include "d3d/dxbase.h"
#include "d3d/dxdevice.h"

#include "app/dxmain.h"
#include "app/exception.h"
#include "platform/core/faults.h"
#include "tests/support/gpu.h"
#include "tests/support/source.h"
#include "tests/support/trace.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qevtest::throwLine;
using qevtest::traceOf;

// Shared by nearly all cases. The 75 in it is the refresh rate that the full-screen case expects
// to find in the present parameters.
const displayconfig demoConfig{1, 640, 480, 75, D3DFMT_X8R8G8B8, 1};

// The device that a case works on; made fresh by the cases that need one.
device* dev = nullptr;

// Creates the device inside traceOf and drops the captured text, for cases that don't read the
// creation trace. The display is not deleted here, so the returned device can be used for the rest
// of the test.
device* makeDevice(const displayconfig& config = demoConfig)
{
    device* made = nullptr;
    traceOf([&] { made = (new display())->createDevice(config); });
    return made;
}

// The fault seam is global state: armed failures, withdrawn formats and changed capabilities would
// carry over into the next case, so the fixture resets it after each one.
class faults : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The error dialog must not wait for a viewer: with no display it writes to the trace.
        qevtest::useOffscreenDriver();
    }
    void TearDown() override { faultseam::reset(); }
};

// One row of the site table. The two steps are plain function pointers, so their lambdas can't
// capture and reach the device through the global dev.
struct site {
    const char* name;
    std::optional<fault> failingCall; // armed in the stand-in; none for a site of the program's own
    bool needsDevice;
    // Runs before the fault is armed and outside winMain, so its own calls neither use up the
    // fault nor show in the trace that is checked.
    void (*prepare)();
    void (*act)();
    const char* file;
    // throwLine looks this text up in the source file to get the expected line number, so
    // rewording that source line means changing the row too.
    const char* needle; // text on the line of the call or test that the throw site guards
    const char* message;
};

const char* const d3dMessage = "auto throw(d3d)";
const char* const logicMessage = "auto throw(logic)";

void none() {}
void createDevice()
{
    dev = makeDevice();
}
// The same inside winMain, whose trace the case reads.
void createDeviceTraced()
{
    dev = (new display())->createDevice(demoConfig);
}
void withdrawDepthFormats()
{
    // With every candidate refused, the search for a depth format ends at its own throw, which has
    // a message of its own.
    for (const D3DFORMAT f : depthStencilCandidates)
        faultseam::setFormatSupported(f, false);
}
void fillTable()
{
    traceOf([] {
        // Stops with targetCount equal to maxTargets, so the one further createTarget in the row's
        // act is the call that must be refused.
        while (dev->targetCount < device::maxTargets)
            dev->createTarget(4, 4, D3DFMT_A8R8G8B8, 0);
    });
}

// Rows with an armed fault expect the d3d message, except Direct3DCreate9: it reports failure by a
// null pointer, not an HRESULT, so a logic test catches it. A last argument of -1 to createTarget
// asks for a depth surface of its own, which is the way to CreateDepthStencilSurface; 0 uses that
// of entry 0.
const site sites[] = {
    {"Direct3DCreate9", fault::Direct3DCreate9, false, none, [] { new display(); },
     "d3d/dxbase.cpp", "if (!direct3d)", logicMessage},
    {"back-buffer format", fault::CheckDeviceFormat, false, none, createDeviceTraced,
     "d3d/dxbase.cpp", "D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE", d3dMessage},
    {"caps", fault::GetDeviceCaps, false, none, createDeviceTraced, "d3d/dxbase.cpp",
     "GetDeviceCaps(0, D3DDEVTYPE_HAL, &dev->caps)", d3dMessage},
    {"no depth format", std::nullopt, false, withdrawDepthFormats, createDeviceTraced,
     "d3d/dxbase.cpp", "QEV_THROW(\"Lack of supporting depthstencil",
     "Lack of supporting depthstencil for this backbuffer format.."},
    {"device creation", fault::CreateDevice, false, none, createDeviceTraced, "d3d/dxbase.cpp",
     "direct3d->CreateDevice(", d3dMessage},
    {"back buffer", fault::GetBackBuffer, false, none, createDeviceTraced, "d3d/dxbase.cpp",
     "GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO", d3dMessage},
    {"depth surface", fault::GetDepthStencilSurface, false, none, createDeviceTraced,
     "d3d/dxbase.cpp", "GetDepthStencilSurface(&dev->depthSurfaces[0])", d3dMessage},
    {"begin: target", fault::SetRenderTarget, true, none, [] { dev->begin(0, 0, 7); },
     "d3d/dxdevice.cpp", "SetRenderTarget(0, targetSurfaces[target])", d3dMessage},
    {"begin: depth", fault::SetDepthStencilSurface, true, none, [] { dev->begin(0, 0, 7); },
     "d3d/dxdevice.cpp", "SetDepthStencilSurface(depthSurfaces[target])", d3dMessage},
    {"begin: index", std::nullopt, true, none, [] { dev->begin(device::maxTargets, 0, 7); },
     "d3d/dxdevice.cpp", "target >= maxTargets", logicMessage},
    {"present: target", fault::SetRenderTarget, true, none, [] { dev->present(); },
     "d3d/dxdevice.cpp", "SetRenderTarget(0, targetSurfaces[0])", d3dMessage},
    {"present: depth", fault::SetDepthStencilSurface, true, none, [] { dev->present(); },
     "d3d/dxdevice.cpp", "SetDepthStencilSurface(depthSurfaces[0])", d3dMessage},
    {"target texture", fault::CreateTexture, true, none,
     [] { dev->createTarget(640, 480, D3DFMT_A8R8G8B8, 0); }, "d3d/dxdevice.cpp",
     "d3ddev->CreateTexture(", d3dMessage},
    {"target surface", fault::GetSurfaceLevel, true, none,
     [] { dev->createTarget(640, 480, D3DFMT_A8R8G8B8, 0); }, "d3d/dxdevice.cpp",
     "GetSurfaceLevel(0, &surface)", d3dMessage},
    {"target depth", fault::CreateDepthStencilSurface, true, none,
     [] { dev->createTarget(64, 64, D3DFMT_A8R8G8B8, -1); }, "d3d/dxdevice.cpp",
     "d3ddev->CreateDepthStencilSurface(", d3dMessage},
    {"table full", std::nullopt, true, fillTable,
     [] { dev->createTarget(4, 4, D3DFMT_A8R8G8B8, 0); }, "d3d/dxdevice.cpp", "index >= maxTargets",
     logicMessage},
};

// The row being run. The lambda handed to winMain captures nothing, so it finds its row here.
const site* current = nullptr;

TEST_F(faults, everySiteReachesTheProgramEntryWithItsFileLineAndMessage)
{
    for (const site& s : sites) {
        SCOPED_TRACE(s.name);
        if (s.needsDevice)
            createDevice();
        s.prepare();
        // Armed only after the device exists: creating one also makes texture and depth surface
        // calls, which would consume the failure before the act under test.
        if (s.failingCall)
            faultseam::failNext(*s.failingCall, D3DERR_INVALIDCALL);
        current = &s;
        int status = 0;
        const std::string trace =
            traceOf([&] { status = winMain(nullptr, [] { current->act(); }); });
        // TearDown runs only after the whole table, so each row must undo its own faults.
        // Otherwise the withdrawn depth formats would stop the rows that follow from creating a
        // device.
        faultseam::reset();
        EXPECT_EQ(status, 1);
        EXPECT_NE(trace.find("d3d exception catched\n"), std::string::npos) << trace;
        const std::string file = s.file;
        // Builds the tag from the bare file name: in "d3d/dxbase.cpp" the slash is at 3 and the
        // dot at 10, so 6 characters from position 4 give ".\dxbase".
        const std::string tag =
            ".\\" + file.substr(file.find('/') + 1, file.find('.') - file.find('/') - 1);
        EXPECT_STREQ(qev_d3d::errorRecord.file, tag.c_str());
        EXPECT_EQ(qev_d3d::errorRecord.line, throwLine(s.file, s.needle));
        EXPECT_STREQ(qev_d3d::errorRecord.message, s.message);
    }
}

TEST_F(faults, aFailedTargetCreationLeavesTheTableAsItWas)
{
    const struct {
        fault call;
        int depthSource;
    } cases[] = {{fault::CreateTexture, 0},
                 {fault::GetSurfaceLevel, 0},
                 {fault::CreateDepthStencilSurface, -1}};
    createDevice();
    for (const auto& c : cases) {
        SCOPED_TRACE(faultseam::name(c.call));
        // Both the old count and the index the failed target would have taken. It is read anew in
        // each pass, because a pass ends with a successful creation that adds an entry.
        const int count = dev->targetCount;
        faultseam::failNext(c.call, E_OUTOFMEMORY);
        EXPECT_THROW(traceOf([&] { dev->createTarget(64, 64, D3DFMT_A8R8G8B8, c.depthSource); }),
                     qev_d3d::exception);
        EXPECT_EQ(dev->targetCount, count);
        EXPECT_EQ(dev->targetTextures[count], nullptr);
        EXPECT_EQ(dev->targetSurfaces[count], nullptr);
        EXPECT_EQ(dev->depthSurfaces[count], nullptr);
        int index = -1;
        traceOf([&] { index = dev->createTarget(64, 64, D3DFMT_A8R8G8B8, 0); });
        EXPECT_EQ(index, count) << "the next target takes the free entry";
    }
}

TEST_F(faults, aDepthSourceThatIsNoEntryIsRefused)
{
    createDevice();
    // The values just outside the valid ones: -2 lies below the -1 that asks for a new depth
    // surface, targetCount is the first unused entry, and maxTargets is one past the table.
    for (const int source : {-2, dev->targetCount, device::maxTargets}) {
        SCOPED_TRACE(source);
        EXPECT_THROW(traceOf([&] { dev->createTarget(64, 64, D3DFMT_A8R8G8B8, source); }),
                     qev_d3d::exception);
        EXPECT_STREQ(qev_d3d::errorRecord.message, logicMessage);
    }
}

TEST_F(faults, withoutShadowMapsTheDeviceStartsWithAWarningAndTheNextTargetIsOne)
{
    for (const fault call : {fault::CreateTexture, fault::CreateDepthStencilSurface}) {
        SCOPED_TRACE(faultseam::name(call));
        // Only the next such call fails. During device creation that is the one for the shadow
        // map, so creation carries on without it.
        faultseam::failNext(call, D3DERR_OUTOFVIDEOMEMORY);
        device* made = nullptr;
        const std::string trace =
            traceOf([&] { made = (new display())->createDevice(demoConfig); });
        EXPECT_EQ(trace.find("target 1"), std::string::npos);
        // Compares everything from the heading to the end of the trace, so the warning must also
        // be the last thing written.
        EXPECT_EQ(trace.substr(trace.find("Format som används")),
                  "Format som används\nD3DFMT_G16R16\nwarning, shadowmaps aren't supported\n");
        ASSERT_NE(made, nullptr);
        // Only entry 0, the back buffer, is in use; the entry meant for the shadow map stays free
        // for the next target.
        EXPECT_EQ(made->targetCount, 1);
        EXPECT_EQ(made->targetTextures[1], nullptr);
        int index = -1;
        traceOf([&] { index = made->createTarget(640, 480, D3DFMT_A8R8G8B8, 0); });
        EXPECT_EQ(index, 1);
    }
}

TEST_F(faults, withoutHardwareTransformAndLightingTheDeviceTakesSoftwareVertexProcessing)
{
    faultseam::setDevCaps(0);
    device* made = makeDevice();
    ASSERT_NE(made, nullptr);
    // createDevice records its outcome in this global; the configuration passed in is const.
    EXPECT_EQ(displayConfiguration.hardwareVertexProcessing, 0) << "written back";
    EXPECT_EQ(made->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0u);
}

TEST_F(faults, aFullScreenConfigurationAsksForTheRefreshRateVsyncAndHidesTheCursor)
{
    // ShowCursor returns the counter after the change, so subtracting 1 gives the value before it,
    // and the next call restores it. From 0: the call returns 1, before is 0, and the counter is
    // back at 0.
    const int before = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    displayconfig fullScreen = demoConfig;
    fullScreen.windowed = 0;
    device* made = makeDevice(fullScreen);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->presentParameters.Windowed, FALSE);
    EXPECT_EQ(made->presentParameters.FullScreen_RefreshRateInHz, 75u);
    EXPECT_EQ(made->presentParameters.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
    // Creation should have lowered the counter by one, so raising it once gives before again: 0 to
    // -1 and back to 0. A second hide would give -1 here.
    EXPECT_EQ(ShowCursor(TRUE), before) << "hidden once";
    ShowCursor(FALSE);
}

} // namespace
