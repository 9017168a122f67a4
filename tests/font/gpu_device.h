// A device for the font suite and benchmark, made by hand as the display layer makes one: a
// hidden SDL window with an OpenGL context (SDL's offscreen driver on Mesa), the Direct3D
// stand-in's device and a `device` filled with it. The back buffer is 640 x 480, the demo's size.
#pragma once

#include "d3d/dxdevice.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;

inline device* fontTestDevice()
{
    static device* dev = [] {
        SDL_Init(SDL_INIT_VIDEO);
        SDL_Window* window = SDL_CreateWindow("font", 0, 0, screenWidth, screenHeight,
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        auto* d = new device();
        d->window = window;
        D3DPRESENT_PARAMETERS& pp = d->presentParameters;
        pp.BackBufferWidth = screenWidth;
        pp.BackBufferHeight = screenHeight;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (!window || !d3d ||
            d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                              &d->d3ddev) != D3D_OK) {
            std::fprintf(stderr, "no device: %s\n", SDL_GetError());
            std::abort();
        }
        d3d->Release(); // the device does not need it any more
        d->d3ddev->GetDeviceCaps(&d->caps);
        d->d3ddev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &d->targetSurfaces[0]);
        d->d3ddev->GetDepthStencilSurface(&d->depthSurfaces[0]);
        d->targetSizes[0][0] = float(screenWidth);
        d->targetSizes[0][1] = float(screenHeight);
        d->targetCount = 1;
        return d;
    }();
    return dev;
}
