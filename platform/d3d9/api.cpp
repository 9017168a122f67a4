// The API's methods: each checks the fault seam and its arguments, makes the owning device's
// context current and hands over to the implementation.
#include "platform/d3d9/device.h"
#include "platform/d3d9/faultstate.h"
#include "platform/d3d9/formats.h"

#include <algorithm>
#include <bit>

using qev_d3d9::device;
using qev_d3d9::faultState;

namespace {

device* impl(IDirect3DDevice9* d)
{
    auto* dev = static_cast<device*>(d);
    dev->activate();
    return dev;
}

#define QEV_FAULT(name)                                    \
    do {                                                   \
        if (HRESULT fault_ = faultState().take(name))      \
            return fault_;                                 \
    } while (0)

// Mip levels of a full chain down to 1 × 1 (× 1).
UINT fullChain(UINT w, UINT h, UINT d = 1)
{
    UINT largest = std::max({w, h, d});
    return UINT(std::bit_width(largest));
}

template <class T>
T* childOf(IDirect3DResource9* r)
{
    auto* t = static_cast<T*>(r);
    if (t->owner)
        t->owner->activate();
    return t;
}

} // namespace

// [SECTION] Resources

D3DRESOURCETYPE IDirect3DResource9::GetType()
{
    if (dynamic_cast<qev_d3d9::texture2d*>(this))
        return D3DRTYPE_TEXTURE;
    if (dynamic_cast<qev_d3d9::volumeTexture*>(this))
        return D3DRTYPE_VOLUMETEXTURE;
    if (dynamic_cast<qev_d3d9::vertexBuffer*>(this))
        return D3DRTYPE_VERTEXBUFFER;
    if (dynamic_cast<qev_d3d9::indexBuffer*>(this))
        return D3DRTYPE_INDEXBUFFER;
    return D3DRTYPE_SURFACE;
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc)
{
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = static_cast<qev_d3d9::surface*>(this)->desc;
    return D3D_OK;
}

DWORD IDirect3DBaseTexture9::GetLevelCount()
{
    if (auto* t = dynamic_cast<qev_d3d9::texture2d*>(this))
        return t->levels;
    if (auto* v = dynamic_cast<qev_d3d9::volumeTexture*>(this))
        return v->levels;
    return 0;
}

HRESULT IDirect3DTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    auto* t = static_cast<qev_d3d9::texture2d*>(this);
    if (!desc || level >= t->levels)
        return D3DERR_INVALIDCALL;
    *desc = t->levelDesc(level);
    return D3D_OK;
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    QEV_FAULT("GetSurfaceLevel");
    auto* t = childOf<qev_d3d9::texture2d>(this);
    if (level >= t->levels || !t->owner)
        return D3DERR_INVALIDCALL;
    qev_d3d9::surface*& s = t->surfaces[level];
    if (s) {
        s->AddRef();
    } else {
        s = new qev_d3d9::surface(t->owner, qev_d3d9::surface::kind::textureLevel,
                                  t->levelDesc(level));
        s->texture = t->name.get();
        s->level = int(level);
        s->container = t;
        t->AddRef();
    }
    *out = s;
    return D3D_OK;
}

HRESULT IDirect3DTexture9::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                    DWORD flags)
{
    QEV_FAULT("LockRect");
    return childOf<qev_d3d9::texture2d>(this)->lock(level, locked, rect, flags);
}

HRESULT IDirect3DTexture9::UnlockRect(UINT level)
{
    return childOf<qev_d3d9::texture2d>(this)->unlock(level);
}

HRESULT IDirect3DVolumeTexture9::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc)
{
    auto* v = static_cast<qev_d3d9::volumeTexture*>(this);
    if (!desc || level >= v->levels)
        return D3DERR_INVALIDCALL;
    *desc = v->levelDesc(level);
    return D3D_OK;
}

HRESULT IDirect3DVolumeTexture9::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                                         DWORD flags)
{
    QEV_FAULT("LockBox");
    return childOf<qev_d3d9::volumeTexture>(this)->lock(level, locked, box, flags);
}

HRESULT IDirect3DVolumeTexture9::UnlockBox(UINT level)
{
    return childOf<qev_d3d9::volumeTexture>(this)->unlock(level);
}

HRESULT IDirect3DVertexBuffer9::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    if (data)
        *data = nullptr;
    QEV_FAULT("Lock");
    return childOf<qev_d3d9::vertexBuffer>(this)->store.lock(offset, size, data, flags);
}

