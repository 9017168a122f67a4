// Fault seam of the platform stand-ins (Direct3D 9 and the media graph), for tests only.
//
// Usage, in a test:
//   faultseam::failNext(fault::CreateTexture, E_OUTOFMEMORY);    // the next CreateTexture fails
//   faultseam::failCall(fault::LockRect, 2, D3DERR_INVALIDCALL); // two succeed, the third fails
//   faultseam::failNext(fault::Render, VFW_E_NO_AUDIO_HARDWARE); // the media graph's next Render
//   faultseam::setFormatSupported(D3DFMT_D24S8, false);          // checks and creation refuse it
//   faultseam::setDevCaps(0);                                    // no hardware T&L in the caps
//   faultseam::reset();                                          // back to the true behaviour
//
// The points are the API's method names as spelled there, so a misspelt point does not compile.
// A failing call returns the chosen result and has no other effect. Each armed failure fires once;
// arming the same point again replaces it. Lock and Unlock cover vertex and index buffers,
// GetLevelDesc 2D and volume textures; Direct3DCreate9 then returns null. Three points name no
// API method: CompileShader makes the next fixed-function program the device builds fail to
// compile, so the draw that needs it fails with D3DERR_DRIVERINTERNALERROR; UploadUniforms makes
// the next upload of the fixed-function uniforms fail, and with it that draw; TargetStorage
// refuses the storage a render target or depth surface gets at its first use, which fails the
// draw or clear that needed it.
//
// Caps and formats set here are what GetDeviceCaps and CheckDeviceFormat report from then on,
// and what the device then accepts: creating a resource in a withdrawn format fails with
// D3DERR_INVALIDCALL, as creation in any unsupported format does.
//
// The seam exists only in the test builds. The stand-ins are compiled twice: the seamed flavour
// (QEV_FAULT_SEAM defined) asks the registry at every point, the plain one that the programs link
// has no check at all, and the functions below are defined only in the library the seamed flavour
// links, so a shipped program that called one would not link. The checks still name their point
// in the plain flavour, so a misspelt point fails there too. Arming and taking are thread-safe (a
// device's worker takes its points); the rest is set up by the test's thread.
#pragma once

#include "platform/core/wintypes.h"

// Every point, once: the enumeration and the names the tests print are made from this list.
// clang-format off
#define QEV_FAULT_POINTS(X)                                                                        \
    /* the Direct3D object */                                                                      \
    X(Direct3DCreate9) X(CheckDeviceFormat) X(GetDeviceCaps) X(CreateDevice)                       \
    /* the device's creation methods */                                                            \
    X(CreateTexture) X(CreateVolumeTexture) X(CreateVertexBuffer) X(CreateIndexBuffer)             \
    X(CreateDepthStencilSurface) X(CreateOffscreenPlainSurface) X(CreateVertexDeclaration)         \
    /* resources */                                                                                \
    X(GetDesc) X(GetLevelDesc) X(GetSurfaceLevel) X(LockRect) X(UnlockRect) X(LockBox)             \
    X(UnlockBox) X(Lock) X(Unlock) X(GetRenderTargetData) X(StretchRect)                           \
    /* targets, scenes and presentation */                                                         \
    X(Present) X(GetBackBuffer) X(SetRenderTarget) X(GetRenderTarget) X(SetDepthStencilSurface)    \
    X(GetDepthStencilSurface) X(BeginScene) X(EndScene) X(Clear) X(CreateStateBlock)              \
    /* state */                                                                                    \
    X(SetTransform) X(GetTransform) X(SetViewport) X(GetViewport) X(SetMaterial) X(GetMaterial)    \
    X(SetLight) X(GetLight) X(LightEnable) X(GetLightEnable) X(SetRenderState) X(GetRenderState)   \
    X(GetTexture) X(SetTexture) X(GetTextureStageState) X(SetTextureStageState)                    \
    X(GetSamplerState) X(SetSamplerState) X(SetVertexDeclaration) X(GetVertexDeclaration)          \
    X(SetFVF) X(GetFVF) X(SetVertexShader) X(SetPixelShader) X(SetStreamSource) X(SetIndices)      \
    /* draws, and what a draw needs of the stand-in */                                             \
    X(DrawPrimitive) X(DrawIndexedPrimitive) X(DrawPrimitiveUP) X(CompileShader)                   \
    X(UploadUniforms) X(TargetStorage)                                                             \
    /* the media graph */                                                                          \
    X(CoInitializeEx) X(CoCreateInstance) X(QueryInterface) X(AddSourceFilter) X(FindPin)          \
    X(AddFilter) X(RemoveFilter) X(EnumFilters) X(Render) X(SetPositions) X(Run) X(Pause) X(Stop)
// clang-format on

#define QEV_FAULT_POINT_ENUMERATOR(point) point,
enum class fault { QEV_FAULT_POINTS(QEV_FAULT_POINT_ENUMERATOR) count };
#undef QEV_FAULT_POINT_ENUMERATOR

namespace faultseam {

// Calls at `point` succeed `skip` times, then one call returns `result`.
void failCall(fault point, int skip, HRESULT result);
// The next call at `point` returns `result`.
void failNext(fault point, HRESULT result);

// DevCaps reported by GetDeviceCaps (the true value has D3DDEVCAPS_HWTRANSFORMANDLIGHT).
void setDevCaps(DWORD devCaps);
// MaxSimultaneousTextures (and MaxTextureBlendStages) reported by GetDeviceCaps; 1 to 8.
void setMaxSimultaneousTextures(DWORD count);
// Withdraws a format the stand-in supports, or gives it back; supporting a format the stand-in
// cannot create is not possible (true then restores the real answer only).
void setFormatSupported(DWORD format, bool supported);

// No armed failures, true caps, every format as the stand-in supports it.
void reset();

// The point's name as written above ("CreateTexture"), for a test's trace.
const char* name(fault point);

// What the seamed stand-ins ask.
HRESULT take(fault point); // the result armed for this call, or S_OK to go on
bool armed(fault point);   // whether a failure is armed there
bool withdrawn(DWORD format);
struct capsOverride {
    bool devCapsSet = false;
    DWORD devCaps = 0;
    DWORD maxSimultaneousTextures = 0; // 0: the true value
};
const capsOverride& caps();

} // namespace faultseam

// The checks in the stand-ins. QEV_FAULT returns the armed result from the enclosing API method;
// QEV_FAULT_RESULT is that result as a value; QEV_FAULT_WITHDRAWN says whether a test withdrew
// the format; QEV_FAULT_ARMED whether a failure waits at a point. Without the seam they are
// constants the compiler folds away.
#ifdef QEV_FAULT_SEAM
#define QEV_FAULT_RESULT(point) (::faultseam::take(::fault::point))
#define QEV_FAULT_WITHDRAWN(format) (::faultseam::withdrawn(format))
#define QEV_FAULT_ARMED(point) (::faultseam::armed(::fault::point))
#else
#define QEV_FAULT_RESULT(point) ((void)::fault::point, HRESULT(S_OK))
#define QEV_FAULT_WITHDRAWN(format) ((void)(format), false)
#define QEV_FAULT_ARMED(point) ((void)::fault::point, false)
#endif
#define QEV_FAULT(point)                                                                           \
    do {                                                                                           \
        if (const HRESULT fault_ = QEV_FAULT_RESULT(point))                                        \
            return fault_;                                                                         \
    } while (0)
