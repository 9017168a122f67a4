/*
 * Opens the display in two steps that share four globals. The display constructor registers the
 * window class and makes the hidden window and the Direct3D object; createDevice then copies the
 * configuration into the globals, checks the formats, shows the window and creates the device, so
 * it needs a constructed display first. The format and vertex-processing decisions are free
 * functions whose results go into the creation flags and present parameters. The last step tries
 * out a shadow-map target and carries on if that fails.
 */
#include "d3d/dxbase.h"

#include "app/debuglog.h"
#include "app/dxmain.h"
#include "app/exception.h"
#include "d3d/dxdevice.h"
#include "d3d/formatnames.h"

#include <memory>
#include <new>

HWND displayWindow = nullptr;
IDirect3D9* direct3d = nullptr;
displayconfig displayConfiguration{};
// Filled from the configuration in createDevice, not read from the adapter; presentParametersFor
// and placeWindow take their size from it.
D3DDISPLAYMODE displayMode{};

// [SECTION] Format decisions

const D3DFORMAT depthStencilCandidates[7] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D24FS8,
                                             D3DFMT_D32,   D3DFMT_D24X8,   D3DFMT_D16,
                                             D3DFMT_D15S1};

void checkBackbufferFormat(IDirect3D9* d3d, D3DFORMAT format)
{
    logFormat(format, "Backbuffer format:");
    if (d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, format, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE,
                               format) != D3D_OK)
        QEV_THROW_D3D();
}

