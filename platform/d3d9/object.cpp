// The Direct3D object, the capabilities it reports and the reference counting of every object.
#include "platform/core/faults.h"
#include "platform/core/renderscale.h"
#include "platform/d3d9/apientry.h"
#include "platform/d3d9/caps.h"
#include "platform/d3d9/commandstream.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/formats.h"

#include "platform/d3d9/glapi.h"

#include <SDL.h>
#include <algorithm>

namespace qev_d3d9 {

// [SECTION] Reference counting

ULONG refCounted::AddRef()
{
    return ULONG(++counts);
}

// Takes a reference only while the program still has one. The test and the increment must be one
// atomic step, or another thread could drop the last reference between them; a failed exchange
// reloads n and the loop tests it again. An object kept only by holds counts as dead here.
bool refCounted::addRefIfAlive()
{
    std::uint64_t n = counts.load();
    while (ULONG(n) != 0)
        if (counts.compare_exchange_weak(n, n + 1))
            return true;
    return false;
}

// Drops one program reference and returns how many the program has left. The destruction test gets
// the whole counter, holds included: with one reference and one hold left, this returns 0 but the
// object lives until unhold.
ULONG refCounted::Release()
{
    std::uint64_t n = counts.load();
    do {
        if (ULONG(n) == 0)
            return 0; // released more often than referenced: nothing is left to drop
    } while (!counts.compare_exchange_weak(n, n - 1));
    destroyIfUnused(n - 1);
    // Uses the local n, because the object may already be deleted at this point.
    return ULONG(n - 1);
}

void refCounted::hold()
{
    counts += oneHold;
}

// The subtraction yields the new total atomically, so only the thread that brings it to zero goes
// on to destroy the object.
void refCounted::unhold()
{
    destroyIfUnused(counts -= oneHold);
}

// `left` is the whole counter, references and holds together. On a thread that has a laterDeletes
// list the object is queued there instead of deleted, so a destructor may run well after the last
// Release.
void refCounted::destroyIfUnused(std::uint64_t left)
{
    if (left != 0)
        return;
    if (laterDeletes* later = laterDeletes::ofThisThread())
        later->add(this);
    else
        delete this;
}

refCounted::~refCounted() = default;

// [SECTION] Capabilities

namespace {

// Zero or less means not known yet, which makes probedMaxPointSize run the probe.
float maxPointSizeSeen = 0.0f;

// Reads GL's point-size range from a hidden 1 × 1 window with its own context, then puts back
// whatever context was current. Nothing shows on screen. (A page has no second window: there
// glapi reads it without one.)
float probePointSize()
{
    if (const float size = glapi::largestPointSizeWithoutWindow(); size > 0.0f)
        return size;
    // Remembered so that the video subsystem is shut down at the end only if it was started here.
    const bool videoWasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!videoWasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 1.0f;
    // Saved before the probe, since creating a context also makes it current.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    // The answer for every failure below. Being above zero, it is kept by probedMaxPointSize like
    // a real one, so a failed probe is not repeated.
    float size = 1.0f;
    glapi::askForContext();
    SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (w) {
        SDL_GLContext c = SDL_GL_CreateContext(w);
        if (c) {
            if (SDL_GL_MakeCurrent(w, c) == 0 && glapi::contextUsable()) {
                GLfloat range[2] = {1, 1};
                glGetFloatv(GL_POINT_SIZE_RANGE, range);
                size = range[1];
            }
            SDL_GL_MakeCurrent(w, nullptr);
            SDL_GL_DeleteContext(c);
        }
        SDL_DestroyWindow(w);
    }
    if (previousContext)
        SDL_GL_MakeCurrent(previousWindow, previousContext);
    if (!videoWasUp)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return size;
}

} // namespace

// A size recorded here spares later capability queries the hidden window.
void caps::recordMaxPointSize(float size)
{
    maxPointSizeSeen = size;
}

float caps::probedMaxPointSize()
{
    if (maxPointSizeSeen <= 0.0f)
        maxPointSizeSeen = probePointSize();
    return maxPointSizeSeen;
}

// Fills the capabilities for a device at render scale `scale`, which affects MaxPointSize alone:
// if GL's largest is 64, scale 2 reports 32. Fields not set below stay zero. The first call may
// run the point-size probe.
D3DCAPS9 caps::deviceCaps(int scale)
{
    D3DCAPS9 c{};
    c.DeviceType = D3DDEVTYPE_HAL;
    c.AdapterOrdinal = 0;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    c.MaxTextureWidth = MaxTextureSize;
    c.MaxTextureHeight = MaxTextureSize;
    c.MaxVolumeExtent = MaxVolumeExtent;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = MaxTextureSize;
    c.MaxAnisotropy = 1;
    c.MaxVertexW = 1e10f;
    c.MaxTextureBlendStages = MaxTextureStages;
    c.MaxSimultaneousTextures = MaxTextureStages;
    c.MaxActiveLights = MaxActiveLights;
    c.MaxPointSize = pixelScale{scale}.apiPointSize(probedMaxPointSize());
    c.MaxPrimitiveCount = 0xFFFFFF;
    c.MaxVertexIndex = 0xFFFFFF;
    c.MaxStreams = MaxStreams;
    c.MaxStreamStride = 255;
    c.NumSimultaneousRTs = 1;
    c.MasterAdapterOrdinal = 0;
    c.AdapterOrdinalInGroup = 0;
    c.NumberOfAdaptersInGroup = 1;
#ifdef QEV_FAULT_SEAM
    const faultseam::capsOverride& f = faultseam::caps();
    if (f.devCapsSet)
        c.DevCaps = f.devCaps;
    // Zero leaves the normal limits. Another value is capped at MaxTextureStages, and both texture
    // limits follow it so that they stay equal.
    if (f.maxSimultaneousTextures) {
        c.MaxSimultaneousTextures = std::min<DWORD>(f.maxSimultaneousTextures, MaxTextureStages);
        c.MaxTextureBlendStages = c.MaxSimultaneousTextures;
    }
#endif
    return c;
}

// [SECTION] The Direct3D object

class direct3d final : public IDirect3D9 {
public:
    direct3d() = default;
};

} // namespace qev_d3d9

