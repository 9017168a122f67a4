// The API's methods, each of one shape: the fault seam, the argument checks, then the hand-over
// to the device or the object (which makes the owning device's context current where GL is
// reached). Outputs are cleared first, so a failed call never leaves a stale pointer behind.
#include "platform/core/faults.h"
#include "platform/d3d9/apientry.h"
#include "platform/d3d9/device.h"
#include "platform/d3d9/formats.h"
#include "platform/d3d9/glapi.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

using qev_d3d9::apiState;
using qev_d3d9::clearOut;
using qev_d3d9::create;
using qev_d3d9::device;

namespace {

// The device behind an interface, its context made current (for calls that reach GL).
device* activeDevice(IDirect3DDevice9* d)
{
    // The cast goes down from the interface to the implementation without a run-time check, so
    // every IDirect3DDevice9 that reaches these methods has to be a qev_d3d9::device.
    auto* dev = static_cast<device*>(d);
    dev->activate();
    return dev;
}

// The device behind an interface, for calls that only read or store API state.
device* deviceOf(IDirect3DDevice9* d)
{
    return static_cast<device*>(d);
}

// Mip levels of a full chain down to 1 × 1 (× 1).
UINT fullChain(UINT w, UINT h, UINT d = 1)
{
    // The longest side decides, because the shorter ones stay at 1 once they get there. For 300 ×
    // 200 the largest is 300, whose bit width is 9: the levels are 300, 150, 75, 37, 18, 9, 4, 2
    // and 1 wide.
    UINT largest = std::max({w, h, d});
    return UINT(std::bit_width(largest));
}

bool stageInRange(DWORD stage)
{
    return stage < DWORD(qev_d3d9::caps::MaxTextureStages);
}
bool renderStateInRange(D3DRENDERSTATETYPE s)
{
    // Get and set calls must pass this before the value is used, since GetRenderState indexes the
    // renderStates array with it directly.
    return s < DWORD(qev_d3d9::caps::RenderStateCount);
}
bool stageStateInRange(D3DTEXTURESTAGESTATETYPE t)
{
    return t < DWORD(qev_d3d9::caps::StageStateCount);
}
bool samplerStateInRange(D3DSAMPLERSTATETYPE t)
{
    return t < DWORD(qev_d3d9::caps::SamplerStateCount);
}
bool primitiveInRange(D3DPRIMITIVETYPE t)
{
    // The enumeration runs without gaps from point list (1) to triangle fan (6), so two
    // comparisons are enough; 0 and 7 are refused.
    return t >= D3DPT_POINTLIST && t <= D3DPT_TRIANGLEFAN;
}

// Whether an object belongs to this device: another device's GL names mean nothing in this
// context, and an object whose device has gone belongs to none.
bool ownedBy(const device* owner, const device* d)
{
    // The first test refuses an object whose owner is null, whatever device it is compared with.
    return owner && owner == d;
}

// Casts a resource to its implementation type T and makes its device's context current. A resource
// without an owner is returned too, with no context switched, so callers have to test owner before
// they use the device.
template <class T>
T* childOf(IDirect3DResource9* r)
{
    auto* t = static_cast<T*>(r);
    if (t->owner)
        t->owner->activate();
    return t;
}

// A new resource's storage, made on its device's worker.
auto allocated(device* d)
{
    // Returns a function for create to call with the new object. The device pointer is captured by
    // value, because the parameter d is gone by the time the function runs; the result of allocate
    // comes back through run as the creation's result.
    return [d](auto& object) { return d->run([&] { return object.allocate(); }); };
}

// A resource's call that reaches GL, run on its device's worker and waited for.
template <class T, class F>
HRESULT onWorker(T* t, F f)
{
    // Without an owner there is no worker to use, so f runs at once on the calling thread and the
    // object's own code decides the result.
    return t->owner ? t->owner->run(f) : f();
}

} // namespace

// [SECTION] Resources

D3DRESOURCETYPE IDirect3DResource9::GetType()
{
    return resourceType;
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc)
{
    QEV_FAULT(GetDesc);
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = static_cast<qev_d3d9::surface*>(this)->desc;
    return D3D_OK;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    QEV_FAULT(LockRect);
    return static_cast<qev_d3d9::surface*>(this)->lock(locked, rect, flags);
}

HRESULT IDirect3DSurface9::UnlockRect()
{
    QEV_FAULT(UnlockRect);
    return static_cast<qev_d3d9::surface*>(this)->unlock();
}