HRESULT IDirect3DVertexBuffer9::Unlock()
{
    auto* b = childOf<qev_d3d9::vertexBuffer>(this);
    return b->owner ? b->store.unlock(b->owner->gl) : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DIndexBuffer9::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    if (data)
        *data = nullptr;
    QEV_FAULT("Lock");
    return childOf<qev_d3d9::indexBuffer>(this)->store.lock(offset, size, data, flags);
}

HRESULT IDirect3DIndexBuffer9::Unlock()
{
    auto* b = childOf<qev_d3d9::indexBuffer>(this);
    return b->owner ? b->store.unlock(b->owner->gl) : D3DERR_INVALIDCALL;
}

// [SECTION] Device: creation of resources

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps)
{
    QEV_FAULT("GetDeviceCaps");
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = qev_d3d9::caps::deviceCaps();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out,
                                        HANDLE* shared)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    QEV_FAULT("CreateTexture");
    device* d = impl(this);
    if (shared || width == 0 || height == 0 || width > qev_d3d9::caps::MaxTextureSize ||
        height > qev_d3d9::caps::MaxTextureSize)
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (!qev_d3d9::formatUsable(format, usage, D3DRTYPE_TEXTURE))
        return D3DERR_INVALIDCALL;
    const UINT chain = fullChain(width, height);
    if (levels == 0)
        levels = chain;
    if (levels > chain)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, width,
                         height};
    auto* t = new qev_d3d9::texture2d(d, desc, levels);
    if (HRESULT hr = t->allocate(); FAILED(hr)) {
        t->Release();
        return hr;
    }
    *out = t;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels,
                                              DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DVolumeTexture9** out, HANDLE* shared)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    QEV_FAULT("CreateVolumeTexture");
    device* d = impl(this);
    const UINT limit = qev_d3d9::caps::MaxVolumeExtent;
    if (shared || width == 0 || height == 0 || depth == 0 || width > limit || height > limit ||
        depth > limit)
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    if (!qev_d3d9::formatUsable(format, usage, D3DRTYPE_VOLUMETEXTURE))
        return D3DERR_INVALIDCALL;
    const UINT chain = fullChain(width, height, depth);
    if (levels == 0)
        levels = chain;
    if (levels > chain)
        return D3DERR_INVALIDCALL;
    D3DVOLUME_DESC desc{format, D3DRTYPE_VOLUME, usage, pool, width, height, depth};
    auto* v = new qev_d3d9::volumeTexture(d, desc, levels);
    if (HRESULT hr = v->allocate(); FAILED(hr)) {
        v->Release();
        return hr;
    }
    *out = v;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** out, HANDLE* shared)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    QEV_FAULT("CreateVertexBuffer");
    device* d = impl(this);
    if (shared || length == 0 || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    auto* b = new qev_d3d9::vertexBuffer(d);
    b->fvf = fvf;
    if (HRESULT hr = b->store.create(d->gl, length, usage, pool); FAILED(hr)) {
        b->Release();
        return hr;
    }
    *out = b;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DIndexBuffer9** out,
                                            HANDLE* shared)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    QEV_FAULT("CreateIndexBuffer");
    device* d = impl(this);
    if (shared || length == 0 || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (faultState().withdrawn(format))
        return D3DERR_INVALIDCALL;
    auto* b = new qev_d3d9::indexBuffer(d);
    b->format = format;
    if (HRESULT hr = b->store.create(d->gl, length, usage, pool); FAILED(hr)) {
        b->Release();
        return hr;
    }
    *out = b;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multiSample,
                                                    DWORD multisampleQuality, BOOL discard,
                                                    IDirect3DSurface9** out, HANDLE* shared)
{
    (void)discard;
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    QEV_FAULT("CreateDepthStencilSurface");
    device* d = impl(this);
    if (shared || width == 0 || height == 0 || width > qev_d3d9::caps::MaxTextureSize ||
        height > qev_d3d9::caps::MaxTextureSize)
        return D3DERR_INVALIDCALL;
    if (multiSample != D3DMULTISAMPLE_NONE || multisampleQuality != 0)
        return D3DERR_INVALIDCALL;
    if (!qev_d3d9::formatUsable(format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                         D3DMULTISAMPLE_NONE, 0, width, height};
    auto* s = new qev_d3d9::surface(d, qev_d3d9::surface::kind::depthStencil, desc);
    if (HRESULT hr = s->allocate(); FAILED(hr)) {
        s->Release();
        return hr;
    }
    *out = s;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    QEV_FAULT("CreateVertexDeclaration");
    qev_d3d9::vertexLayout layout;
    if (!qev_d3d9::layoutFromElements(elements, layout))
        return D3DERR_INVALIDCALL;
    auto* decl = new qev_d3d9::vertexDeclaration();
    for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e)
        decl->elements.push_back(*e);
    decl->elements.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
    decl->layout = layout;
    *out = decl;
    return D3D_OK;
}

