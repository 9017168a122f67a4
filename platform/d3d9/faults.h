// Fault seam of the Direct3D 9 stand-in, for tests only (the program never calls it).
//
// Usage:
//   d3d9faults::failNext("CreateTexture", E_OUTOFMEMORY);   // the next CreateTexture fails
//   d3d9faults::failCall("LockRect", 2, D3DERR_INVALIDCALL); // LockRect succeeds twice, then fails
//   d3d9faults::setFormatSupported(D3DFMT_D24S8, false);     // format check and creation refuse it
//   d3d9faults::setDevCaps(0);                               // no hardware transform and lighting
//   d3d9faults::reset();                                     // back to the true behaviour
//
// Names are the API's method names as spelled there ("CreateDevice", "CreateTexture",
// "CreateVolumeTexture", "CreateVertexBuffer", "CreateIndexBuffer", "CreateDepthStencilSurface",
// "CreateVertexDeclaration", "GetSurfaceLevel", "GetBackBuffer", "GetDepthStencilSurface",
// "GetDeviceCaps", "CheckDeviceFormat", "LockRect", "LockBox", "Lock", "SetRenderTarget",
// "SetDepthStencilSurface", "BeginScene", "Clear", "Present", "DrawPrimitive",
// "DrawIndexedPrimitive", "DrawPrimitiveUP", "Direct3DCreate9" (which then returns null), ...).
// Every API method that returns a result can be armed by its name. A failing call returns the
// chosen result and has no other effect. Each armed failure fires once; arming the same name
// again replaces it. "Lock" and "Unlock" cover vertex and index buffers, "GetLevelDesc" 2D and
// volume textures. "CompileShader" makes the next fixed-function program the device builds fail
// to compile, so the draw that needs it fails with D3DERR_DRIVERINTERNALERROR; "UploadUniforms"
// makes the next upload of the fixed-function uniforms fail, and with it that draw;
// "TargetStorage" refuses the storage a render target or depth surface gets at its first use,
// which fails the draw or clear that needed it.
//
// Caps and formats set here are what GetDeviceCaps and CheckDeviceFormat report from then on,
// and what the device then accepts: creating a resource in a withdrawn format fails with
// D3DERR_INVALIDCALL, as creation in any unsupported format does.
// Not thread-safe, like the rest of the stand-in.
#pragma once

#include "platform/d3d9/d3d9.h"

namespace d3d9faults {

// The next call of `function` returns `result`.
void failNext(const char* function, HRESULT result);

// Calls of `function` succeed `skip` times, then one call returns `result`.
void failCall(const char* function, int skip, HRESULT result);

// DevCaps reported by GetDeviceCaps (the true value has D3DDEVCAPS_HWTRANSFORMANDLIGHT).
void setDevCaps(DWORD devCaps);

// MaxSimultaneousTextures (and MaxTextureBlendStages) reported by GetDeviceCaps; 1 to 8.
void setMaxSimultaneousTextures(DWORD count);

// Withdraws a format the stand-in supports, or gives it back; supporting a format the stand-in
// cannot create is not possible (true then restores the real answer only).
void setFormatSupported(D3DFORMAT format, bool supported);

// No armed failures, true caps, every format as the stand-in supports it.
void reset();

} // namespace d3d9faults