HRESULT IDirect3D9::CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                      DWORD usage, D3DRESOURCETYPE resourceType,
                                      D3DFORMAT checkFormat)
{
    QEV_FAULT(CheckDeviceFormat);
    if (adapter != 0)
        return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    if (adapterFormat != D3DFMT_X8R8G8B8)
        return D3DERR_NOTAVAILABLE; // the only display format
    return qev_d3d9::formatUsable(checkFormat, usage, resourceType) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps)
{
    QEV_FAULT(GetDeviceCaps);
    if (adapter != 0 || !caps)
        return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // The adapter's answer: what a device made now, at the current render scale, would report.
    *caps = qev_d3d9::caps::deviceCaps(qev_platform::renderScale());
    return D3D_OK;
}

HRESULT IDirect3D9::CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                 DWORD behaviorFlags, D3DPRESENT_PARAMETERS* pp,
                                 IDirect3DDevice9** out)
{
    if (!qev_d3d9::clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(CreateDevice);
    if (adapter != 0 || !pp)
        return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // Other behaviour flags are masked out here, so they cannot upset the equality tests that
    // follow. Passing none of the three modes, or two combined, matches no single constant and is
    // refused.
    const DWORD vertexProcessing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one vertex-processing mode; hardware processing only where the caps offer it.
    if (vertexProcessing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        vertexProcessing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vertexProcessing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    // Mixed processing needs the hardware capability too. Scale 1 will do for the query, as
    // DevCaps does not depend on the scale.
    if (vertexProcessing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        !(qev_d3d9::caps::deviceCaps(1).DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return D3DERR_INVALIDCALL;
    HWND window = pp->hDeviceWindow ? pp->hDeviceWindow : focusWindow;
    qev_d3d9::device* d = nullptr;
    // The device arrives in a local first, so `out` receives a pointer only once creation has
    // succeeded.
    HRESULT hr = qev_d3d9::device::create(window, *pp, &d);
    if (FAILED(hr))
        return hr;
    *out = d;
    return D3D_OK;
}

// Null is the only sign of failure, as there is no HRESULT to return. The caller owns the new
// object and gives it up through Release.
IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    if (FAILED(QEV_FAULT_RESULT(Direct3DCreate9)))
        return nullptr;
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    return new qev_d3d9::direct3d();
}
