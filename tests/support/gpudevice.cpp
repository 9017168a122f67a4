// What the suites' gpu does alike on every platform once it has a window: the device on it, its
// release, and the process's shared one.
#include "tests/support/gpu.h"

#include <cstdio>

namespace qevtest {

D3DPRESENT_PARAMETERS windowedParameters(HWND window, const gpuOptions& options)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = UINT(options.width);
    pp.BackBufferHeight = UINT(options.height);
    pp.BackBufferFormat = options.backBufferFormat;
    pp.BackBufferCount = options.backBufferCount;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = options.depthFormat;
    pp.PresentationInterval = options.presentationInterval;
    return pp;
}

void gpu::makeDevice(const gpuOptions& options)
{
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) {
        why = "Direct3DCreate9 gave no object";
        return;
    }
    parameters = windowedParameters(window, options);
    IDirect3DDevice9* made = nullptr;
    const HRESULT hr = d3d->CreateDevice(0, D3DDEVTYPE_HAL, window,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &made);
    if (hr != D3D_OK || !made) {
        char text[64];
        std::snprintf(text, sizeof text, "CreateDevice: %08lX", static_cast<unsigned long>(hr));
        why = text;
        return;
    }
    made->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    made->GetDepthStencilSurface(&depth);
    dev = made;
}

void gpu::releaseDevice()
{
    if (depth)
        depth->Release();
    if (backBuffer)
        backBuffer->Release();
    if (dev)
        dev->Release();
    if (d3d)
        d3d->Release();
}

gpu& sharedGpu(const gpuOptions& options)
{
    // Never destroyed: objects that tests leave behind may still refer to the device at exit.
    static gpu* shared = new gpu(options);
    return *shared;
}

} // namespace qevtest