// [SECTION] Device: targets, scenes, presentation

HRESULT IDirect3DDevice9::Present(const RECT* sourceRect, const RECT* destRect,
                                  HWND destWindowOverride, const RGNDATA* dirtyRegion)
{
    (void)sourceRect;
    (void)destRect;
    (void)destWindowOverride;
    (void)dirtyRegion;
    QEV_FAULT("Present");
    return impl(this)->present();
}

HRESULT IDirect3DDevice9::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                        IDirect3DSurface9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    QEV_FAULT("GetBackBuffer");
    device* d = impl(this);
    if (swapChain != 0 || backBuffer >= d->presentParameters.BackBufferCount ||
        type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    // Presenting copies out of one back buffer, so every index names the same surface.
    d->backBuffer->AddRef();
    *out = d->backBuffer;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* target)
{
    QEV_FAULT("SetRenderTarget");
    return impl(this)->setRenderTarget(index, target);
}

HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    QEV_FAULT("GetRenderTarget");
    device* d = impl(this);
    if (index != 0)
        return D3DERR_INVALIDCALL;
    d->renderTarget->AddRef();
    *out = d->renderTarget;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    QEV_FAULT("SetDepthStencilSurface");
    return impl(this)->setDepthStencil(surface);
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** out)
{
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    QEV_FAULT("GetDepthStencilSurface");
    device* d = impl(this);
    if (!d->depthStencil)
        return D3DERR_NOTFOUND;
    d->depthStencil->AddRef();
    *out = d->depthStencil;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::BeginScene()
{
    QEV_FAULT("BeginScene");
    device* d = impl(this);
    if (d->inScene)
        return D3DERR_INVALIDCALL;
    d->inScene = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::EndScene()
{
    QEV_FAULT("EndScene");
    device* d = impl(this);
    if (!d->inScene)
        return D3DERR_INVALIDCALL;
    d->inScene = false;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                                float z, DWORD stencil)
{
    QEV_FAULT("Clear");
    return impl(this)->clear(count, rects, flags, color, z, stencil);
}

// [SECTION] Device: state

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    QEV_FAULT("SetTransform");
    return impl(this)->setTransform(state, matrix);
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    D3DMATRIX* slot = static_cast<device*>(this)->transformSlot(state);
    if (!slot || !matrix)
        return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* viewport)
{
    QEV_FAULT("SetViewport");
    return impl(this)->setViewport(viewport);
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport)
{
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = static_cast<device*>(this)->viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material)
{
    QEV_FAULT("SetMaterial");
    if (!material)
        return D3DERR_INVALIDCALL;
    device* d = static_cast<device*>(this);
    d->material = *material;
    d->dirty |= device::dirtyUniforms;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetMaterial(D3DMATERIAL9* material)
{
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = static_cast<device*>(this)->material;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light)
{
    QEV_FAULT("SetLight");
    return static_cast<device*>(this)->setLight(index, light);
}

HRESULT IDirect3DDevice9::GetLight(DWORD index, D3DLIGHT9* light)
{
    device* d = static_cast<device*>(this);
    auto it = d->lights.find(index);
    if (!light || it == d->lights.end())
        return D3DERR_INVALIDCALL;
    *light = it->second.light;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::LightEnable(DWORD index, BOOL enable)
{
    QEV_FAULT("LightEnable");
    return static_cast<device*>(this)->lightEnable(index, enable);
}

HRESULT IDirect3DDevice9::GetLightEnable(DWORD index, BOOL* enable)
{
    device* d = static_cast<device*>(this);
    auto it = d->lights.find(index);
    if (!enable || it == d->lights.end())
        return D3DERR_INVALIDCALL;
    *enable = it->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    QEV_FAULT("SetRenderState");
    return static_cast<device*>(this)->setRenderState(state, value);
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (!value || DWORD(state) >= DWORD(qev_d3d9::caps::RenderStateCount))
        return D3DERR_INVALIDCALL;
    *value = static_cast<device*>(this)->renderStates[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    if (!texture || stage >= DWORD(qev_d3d9::caps::MaxTextureStages))
        return D3DERR_INVALIDCALL;
    *texture = static_cast<device*>(this)->textures[stage];
    if (*texture)
        (*texture)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    QEV_FAULT("SetTexture");
    return static_cast<device*>(this)->setTexture(stage, texture);
}

HRESULT IDirect3DDevice9::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                               DWORD* value)
{
    if (!value || stage >= DWORD(qev_d3d9::caps::MaxTextureStages) ||
        DWORD(type) >= DWORD(qev_d3d9::caps::StageStateCount))
        return D3DERR_INVALIDCALL;
    *value = static_cast<device*>(this)->stageStates[stage][type];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                               DWORD value)
{
    QEV_FAULT("SetTextureStageState");
    return static_cast<device*>(this)->setTextureStageState(stage, type, value);
}

HRESULT IDirect3DDevice9::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    if (!value || sampler >= DWORD(qev_d3d9::caps::MaxTextureStages) ||
        DWORD(type) >= DWORD(qev_d3d9::caps::SamplerStateCount))
        return D3DERR_INVALIDCALL;
    *value = static_cast<device*>(this)->samplerStates[sampler][type];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    QEV_FAULT("SetSamplerState");
    return static_cast<device*>(this)->setSamplerState(sampler, type, value);
}

// [SECTION] Device: vertex input and draws

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex,
                                        UINT primitiveCount)
{
    QEV_FAULT("DrawPrimitive");
    return impl(this)->draw(type, primitiveCount, nullptr, 0, startVertex, false, 0, 0);
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                               UINT minVertexIndex, UINT numVertices,
                                               UINT startIndex, UINT primitiveCount)
{
    (void)minVertexIndex;
    (void)numVertices;
    QEV_FAULT("DrawIndexedPrimitive");
    return impl(this)->draw(type, primitiveCount, nullptr, 0, 0, true, startIndex, baseVertexIndex);
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                          const void* vertexData, UINT vertexStride)
{
    QEV_FAULT("DrawPrimitiveUP");
    if (!vertexData)
        return D3DERR_INVALIDCALL;
    device* d = impl(this);
    HRESULT hr = d->draw(type, primitiveCount, vertexData, vertexStride, 0, false, 0, 0);
    // A draw from user memory leaves stream 0 unset, as the API does.
    if (SUCCEEDED(hr) && d->stream0) {
        d->stream0->Release();
        d->stream0 = nullptr;
        d->streamOffset = d->streamStride = 0;
    }
    return hr;
}

HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    QEV_FAULT("SetVertexDeclaration");
    device* d = static_cast<device*>(this);
    auto* decl = static_cast<qev_d3d9::vertexDeclaration*>(declaration);
    if (decl)
        decl->AddRef();
    if (d->declaration)
        d->declaration->Release();
    d->declaration = decl;
    if (decl)
        d->fvf = 0;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    if (!declaration)
        return D3DERR_INVALIDCALL;
    *declaration = static_cast<device*>(this)->declaration;
    if (*declaration)
        (*declaration)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetFVF(DWORD fvf)
{
    QEV_FAULT("SetFVF");
    device* d = static_cast<device*>(this);
    qev_d3d9::vertexLayout layout;
    if (fvf != 0 && !qev_d3d9::layoutFromFvf(fvf, layout))
        return D3DERR_INVALIDCALL;
    d->fvf = fvf;
    // An FVF replaces the declaration, as setting one makes an implicit declaration.
    if (fvf != 0 && d->declaration) {
        d->declaration->Release();
        d->declaration = nullptr;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetFVF(DWORD* fvf)
{
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = static_cast<device*>(this)->fvf;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* shader)
{
    return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader)
{
    return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT IDirect3DDevice9::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* data,
                                          UINT offsetInBytes, UINT stride)
{
    QEV_FAULT("SetStreamSource");
    if (streamNumber >= UINT(qev_d3d9::caps::MaxStreams))
        return D3DERR_INVALIDCALL;
    device* d = static_cast<device*>(this);
    auto* vb = static_cast<qev_d3d9::vertexBuffer*>(data);
    if (vb)
        vb->AddRef();
    if (d->stream0)
        d->stream0->Release();
    d->stream0 = vb;
    d->streamOffset = offsetInBytes;
    d->streamStride = stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* data)
{
    QEV_FAULT("SetIndices");
    device* d = static_cast<device*>(this);
    auto* ib = static_cast<qev_d3d9::indexBuffer*>(data);
    if (ib)
        ib->AddRef();
    if (d->indices)
        d->indices->Release();
    d->indices = ib;
    return D3D_OK;
}