DWORD IDirect3DBaseTexture9::GetLevelCount()
{
    // describeTexture takes the base interface, so one implementation answers for both 2D and
    // volume textures.
    return qev_d3d9::describeTexture(this).levels;
}

HRESULT IDirect3DTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc)
{
    QEV_FAULT(GetLevelDesc);
    auto* t = static_cast<qev_d3d9::texture2d*>(this);
    // Levels count from 0, so a texture with 9 levels accepts 0 to 8.
    if (!desc || level >= t->levels)
        return D3DERR_INVALIDCALL;
    *desc = t->levelDesc(level);
    return D3D_OK;
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** out)
{
    if (!clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(GetSurfaceLevel);
    auto* t = childOf<qev_d3d9::texture2d>(this);
    // A surface is made for a device, so a texture that has lost its owner is refused here,
    // although its LockRect still goes through.
    if (level >= t->levels || !t->owner)
        return D3DERR_INVALIDCALL;
    // A reference to the cache slot, not a copy of the pointer: the assignment to s below also
    // stores the new surface in the texture, where the next call for this level finds it.
    qev_d3d9::surface*& s = t->surfaces[level];
    // Asking twice for a level gives the same surface while it lives. The slot may still hold a
    // surface that is on its way out; addRefIfAlive then fails and a fresh surface takes the slot.
    if (!s || !s->addRefIfAlive()) {
        s = new qev_d3d9::surface(t->owner, qev_d3d9::surface::kind::textureLevel,
                                  t->levelDesc(level));
        // The surface works on the texture's own GL name and a level number, so it has no storage
        // of its own and what is drawn to it lands in the texture.
        s->texture = t->name.get();
        s->level = int(level);
        s->container.reset(t);
    }
    *out = s;
    return D3D_OK;
}

HRESULT IDirect3DTexture9::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                    DWORD flags)
{
    QEV_FAULT(LockRect);
    auto* t = childOf<qev_d3d9::texture2d>(this);
    // The lambda captures the arguments by reference, which holds because onWorker does not return
    // before the work is done.
    return onWorker(t, [&] { return t->lock(level, locked, rect, flags); });
}

HRESULT IDirect3DTexture9::UnlockRect(UINT level)
{
    QEV_FAULT(UnlockRect);
    auto* t = childOf<qev_d3d9::texture2d>(this);
    // Goes the same way as LockRect, so that both halves of a lock run on the same thread.
    return onWorker(t, [&] { return t->unlock(level); });
}

HRESULT IDirect3DVolumeTexture9::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc)
{
    QEV_FAULT(GetLevelDesc);
    auto* v = static_cast<qev_d3d9::volumeTexture*>(this);
    // The null test and the level test both come before levelDesc, which therefore sees only
    // levels the texture has.
    if (!desc || level >= v->levels)
        return D3DERR_INVALIDCALL;
    *desc = v->levelDesc(level);
    return D3D_OK;
}

HRESULT IDirect3DVolumeTexture9::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box,
                                         DWORD flags)
{
    QEV_FAULT(LockBox);
    auto* v = childOf<qev_d3d9::volumeTexture>(this);
    // As with 2D textures, the lock itself runs on the worker when the texture has a device, and
    // the caller waits for its result.
    return onWorker(v, [&] { return v->lock(level, locked, box, flags); });
}

HRESULT IDirect3DVolumeTexture9::UnlockBox(UINT level)
{
    QEV_FAULT(UnlockBox);
    auto* v = childOf<qev_d3d9::volumeTexture>(this);
    return onWorker(v, [&] { return v->unlock(level); });
}

