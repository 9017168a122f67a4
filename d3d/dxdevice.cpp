/*
 * Wraps a Direct3D 9 device with a table of render targets and their depth surfaces, copies of the
 * current transforms, and presets for render, stage and material state. A frame runs as begin,
 * draw calls and end for each target used, then present, which goes back to entry 0. createTarget
 * fills the table that begin and present index. The constructor leaves d3ddev null and the
 * parameters and caps zero, so they have to be filled before the other methods are used. A failed
 * bind or creation throws.
 */
#include "d3d/dxdevice.h"

#include "app/debuglog.h"
#include "app/exception.h"
#include "d3d/formatnames.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <windows.h>

namespace {

D3DMATRIX toD3D(const matrix& from)
{
    D3DMATRIX to;
    // The bytes are copied as they lie, with no transpose, so both types must agree in size and
    // element order.
    static_assert(sizeof to.m == sizeof from.m);
    std::memcpy(to.m, from.m, sizeof to.m);
    return to;
}

D3DCOLORVALUE toColorValue(const colorf& colour)
{
    float rgba[4];
    colour.toColorValue(rgba);
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

void zero(matrix& m)
{
    std::fill(std::begin(m.m), std::end(m.m), 0.0f);
}

void release(IDirect3DTexture9*& texture)
{
    // Taking the pointer by reference lets the caller's copy become null, which makes a second
    // release do nothing.
    if (texture)
        texture->Release();
    texture = nullptr;
}

void release(IDirect3DSurface9*& surface)
{
    if (surface)
        surface->Release();
    surface = nullptr;
}

} // namespace

device::device()
    : targetTextures{}, targetSurfaces{}, depthSurfaces{}, targetSizes{}, targetCount(0),
      d3ddev(nullptr), presentParameters{}, caps{}, window(nullptr)
{
    // matrix starts as identity; the device's caches start as zero like every other field.
    zero(projectionCache);
    zero(viewCache);
    zero(worldCache);
}

// [SECTION] Frame cycle and window messages

int device::width()
{
    // Read from the presentation parameters, so the size is 0 until those are filled.
    return static_cast<int>(presentParameters.BackBufferWidth);
}

int device::height()
{
    return static_cast<int>(presentParameters.BackBufferHeight);
}

void device::pump()
{
    MSG message;
    // Takes at most one message and never waits; further messages stay queued for later calls. The
    // null window accepts messages for every window of this thread.
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void device::begin(int target, DWORD colour, DWORD flags)
{
    if (target < 0 || target >= maxTargets)
        QEV_THROW_LOGIC();
    // Binding a target also resets the viewport to its full size, so the clear below covers the
    // whole surface.
    if (d3ddev->SetRenderTarget(0, targetSurfaces[target]) != D3D_OK)
        QEV_THROW_D3D();
    if (d3ddev->SetDepthStencilSurface(depthSurfaces[target]) != D3D_OK)
        QEV_THROW_D3D();
    d3ddev->BeginScene();
    // Flags of 0 keep what the target already holds. Otherwise depth clears to 1.0, the far end,
    // so that a LESS test passes for anything nearer, and stencil to 0.
    if (flags != 0)
        d3ddev->Clear(0, nullptr, flags, colour, 1.0f, 0);
}

void device::end()
{
    d3ddev->EndScene();
}

void device::present(const RECT* destination)
{
    // The last begin may have left another target bound, so the back buffer's entry and its depth
    // surface are bound again.
    if (d3ddev->SetRenderTarget(0, targetSurfaces[0]) != D3D_OK)
        QEV_THROW_D3D();
    if (d3ddev->SetDepthStencilSurface(depthSurfaces[0]) != D3D_OK)
        QEV_THROW_D3D();
    d3ddev->Present(nullptr, destination, nullptr, nullptr);
    if (presentParameters.Windowed)
        Sleep(10);
}

// [SECTION] Transforms and textures

void device::setWorld(const matrix& world)
{
    const D3DMATRIX m = toD3D(world);
    d3ddev->SetTransform(D3DTS_WORLD, &m);
    // Keeps the cache in step with the device; a world matrix set directly through d3ddev would
    // leave it stale. The view and projection caches follow the same rule.
    worldCache = world;
}

void device::setView(const matrix& view)
{
    const D3DMATRIX m = toD3D(view);
    d3ddev->SetTransform(D3DTS_VIEW, &m);
    viewCache = view;
}

void device::setProjection(const matrix& projection)
{
    const D3DMATRIX m = toD3D(projection);
    d3ddev->SetTransform(D3DTS_PROJECTION, &m);
    projectionCache = projection;
}

void device::setTextureTransform(int stage, const matrix& transform)
{
    const D3DMATRIX m = toD3D(transform);
    // The texture transform states are consecutive, so stage 2 gives D3DTS_TEXTURE0 + 2, which is
    // D3DTS_TEXTURE2. No copy is cached for these.
    d3ddev->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &m);
}

void device::setTexture(int stage, IDirect3DBaseTexture9* texture)
{
    d3ddev->SetTexture(static_cast<DWORD>(stage), texture);
}

// [SECTION] Render-state presets

void device::setZFunc(bool less)
{
    // ALWAYS ignores the stored depth but still lets depth be written, unlike switching the test
    // off.
    d3ddev->SetRenderState(D3DRS_ZFUNC, less ? D3DCMP_LESS : D3DCMP_ALWAYS);
}

void device::setZWrite(bool write)
{
    d3ddev->SetRenderState(D3DRS_ZWRITEENABLE, write ? TRUE : FALSE);
}

void device::setDepthTest(bool test)
{
    d3ddev->SetRenderState(D3DRS_ZENABLE, test ? TRUE : FALSE);
    // Switching the test on also restores LESS and depth writes, so setZFunc or setZWrite must
    // come after this call to last. Switching it off leaves both settings alone.
    if (test) {
        d3ddev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
        d3ddev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    }
}

void device::cullCCW()
{
    // The mode names the winding that is dropped: counterclockwise triangles vanish here,
    // clockwise ones in cullCW.
    d3ddev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

void device::cullCW()
{
    d3ddev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
}

void device::cullNone()
{
    d3ddev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void device::setLighting(bool lighting)
{
    d3ddev->SetRenderState(D3DRS_LIGHTING, lighting ? TRUE : FALSE);
}

void device::setAlphaBlend(bool blend)
{
    d3ddev->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
    // The blend equation goes back to additive even when blending is switched off, so
    // blendSubtract has to follow setAlphaBlend(true), not precede it.
    blendAdd();
}

void device::blendAdd()
{
    d3ddev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    // With both factors one, source alpha has no effect: on an 8-bit target 200 plus 100 stops at
    // 255.
    d3ddev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d3ddev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

void device::blendSubtract()
{
    // Destination minus source.
    d3ddev->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
    // A stored 200 and a drawn 50 leave 150; a stored 30 and a drawn 50 stop at 0.
    d3ddev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d3ddev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

// [SECTION] Stage and material presets

void device::setStageDefaults(int stage)
{
    const auto s = static_cast<DWORD>(stage);
    // Wrapping repeats the image, so a coordinate of 1.25 samples at 0.25.
    d3ddev->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d3ddev->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d3ddev->SetSamplerState(s, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP);
    d3ddev->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d3ddev->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d3ddev->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    d3ddev->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d3ddev->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3ddev->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // A default matrix is the identity, which clears any texture movement left on this stage.
    setTextureTransform(stage, matrix());
}

void device::resetStages()
{
    // The count comes from the device caps, so with caps still zero this loop does nothing.
    for (DWORD stage = 0; stage < caps.MaxSimultaneousTextures; ++stage)
        setStageDefaults(static_cast<int>(stage));
    d3ddev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3ddev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d3ddev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d3ddev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Alpha comes from the texture alone; the vertex colour's alpha is ignored.
    d3ddev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // A disabled stage ends the texture cascade, so only stage 0 reaches the output although the
    // loop gave later stages a modulate. Code that layers textures must enable stage 1 again after
    // a reset.
    for (DWORD stage : {1u, 2u}) {
        d3ddev->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        d3ddev->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
}

void device::setDefaultMaterial()
{
    D3DMATERIAL9 material{};
    material.Diffuse = toColorValue(colorf(1.0f, 1.0f, 1.0f, 1.0f));
    material.Ambient = toColorValue(colorf(0.1f, 0.1f, 0.1f, 0.1f));
    material.Specular = toColorValue(colorf(1.0f, 1.0f, 1.0f, 1.0f));
    material.Emissive = toColorValue(colorf(0.0f, 0.0f, 0.0f, 0.0f));
    material.Power = 10.0f;
    d3ddev->SetMaterial(&material);
    // Null shaders return drawing to the fixed-function pipeline, the one that uses this material
    // and the stage states.
    d3ddev->SetPixelShader(nullptr);
    d3ddev->SetVertexShader(nullptr);
}

// [SECTION] Render targets

int device::createTarget(int width, int height, D3DFORMAT format, int depthSource)
{
    const int index = targetCount;
    // A depth source must be -1 or an entry already made, so an empty table accepts only -1.
    if (index >= maxTargets || depthSource < -1 || depthSource >= targetCount)
        QEV_THROW_LOGIC();

    logFormat(format, "Format som anv\xE4nds");
    // A request for X8R8G8B8 takes the back buffer's format instead; other formats pass unchanged.
    const D3DFORMAT created =
        format == D3DFMT_X8R8G8B8 ? presentParameters.BackBufferFormat : format;

    // Until the entry is complete, a failure gives back what it made, so the table stays as it
    // was (the shadow-map probe goes on after a failure).
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* depth = nullptr;
    // Holds references because both pointers are still null when the guard is made. The depth
    // surface needs no place in it, as creating it is the last step that can throw.
    struct partial {
        IDirect3DTexture9*& texture;
        IDirect3DSurface9*& surface;
        bool done = false;
        ~partial()
        {
            if (!done) {
                release(surface);
                release(texture);
            }
        }
    } guard{texture, surface};

    if (d3ddev->CreateTexture(static_cast<UINT>(width), static_cast<UINT>(height), 1,
                              D3DUSAGE_RENDERTARGET, created, D3DPOOL_DEFAULT, &texture,
                              nullptr) != D3D_OK)
        QEV_THROW_D3D();
    // The surface carries its own reference, so the table owns texture and surface separately.
    if (texture->GetSurfaceLevel(0, &surface) != D3D_OK)
        QEV_THROW_D3D();
    // A depth surface must be at least as large as its target. With a 640 x 480 back buffer and
    // source 0, a 640 x 480 target shares entry 0's depth, while a 1024 x 1024 one gets its own.
    const bool ownDepth = depthSource == -1 || width > this->width() || height > this->height();
    if (ownDepth) {
        if (d3ddev->CreateDepthStencilSurface(static_cast<UINT>(width), static_cast<UINT>(height),
                                              presentParameters.AutoDepthStencilFormat,
                                              D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                              nullptr) != D3D_OK)
            QEV_THROW_D3D();
    } else {
        depth = depthSurfaces[depthSource]; // shared, without a further reference
    }
    guard.done = true;

    targetTextures[index] = texture;
    targetSurfaces[index] = surface;
    depthSurfaces[index] = depth;
    debugLog("target %d har xres = %d och yres = %d!\n", index, width, height);
    targetSizes[index][0] = static_cast<float>(width);
    targetSizes[index][1] = static_cast<float>(height);
    // Raised last, once the whole entry is stored, so a throw above leaves the index free for the
    // next call.
    targetCount = index + 1;
    return index;
}
