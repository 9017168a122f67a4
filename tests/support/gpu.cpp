#include "tests/support/gpu.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qevtest {

void useOffscreenDriver()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (std::strcmp(std::getenv("SDL_VIDEODRIVER"), "offscreen") != 0)
        return;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

D3DPRESENT_PARAMETERS windowedParameters(SDL_Window* window, const gpuOptions& options)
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

gpu::gpu(const gpuOptions& options)
{
    if (options.offscreen)
        useOffscreenDriver();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        why = std::string("SDL_Init: ") + SDL_GetError();
        return;
    }
    window = SDL_CreateWindow(options.title, 0, 0, options.width, options.height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        why = std::string("SDL_CreateWindow: ") + SDL_GetError();
        return;
    }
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
        std::snprintf(text, sizeof text, "CreateDevice: %08lX; ", static_cast<unsigned long>(hr));
        why = text + std::string(SDL_GetError());
        return;
    }
    made->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    made->GetDepthStencilSurface(&depth);
    dev = made;
}

gpu::~gpu()
{
    if (depth)
        depth->Release();
    if (backBuffer)
        backBuffer->Release();
    if (dev)
        dev->Release();
    if (d3d)
        d3d->Release();
    if (window)
        SDL_DestroyWindow(window);
}

gpu& sharedGpu(const gpuOptions& options)
{
    // Never destroyed: objects that tests leave behind may still refer to the device at exit.
    static gpu* shared = new gpu(options);
    return *shared;
}

gpu& readyGpu(const gpuOptions& options)
{
    gpu& g = sharedGpu(options);
    if (!g.ready()) {
        std::fprintf(stderr, "no device: %s\n", g.failure().c_str());
        std::abort();
    }
    return g;
}

} // namespace qevtest