HRESULT IDirect3DVertexBuffer9::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    // The result is ignored here, unlike in the creation calls: a null data is not refused at this
    // point but goes on to lockBuffer with the other arguments.
    clearOut(data);
    QEV_FAULT(Lock);
    auto* b = childOf<qev_d3d9::vertexBuffer>(this);
    // The device does the locking, since it knows whether the store is mapped or copied. A buffer
    // without a device is therefore refused, where a texture would still run its lock directly.
    return b->owner ? b->owner->lockBuffer(b->store, offset, size, data, flags)
                    : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DVertexBuffer9::Unlock()
{
    QEV_FAULT(Unlock);
    auto* b = childOf<qev_d3d9::vertexBuffer>(this);
    return b->owner ? b->owner->unlockBuffer(b, b->store) : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DIndexBuffer9::Lock(UINT offset, UINT size, void** data, DWORD flags)
{
    clearOut(data);
    QEV_FAULT(Lock);
    auto* b = childOf<qev_d3d9::indexBuffer>(this);
    // Takes the same path as a vertex buffer's lock; both kinds keep their bytes in a store that
    // lockBuffer works on.
    return b->owner ? b->owner->lockBuffer(b->store, offset, size, data, flags)
                    : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DIndexBuffer9::Unlock()
{
    QEV_FAULT(Unlock);
    auto* b = childOf<qev_d3d9::indexBuffer>(this);
    return b->owner ? b->owner->unlockBuffer(b, b->store) : D3DERR_INVALIDCALL;
}

// [SECTION] Device: creation of resources

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps)
{
    QEV_FAULT(GetDeviceCaps);
    if (!caps)
        return D3DERR_INVALIDCALL;
    // The device's own render scale, whatever the option says now.
    *caps = qev_d3d9::caps::deviceCaps(deviceOf(this)->scale().k);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out,
                                        HANDLE* shared)
{
    if (!clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(CreateTexture);
    device* d = activeDevice(this);
    // Shared handles are not supported, so a non-null one is refused. The size limits apply to the
    // program's own width and height, before any render scale.
    if (shared || width == 0 || height == 0 || width > qev_d3d9::caps::MaxTextureSize ||
        height > qev_d3d9::caps::MaxTextureSize)
        return D3DERR_INVALIDCALL;
    // Textures live in the default or the managed pool; system memory is left to
    // CreateOffscreenPlainSurface.
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    // Direct3D 9 allows render targets and dynamic textures in the default pool only.
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (!qev_d3d9::formatUsable(format, usage, D3DRTYPE_TEXTURE))
        return D3DERR_INVALIDCALL;
    const UINT chain = fullChain(width, height);
    // Zero asks for the whole chain: a 256 × 64 texture gets 9 levels. This has to come before the
    // comparison below, and the object must be built with the resolved number, because
    // GetSurfaceLevel and GetLevelDesc check against it.
    if (levels == 0)
        levels = chain;
    // Nothing is left to halve after 1 × 1, so a 256 × 64 texture accepts 9 levels and refuses 10.
    if (levels > chain)
        return D3DERR_INVALIDCALL;
    // Describes level 0. The resource type is surface, not texture, since this is the kind of
    // description that GetLevelDesc hands out for a level.
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0, width,
                         height};
    // The object is built first with its description alone; create then runs the allocation on the
    // worker and settles what goes into out.
    return create(new qev_d3d9::texture2d(d, desc, levels), out, allocated(d));
}

HRESULT IDirect3DDevice9::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels,
                                              DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DVolumeTexture9** out, HANDLE* shared)
{
    if (!clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(CreateVolumeTexture);
    device* d = activeDevice(this);
    const UINT limit = qev_d3d9::caps::MaxVolumeExtent;
    // One limit holds for all three sides, and it is separate from the limit for 2D textures.
    if (shared || width == 0 || height == 0 || depth == 0 || width > limit || height > limit ||
        depth > limit)
        return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    if (!qev_d3d9::formatUsable(format, usage, D3DRTYPE_VOLUMETEXTURE))
        return D3DERR_INVALIDCALL;
    // Depth counts as a side too: 16 × 16 × 64 has a chain of 7 levels, set by the 64, where 16 ×
    // 16 alone would have 5.
    const UINT chain = fullChain(width, height, depth);
    if (levels == 0)
        levels = chain;
    if (levels > chain)
        return D3DERR_INVALIDCALL;
    D3DVOLUME_DESC desc{format, D3DRTYPE_VOLUME, usage, pool, width, height, depth};
    return create(new qev_d3d9::volumeTexture(d, desc, levels), out, allocated(d));
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** out, HANDLE* shared)
{
    if (!clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(CreateVertexBuffer);
    device* d = activeDevice(this);
    if (shared || length == 0 || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    // The same rule as for textures: a dynamic buffer belongs in the default pool, so dynamic and
    // managed together are refused.
    if ((usage & D3DUSAGE_DYNAMIC) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    // The callback runs inside create, which is why capturing the local arguments by reference is
    // enough.
    return create(new qev_d3d9::vertexBuffer(d), out, [&](qev_d3d9::vertexBuffer& b) {
        b.fvf = fvf;
        // With a worker, a dynamic buffer's locks write a copy, sent with each Unlock, so a
        // frame's locks wait for nothing; the others, locked once or seldom, hand out the GL
        // storage, mapped on the worker, and keep no copy.
        const bool copy =
            !qev_d3d9::glapi::mapsBuffers || (d->threaded() && (usage & D3DUSAGE_DYNAMIC));
        // Where GL can map buffers, a static buffer gets copy false with or without a worker, and
        // a dynamic one gets true only with a worker. Where GL cannot map them, each buffer keeps
        // a copy, since its locks have nothing else to hand out.
        return d->run([&] { return b.store.create(length, usage, pool, copy); });
    });
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DIndexBuffer9** out,
                                            HANDLE* shared)
{
    if (!clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(CreateIndexBuffer);
    device* d = activeDevice(this);
    if (shared || length == 0 || (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED))
        return D3DERR_INVALIDCALL;
    // Indices are 16 or 32 bits wide; the check keeps any other format from reaching the buffer,
    // where the draws take the index size from it.
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    // Comes after the plain format check, so it can only turn a valid index format into a refusal.
    if (QEV_FAULT_WITHDRAWN(format))
        return D3DERR_INVALIDCALL;
    return create(new qev_d3d9::indexBuffer(d), out, [&](qev_d3d9::indexBuffer& b) {
        b.format = format;
        // The draws' range checks read the indices from the copy.
        b.store.checked = true;
        // The last argument asks for a copy whatever the usage is, unlike for vertex buffers,
        // because the check of a draw needs the indices in ordinary memory.
        return d->run([&] { return b.store.create(length, usage, pool, true); });
    });
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE multiSample,
                                                    DWORD multisampleQuality, BOOL discard,
                                                    IDirect3DSurface9** out, HANDLE* shared)
{
    (void)discard;
    if (!clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(CreateDepthStencilSurface);
    device* d = activeDevice(this);
    if (shared || width == 0 || height == 0 || width > qev_d3d9::caps::MaxTextureSize ||
        height > qev_d3d9::caps::MaxTextureSize)
        return D3DERR_INVALIDCALL;
    // Multisampling is not offered, so only the type NONE with quality 0 passes. The description
    // below can therefore state both as constants.
    if (multiSample != D3DMULTISAMPLE_NONE || multisampleQuality != 0)
        return D3DERR_INVALIDCALL;
    if (!qev_d3d9::formatUsable(format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    // Usage and pool do not come from the caller, because this call has no parameters for them:
    // such a surface is always a depth-stencil one in the default pool.
    D3DSURFACE_DESC desc{format,
                         D3DRTYPE_SURFACE,
                         D3DUSAGE_DEPTHSTENCIL,
                         D3DPOOL_DEFAULT,
                         D3DMULTISAMPLE_NONE,
                         0,
                         width,
                         height};
    return create(new qev_d3d9::surface(d, qev_d3d9::surface::kind::depthStencil, desc), out,
                  allocated(d));
}

HRESULT IDirect3DDevice9::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                                      D3DPOOL pool, IDirect3DSurface9** out,
                                                      HANDLE* shared)
{
    if (!clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(CreateOffscreenPlainSurface);
    // Gives null for a format the table does not know, so the condition below tests info before it
    // reads uploadFormat.
    const qev_d3d9::formatInfo* info = qev_d3d9::findFormat(format);
    // System memory only: what a read-back copies into, and nothing draws from.
    if (shared || width == 0 || height == 0 || pool != D3DPOOL_SYSTEMMEM || !info ||
        !info->uploadFormat || QEV_FAULT_WITHDRAWN(format))
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
    // The surface lives in ordinary memory, so the context is not made current and create gets no
    // allocation function to run on the worker.
    return create(
        new qev_d3d9::surface(deviceOf(this), qev_d3d9::surface::kind::systemMemory, desc), out);
}

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                              IDirect3DSurface9* destSurface)
{
    QEV_FAULT(GetRenderTargetData);
    device* d = deviceOf(this);
    // A static_cast of a null pointer stays null, so both arguments can be cast first and tested
    // afterwards.
    auto* target = static_cast<qev_d3d9::surface*>(renderTarget);
    auto* dest = static_cast<qev_d3d9::surface*>(destSurface);
    // The copy needs a render target as source and an unlocked system-memory surface as
    // destination, both of this device and of one format. A locked destination is refused because
    // the program may be using its bytes at that moment.
    if (!target || !dest || !ownedBy(target->owner, d) || !ownedBy(dest->owner, d) ||
        !(target->desc.Usage & D3DUSAGE_RENDERTARGET) ||
        dest->what != qev_d3d9::surface::kind::systemMemory || dest->locked ||
        dest->desc.Format != target->desc.Format)
        return D3DERR_INVALIDCALL;
    // The context is made current only once all checks have passed, so a refused call leaves it as
    // it was.
    device* active = activeDevice(this);
    return active->run([&] { return active->copyToSystemMemory(target, dest); });
}

HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                      IDirect3DSurface9* dest, const RECT* destRect,
                                      D3DTEXTUREFILTERTYPE filter)
{
    QEV_FAULT(StretchRect);
    device* d = deviceOf(this);
    auto* from = static_cast<qev_d3d9::surface*>(source);
    auto* to = static_cast<qev_d3d9::surface*>(dest);
    // A null rectangle means the whole surface. Right and bottom are exclusive: on a 640 × 480
    // surface 0, 0, 640, 480 passes and 0, 0, 641, 480 does not. The signed tests come first; they
    // prove right and bottom positive, so the casts to UINT cannot turn a negative number into a
    // large one.
    const auto within = [](const RECT* r, const D3DSURFACE_DESC& desc) {
        return !r || (r->left >= 0 && r->top >= 0 && r->left < r->right && r->top < r->bottom &&
                      UINT(r->right) <= desc.Width && UINT(r->bottom) <= desc.Height);
    };
    // Source and destination must be two different render targets of the same format, both owned
    // by this device. The filter values run NONE, POINT, LINEAR, so everything above LINEAR is
    // refused.
    if (!from || !to || from == to || !ownedBy(from->owner, d) || !ownedBy(to->owner, d) ||
        !(from->desc.Usage & D3DUSAGE_RENDERTARGET) || !(to->desc.Usage & D3DUSAGE_RENDERTARGET) ||
        from->desc.Format != to->desc.Format || !within(sourceRect, from->desc) ||
        !within(destRect, to->desc) || filter > D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    device* active = activeDevice(this);
    return active->run([&] { return active->stretchRect(from, sourceRect, to, destRect, filter); });
}

HRESULT IDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** out)
{
    if (!clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(CreateVertexDeclaration);
    qev_d3d9::vertexLayout layout;
    // Translating the elements also validates them. It happens before the object is made, so a bad
    // list costs no allocation, and the loop below walks a list that has already been accepted.
    if (!qev_d3d9::layoutFromElements(elements, layout))
        return D3DERR_INVALIDCALL;
    return create(new qev_d3d9::vertexDeclaration(deviceOf(this)), out,
                  [&](qev_d3d9::vertexDeclaration& decl) {
                      // Stream 0xFF marks the end of the list and stops the loop before it is
                      // copied, which is why the end marker is added separately afterwards.
                      for (const D3DVERTEXELEMENT9* e = elements; e->Stream != 0xFF; ++e)
                          decl.elements.push_back(*e);
                      decl.elements.push_back(D3DVERTEXELEMENT9 D3DDECL_END());
                      // The translated layout is kept beside the original elements, so that a draw
                      // need not translate them again.
                      decl.layout = layout;
                      return D3D_OK;
                  });
}

// [SECTION] Device: targets, scenes, presentation

HRESULT IDirect3DDevice9::Present(const RECT* sourceRect, const RECT* destRect,
                                  HWND destWindowOverride, const RGNDATA* dirtyRegion)
{
    // Another window and a dirty region are not taken: the program presents to its own window.
    (void)destWindowOverride;
    (void)dirtyRegion;
    QEV_FAULT(Present);
    // Both rectangles go on unchecked; present is the place that judges them, null ones included.
    return activeDevice(this)->present(sourceRect, destRect);
}

HRESULT IDirect3DDevice9::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                        IDirect3DSurface9** out)
{
    if (!clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(GetBackBuffer);
    device* d = deviceOf(this);
    // There is one swap chain, number 0. With a BackBufferCount of 2 the indices 0 and 1 are
    // accepted, and both lead to the surface below.
    if (swapChain != 0 || backBuffer >= d->presentation().BackBufferCount ||
        type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    // Presenting copies out of one back buffer, so every index names the same surface.
    d->backBufferSurface()->AddRef();
    *out = d->backBufferSurface();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* target)
{
    QEV_FAULT(SetRenderTarget);
    device* d = deviceOf(this);
    auto* s = static_cast<qev_d3d9::surface*>(target);
    // There is one target slot, and it cannot be emptied: null is refused here, where
    // SetDepthStencilSurface accepts it. SetViewport reads the bound target without a null test
    // and depends on this.
    if (index != 0 || !s || !(s->desc.Usage & D3DUSAGE_RENDERTARGET) || s->owner != d)
        return D3DERR_INVALIDCALL;
    // State changes go through the device's set, which takes a member function of apiState and its
    // arguments, while the Get methods read the result from api(). A new state call should follow
    // the same route rather than change apiState directly.
    d->set(&apiState::setRenderTarget, s);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** out)
{
    if (!clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(GetRenderTarget);
    if (index != 0)
        return D3DERR_INVALIDCALL;
    *out = deviceOf(this)->api().renderTarget.share();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    QEV_FAULT(SetDepthStencilSurface);
    device* d = deviceOf(this);
    auto* s = static_cast<qev_d3d9::surface*>(surface);
    // Null is valid and unbinds the depth buffer. A surface is judged by its kind, so a render
    // target or a system-memory surface is refused.
    if (s && (s->what != qev_d3d9::surface::kind::depthStencil || s->owner != d))
        return D3DERR_INVALIDCALL;
    d->set(&apiState::setDepthStencil, s);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** out)
{
    if (!clearOut(out))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(GetDepthStencilSurface);
    const apiState& state = deviceOf(this)->api();
    // Having no depth buffer is a normal state, so it has its own result code; out has already
    // been set to null.
    if (!state.depthStencil)
        return D3DERR_NOTFOUND;
    *out = state.depthStencil.share();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::BeginScene()
{
    QEV_FAULT(BeginScene);
    // The device tracks whether a scene is open. Its false, for a call out of turn, becomes the
    // API's error code.
    return deviceOf(this)->beginScene() ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::EndScene()
{
    QEV_FAULT(EndScene);
    return deviceOf(this)->endScene() ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                                float z, DWORD stencil)
{
    QEV_FAULT(Clear);
    // Read before the flags are looked at, and null when no depth surface is bound; the tests
    // below depend on their order because of that.
    const qev_d3d9::surface* depth = deviceOf(this)->api().depthStencil.get();
    const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // Target, depth and stencil are the bits 1, 2 and 4, so flags from 1 to 7 pass, while 0 or any
    // other bit is refused. A count above zero promises rectangles, so it needs the pointer.
    if (flags == 0 || (flags & ~known) || (count > 0 && !rects))
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth)
        return D3DERR_INVALIDCALL;
    // Dereferences depth without a test of its own: the check above has already refused a stencil
    // clear with no surface bound. A depth format without stencil bits cannot serve the flag.
    if ((flags & D3DCLEAR_STENCIL) && !depth->info->stencil)
        return D3DERR_INVALIDCALL;
    return activeDevice(this)->clear(count, rects, flags, color, z, stencil);
}

// [SECTION] Device: state

HRESULT IDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    QEV_FAULT(SetTransform);
    device* d = deviceOf(this);
    // transformSlot serves as the validity test here: it gives null for a transform the state does
    // not keep. GetTransform uses the same lookup, so both calls accept the same set.
    if (!matrix || !d->api().transformSlot(state))
        return D3DERR_INVALIDCALL;
    d->set(&apiState::setTransform, state, *matrix);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix)
{
    QEV_FAULT(GetTransform);
    const D3DMATRIX* slot = deviceOf(this)->api().transformSlot(state);
    if (!slot || !matrix)
        return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* v)
{
    QEV_FAULT(SetViewport);
    device* d = deviceOf(this);
    // Taken by reference without a null test, which needs a render target to be bound at all
    // times. The size is the one the program asked for, not the scaled GL size, so viewports are
    // checked in the program's pixels.
    const D3DSURFACE_DESC& target = d->api().renderTarget->desc;
    if (!v || v->Width == 0 || v->Height == 0 || v->X + v->Width > target.Width ||
        v->Y + v->Height > target.Height || v->MinZ < 0.0f || v->MaxZ > 1.0f)
        return D3DERR_INVALIDCALL;
    d->set(&apiState::setViewport, *v);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* viewport)
{
    QEV_FAULT(GetViewport);
    if (!viewport)
        return D3DERR_INVALIDCALL;
    *viewport = deviceOf(this)->api().viewport;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetMaterial(const D3DMATERIAL9* material)
{
    QEV_FAULT(SetMaterial);
    if (!material)
        return D3DERR_INVALIDCALL;
    deviceOf(this)->set(&apiState::setMaterial, *material);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetMaterial(D3DMATERIAL9* material)
{
    QEV_FAULT(GetMaterial);
    if (!material)
        return D3DERR_INVALIDCALL;
    *material = deviceOf(this)->api().material;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetLight(DWORD index, const D3DLIGHT9* light)
{
    QEV_FAULT(SetLight);
    if (!light)
        return D3DERR_INVALIDCALL;
    // A light of any other type is refused before it is stored, so later code meets only these
    // three.
    if (light->Type != D3DLIGHT_POINT && light->Type != D3DLIGHT_SPOT &&
        light->Type != D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused as well. The upper limit is about 1.8e19, the largest range whose square still fits
    // in a float.
    if (!(light->Range >= 0.0f) || light->Range > std::sqrt(std::numeric_limits<float>::max()))
        return D3DERR_INVALIDCALL;
    const D3DVECTOR& d = light->Direction;
    // Spot and directional lights need a direction, and a zero vector has none; a point light
    // shines all round, so its direction is not looked at.
    if (light->Type != D3DLIGHT_POINT && d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return D3DERR_INVALIDCALL;
    deviceOf(this)->set(&apiState::setLight, index, *light);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetLight(DWORD index, D3DLIGHT9* light)
{
    QEV_FAULT(GetLight);
    const auto& lights = deviceOf(this)->api().lights;
    // Uses find, so asking about a light that was never set adds no entry to the map. The iterator
    // is dereferenced only after the comparison with end.
    auto it = lights.find(index);
    if (!light || it == lights.end())
        return D3DERR_INVALIDCALL;
    *light = it->second.light;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::LightEnable(DWORD index, BOOL enable)
{
    QEV_FAULT(LightEnable);
    // BOOL is an integer and any nonzero value means true, so it is reduced to a bool here: 5
    // switches the light on just as 1 does.
    deviceOf(this)->set(&apiState::lightEnable, index, enable != FALSE);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetLightEnable(DWORD index, BOOL* enable)
{
    QEV_FAULT(GetLightEnable);
    const auto& lights = deviceOf(this)->api().lights;
    auto it = lights.find(index);
    // An index with no entry is an error, not a light that is off.
    if (!enable || it == lights.end())
        return D3DERR_INVALIDCALL;
    *enable = it->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    QEV_FAULT(SetRenderState);
    if (!renderStateInRange(state))
        return D3DERR_INVALIDCALL;
    deviceOf(this)->set(&apiState::setRenderState, state, value);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    QEV_FAULT(GetRenderState);
    // The range test has to precede the read below, because state is used as an array index.
    if (!value || !renderStateInRange(state))
        return D3DERR_INVALIDCALL;
    *value = deviceOf(this)->api().renderStates[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture)
{
    if (!clearOut(texture))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(GetTexture);
    // The stage is an index into the textures array. An empty stage is no error: the call
    // succeeds.
    if (!stageInRange(stage))
        return D3DERR_INVALIDCALL;
    *texture = deviceOf(this)->api().textures[stage].share();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    QEV_FAULT(SetTexture);
    device* d = deviceOf(this);
    // Only the device's own textures: another device's names mean nothing in this context.
    if (!stageInRange(stage) || (texture && !ownedBy(qev_d3d9::describeTexture(texture).owner, d)))
        return D3DERR_INVALIDCALL;
    // A null texture passes the check above and empties the stage.
    d->set(&apiState::setTexture, stage, texture);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                               DWORD* value)
{
    QEV_FAULT(GetTextureStageState);
    // Stage and type index a two-dimensional array, so both have to be in range before the read.
    if (!value || !stageInRange(stage) || !stageStateInRange(type))
        return D3DERR_INVALIDCALL;
    *value = deviceOf(this)->api().stageStates[stage][type];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                               DWORD value)
{
    QEV_FAULT(SetTextureStageState);
    if (!stageInRange(stage) || !stageStateInRange(type))
        return D3DERR_INVALIDCALL;
    deviceOf(this)->set(&apiState::setTextureStageState, stage, type, value);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value)
{
    QEV_FAULT(GetSamplerState);
    // Samplers are numbered like texture stages, one for each, so the stage limit serves for them
    // too.
    if (!value || !stageInRange(sampler) || !samplerStateInRange(type))
        return D3DERR_INVALIDCALL;
    *value = deviceOf(this)->api().samplerStates[sampler][type];
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    QEV_FAULT(SetSamplerState);
    if (!stageInRange(sampler) || !samplerStateInRange(type))
        return D3DERR_INVALIDCALL;
    deviceOf(this)->set(&apiState::setSamplerState, sampler, type, value);
    return D3D_OK;
}

// [SECTION] Device: vertex input and draws

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex,
                                        UINT primitiveCount)
{
    QEV_FAULT(DrawPrimitive);
    if (!primitiveInRange(type))
        return D3DERR_INVALIDCALL;
    // Only the fields that matter are named; the others keep their defaults, which makes this a
    // draw without indices from the bound stream.
    return activeDevice(this)->draw(
        {.type = type, .primitives = primitiveCount, .startVertex = startVertex});
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                               UINT minVertexIndex, UINT numVertices,
                                               UINT startIndex, UINT primitiveCount)
{
    (void)minVertexIndex;
    (void)numVertices;
    QEV_FAULT(DrawIndexedPrimitive);
    // The caller's vertex range, minVertexIndex and numVertices, is not used: the check of a draw
    // reads the indices themselves from the index buffer's copy.
    if (!primitiveInRange(type))
        return D3DERR_INVALIDCALL;
    // WebGL2 draws have no base vertex (the program's draws start at vertex 0).
    if (baseVertexIndex != 0 && !qev_d3d9::glapi::drawsFromBaseVertex)
        return D3DERR_INVALIDCALL;
    // The same draw as above with indexed set. startIndex counts indices, not bytes, and
    // baseVertex is added to each index.
    return activeDevice(this)->draw({.type = type,
                                     .primitives = primitiveCount,
                                     .indexed = true,
                                     .startIndex = startIndex,
                                     .baseVertex = baseVertexIndex});
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                          const void* vertexData, UINT vertexStride)
{
    QEV_FAULT(DrawPrimitiveUP);
    // The stride is the only measure of a vertex in user memory, so zero is refused: all vertices
    // would then lie at the same place.
    if (!vertexData || vertexStride == 0 || !primitiveInRange(type))
        return D3DERR_INVALIDCALL;
    device* d = activeDevice(this);
    // The vertices belong to the caller, who may reuse the memory once this call returns, so draw
    // must be done with them by then.
    HRESULT hr = d->draw({.type = type,
                          .primitives = primitiveCount,
                          .userVertices = vertexData,
                          .userStride = vertexStride});
    // A draw from user memory leaves stream 0 unset, as the API does.
    if (SUCCEEDED(hr))
        d->set(&apiState::setStreamSource, nullptr, 0u, 0u);
    return hr;
}

HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    QEV_FAULT(SetVertexDeclaration);
    device* d = deviceOf(this);
    auto* decl = static_cast<qev_d3d9::vertexDeclaration*>(declaration);
    // Null is let through and clears the declaration; a declaration from another device is
    // refused.
    if (decl && !ownedBy(decl->owner, d))
        return D3DERR_INVALIDCALL;
    d->set(&apiState::setDeclaration, decl);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration)
{
    if (!clearOut(declaration))
        return D3DERR_INVALIDCALL;
    QEV_FAULT(GetVertexDeclaration);
    *declaration = deviceOf(this)->api().declaration.share();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetFVF(DWORD fvf)
{
    QEV_FAULT(SetFVF);
    qev_d3d9::vertexLayout layout;
    // The layout is built only to find out whether the code can be translated, and is then
    // dropped; the state receives the code alone. Zero means no FVF and skips the test.
    if (fvf != 0 && !qev_d3d9::layoutFromFvf(fvf, layout))
        return D3DERR_INVALIDCALL;
    deviceOf(this)->set(&apiState::setFvf, fvf);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetFVF(DWORD* fvf)
{
    QEV_FAULT(GetFVF);
    if (!fvf)
        return D3DERR_INVALIDCALL;
    *fvf = deviceOf(this)->api().fvf;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* shader)
{
    QEV_FAULT(SetVertexShader);
    // Drawing is fixed-function, so there is no shader to bind. Null, which selects the fixed
    // pipeline, succeeds, and programs that reset the shader this way keep working.
    return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* shader)
{
    QEV_FAULT(SetPixelShader);
    return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT IDirect3DDevice9::SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer9* data,
                                          UINT offsetInBytes, UINT stride)
{
    QEV_FAULT(SetStreamSource);
    device* d = deviceOf(this);
    auto* buffer = static_cast<qev_d3d9::vertexBuffer*>(data);
    // The stream number is checked against the limit and not passed on; the setter receives the
    // buffer, its offset and its stride. A null buffer is valid and unbinds the stream.
    if (streamNumber >= UINT(qev_d3d9::caps::MaxStreams) || (buffer && !ownedBy(buffer->owner, d)))
        return D3DERR_INVALIDCALL;
    d->set(&apiState::setStreamSource, buffer, offsetInBytes, stride);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* data)
{
    QEV_FAULT(SetIndices);
    device* d = deviceOf(this);
    auto* buffer = static_cast<qev_d3d9::indexBuffer*>(data);
    // Null unbinds the index buffer. No format is passed, since the buffer has carried its own
    // since CreateIndexBuffer.
    if (buffer && !ownedBy(buffer->owner, d))
        return D3DERR_INVALIDCALL;
    d->set(&apiState::setIndices, buffer);
    return D3D_OK;
}
