// A device for the GPU tests and benchmarks, made by hand: a hidden SDL window with an OpenGL
// context, the Direct3D stand-in's device, and a `device` filled with it (back buffer and its
// depth surface as target 0). Null when no device can be made.
#pragma once

#include "d3d/dxdevice.h"

#include <SDL.h>

#include <cstdlib>

inline device* makeTestDevice(int size)
{
    // No message box, no real display: SDL's offscreen driver and Mesa only.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return nullptr;
    SDL_Window* window = SDL_CreateWindow("geometry", 0, 0, size, size, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!window || !d3d)
        return nullptr;
    auto* d = new device();
    d->window = window;
    D3DPRESENT_PARAMETERS& pp = d->presentParameters;
    pp.BackBufferWidth = UINT(size);
    pp.BackBufferHeight = UINT(size);
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &d->d3ddev) != D3D_OK)
        return nullptr;
    d->d3ddev->GetDeviceCaps(&d->caps);
    d->d3ddev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &d->targetSurfaces[0]);
    d->d3ddev->GetDepthStencilSurface(&d->depthSurfaces[0]);
    d->targetSizes[0][0] = d->targetSizes[0][1] = float(size);
    d->targetCount = 1;
    return d;
}
