// The device wrapper: the one way the program draws.
//
// Usage, one frame: begin(target, colour, flags) ... draw ... end() for any targets, then
// present(). Render targets are entries of a table of 100, by index; entry 0 is the back buffer
// (filled by display::createDevice), createTarget adds the others.
//
// The presets issue every state they name, in their order, on every call: nothing is filtered or
// remembered here (the Direct3D stand-in skips what does not change the GL state). Results of
// state setters, scene begin/end, clears and presents are ignored; binding a target that fails
// throws.
//
// A new device has every field zero; tests build one by hand around a stand-in device.
#pragma once

#include "d3d/math.h"

#include <d3d9.h>

class device {
public:
    static constexpr int maxTargets = 100;

    device();

    // [SECTION] Frame cycle and window messages
    int width();
    int height();
    // Dispatches at most one pending window message; a quit request thrown by the window
    // procedure passes through.
    void pump();
    // Binds the target and its depth surface, begins the scene, clears when flags are not 0
    // (colour, depth 1.0, stencil 0).
    void begin(int target, DWORD colour, DWORD flags);
    void end();
    // Binds the back buffer again, presents (over the whole client area, or into the destination
    // rectangle of it), and pauses 10 ms when windowed.
    void present(const RECT* destination = nullptr);

    // [SECTION] Transforms and textures
    void setWorld(const matrix& world);
    void setView(const matrix& view);
    void setProjection(const matrix& projection);
    void setTextureTransform(int stage, const matrix& transform);
    void setTexture(int stage, IDirect3DBaseTexture9* texture);

    // [SECTION] Render-state presets
    void setZFunc(bool less);
    void setZWrite(bool write);
    void setDepthTest(bool test);
    void cullCCW();
    void cullCW();
    void cullNone();
    void setLighting(bool lighting);
    // Always additive (ONE, ONE, ADD); call blendSubtract after it for subtraction.
    void setAlphaBlend(bool blend);
    void blendAdd();
    void blendSubtract();

    // [SECTION] Stage and material presets
    // Wrapping trilinear sampler, texture × diffuse, identity texture transform.
    void setStageDefaults(int stage);
    // Defaults on every stage the caps have, then stage 0 modulates texture colour by diffuse with
    // the texture's alpha, and stages 1 and 2 are off.
    void resetStages();
    // White diffuse and specular, 0.1 ambient, power 10, no shaders.
    void setDefaultMaterial();

    // [SECTION] Render targets
    // A new entry of width × height in `format` (X8R8G8B8 means the back buffer's format) with its
    // own depth surface when depthSource is -1 or the target is larger than the back buffer, else
    // depthSource's. Returns its index. Throws when the table is full, depthSource is no entry in
    // use, or a creation fails; a failed creation leaves the table as it was.
    int createTarget(int width, int height, D3DFORMAT format, int depthSource);

    IDirect3DTexture9* targetTextures[maxTargets];
    IDirect3DSurface9* targetSurfaces[maxTargets];
    IDirect3DSurface9* depthSurfaces[maxTargets];
    float targetSizes[maxTargets][2];
    matrix projectionCache;
    matrix viewCache;
    matrix worldCache;
    int targetCount;
    IDirect3DDevice9* d3ddev;
    D3DPRESENT_PARAMETERS presentParameters;
    D3DCAPS9 caps;
    HWND window;
};