// With the flag at 1 and no D3DDEVCAPS_HWTRANSFORMANDLIGHT, the record's flag becomes 0 and the
// software flag is returned. A flag of 0 stays 0 even on capable hardware.
DWORD chooseVertexProcessing(displayconfig& config, const D3DCAPS9& caps)
{
    if (config.hardwareVertexProcessing && !(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        config.hardwareVertexProcessing = 0;
    return config.hardwareVertexProcessing ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                           : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}

D3DFORMAT chooseDepthStencilFormat(const std::function<bool(D3DFORMAT)>& usable)
{
    // The order decides: if an adapter takes only D3DFMT_D24X8 and D3DFMT_D16, the first four
    // candidates fail and D24X8 is returned without asking about D16.
    for (const D3DFORMAT candidate : depthStencilCandidates) {
        if (usable(candidate)) {
            logFormat(candidate, "Usable depthstencilformat:");
            return candidate;
        }
    }
    QEV_THROW("Lack of supporting depthstencil for this backbuffer format..");
}

D3DFORMAT chooseDepthStencilFormat(IDirect3D9* d3d, D3DFORMAT backbufferFormat)
{
    return chooseDepthStencilFormat([&](D3DFORMAT candidate) {
        return d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, backbufferFormat, D3DUSAGE_DEPTHSTENCIL,
                                      D3DRTYPE_SURFACE, candidate) == D3D_OK;
    });
}

// [SECTION] Window procedure

LRESULT windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The throws skip DefWindowProcA, so a close request does not destroy the window by itself.
    // Every other message, and every key but Escape, falls through to the default handling.
    switch (message) {
    case WM_DESTROY:
    case WM_CLOSE: throw qev_d3d::quitException(1);
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            throw qev_d3d::quitException(1);
        break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// [SECTION] Display and device creation

display::display()
{
    WNDCLASSEXA windowClass{};
    // The structure's own size: 48 bytes on the 32-bit platform the program was made for, 80 on a
    // 64-bit one, where any other value makes the registration fail.
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_CLASSDC;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = moduleInstance;
    windowClass.hIcon = LoadIconA(moduleInstance, MAKEINTRESOURCEA(programIconId));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // CreateWindowExA below finds the class by this same string, so the two must change together.
    windowClass.lpszClassName = "%";
    RegisterClassExA(&windowClass);

    // Without WS_VISIBLE the window stays hidden, and 640 × 480 is provisional: placeWindow gives
    // it the configured size and shows it.
    displayWindow = CreateWindowExA(0, "%", "QEV", WS_OVERLAPPEDWINDOW, 50, 50, 640, 480,
                                    GetDesktopWindow(), nullptr, moduleInstance, nullptr);

    direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d)
        QEV_THROW_LOGIC();
}

namespace {

// Present parameters of a double-buffered device on the display window; immediate presentation
// for a window, one vertical retrace per present in full screen.
D3DPRESENT_PARAMETERS presentParametersFor(const displayconfig& config, D3DFORMAT depthFormat)
{
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = displayMode.Width;
    parameters.BackBufferHeight = displayMode.Height;
    parameters.BackBufferFormat = displayMode.Format;
    parameters.BackBufferCount = 2;
    parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    parameters.MultiSampleQuality = 0;
    // With this effect the back buffer's content is undefined after a present, so each frame must
    // draw the whole picture again.
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = displayWindow;
    parameters.Windowed = config.windowed;
    // Direct3D makes this depth surface along with the device; createDevice fetches it afterwards
    // for entry 0.
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = depthFormat;
    parameters.Flags = 0;
    // Direct3D requires 0 here for a windowed device.
    parameters.FullScreen_RefreshRateInHz = config.windowed ? 0 : displayMode.RefreshRate;
    parameters.PresentationInterval =
        config.windowed ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_ONE;
    return parameters;
}

void placeWindow()
{
    const int width = static_cast<int>(displayMode.Width);
    const int height = static_cast<int>(displayMode.Height);
    SetWindowPos(displayWindow, nullptr, 0, 0, width, height, 0);
    ShowWindow(displayWindow, SW_SHOWNORMAL);
    SetWindowPos(displayWindow, nullptr, 0, 0, width, height, 0);
}

} // namespace

device* display::createDevice(const displayconfig& config)
{
    // chooseVertexProcessing later changes this global copy; the caller's config is const and
    // keeps its value.
    displayConfiguration = config;
    displayMode.Width = static_cast<UINT>(config.width);
    displayMode.Height = static_cast<UINT>(config.height);
    displayMode.RefreshRate = static_cast<UINT>(config.refreshRate);
    displayMode.Format = config.format;

    // A failure below leaves the program: the half-made device goes with it.
    std::unique_ptr<device> dev(new (std::nothrow) device());
    if (!dev)
        QEV_THROW_LOGIC();

    checkBackbufferFormat(direct3d, displayMode.Format);
    // The caps must be filled before chooseVertexProcessing reads them, and resetStages later
    // takes its stage count from them.
    if (direct3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &dev->caps) != D3D_OK)
        QEV_THROW_D3D();
    const DWORD vertexProcessing = chooseVertexProcessing(displayConfiguration, dev->caps);
    D3DPRESENT_PARAMETERS parameters = presentParametersFor(
        displayConfiguration, chooseDepthStencilFormat(direct3d, displayMode.Format));

    if (!displayConfiguration.windowed) {
        SetCursorPos(1, 1);
        ShowCursor(FALSE);
        SetCursorPos(0, 0);
    }
    placeWindow();
    dev->window = displayWindow;

    if (direct3d->CreateDevice(0, D3DDEVTYPE_HAL, displayWindow, vertexProcessing, &parameters,
                               &dev->d3ddev) != D3D_OK)
        QEV_THROW_D3D();
    dev->d3ddev->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    if (dev->d3ddev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &dev->targetSurfaces[0]) !=
        D3D_OK)
        QEV_THROW_D3D();
    if (dev->d3ddev->GetDepthStencilSurface(&dev->depthSurfaces[0]) != D3D_OK)
        QEV_THROW_D3D();
    // Entry 0 is now in use, so the next createTarget gets index 1 and may name 0 as its depth
    // source.
    dev->targetCount += 1;
    // Copied after CreateDevice, which may adjust the fields it is given, and before the probe
    // below, since createTarget reads the depth format from here.
    dev->presentParameters = parameters;
    dev->d3ddev->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, TRUE);
    dev->d3ddev->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    dev->targetSizes[0][0] = static_cast<float>(displayMode.Width);
    dev->targetSizes[0][1] = static_cast<float>(displayMode.Height);

    // A 1024 × 1024 two-channel 16-bit target tells whether shadow maps could be made; nothing
    // draws into it, and a device without it runs all the same.
    try {
        // On success the probe keeps entry 1, so the next target made gets index 2; on failure the
        // count stays 1 and that target gets index 1. Callers must therefore use the index they
        // are given back.
        dev->createTarget(1024, 1024, D3DFMT_G16R16, -1);
    } catch (...) {
        debugLog("warning, shadowmaps aren't supported");
    }
    return dev.release();
}
