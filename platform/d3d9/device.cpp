// The device's behaviour behind the API calls.
//
// Index: [SECTION] Creation, [SECTION] Framebuffer, [SECTION] Clear and present,
//        [SECTION] Draw path.
#include "platform/d3d9/device.h"

#include "platform/core/faults.h"
#include "platform/d3d9/ffkey.h"
#include "platform/d3d9/translate.h"

#include "platform/core/debugout.h"
#include "platform/core/renderscale.h"

#include "platform/win32/win32.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qev_d3d9 {

namespace {

device* currentDevice = nullptr;

// Row-major product a * b, row vectors on the left as the API multiplies.
D3DMATRIX multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    // The value-initialised result is filled element by element, so a or b may be the same matrix
    // as the one the caller assigns to. With row vectors, multiply(world, view) applies world
    // first and view second.
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    }
    return r;
}

// The inverse transpose of m's upper 3 × 3, which carries normals as m carries positions.
D3DMATRIX normalMatrixOf(const D3DMATRIX& m)
{
    // The letters a to i are the upper 3 × 3 in row order, and the capitals are their cofactors,
    // signs included. For a scale of 2 along x, A = 1, E = 2, I = 2 and det = 2, so the result's
    // diagonal is 0.5, 1, 1: normals shrink along the axis that positions stretch.
    const float a = m._11, b = m._12, c = m._13, d = m._21, e = m._22, f = m._23, g = m._31,
                h = m._32, i = m._33;
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    const float det = a * A + b * B + c * C;
    D3DMATRIX r{};
    r._44 = 1.0f;
    // A singular matrix has no inverse. The result then carries each normal to zero, and the
    // division below is never reached with a zero divisor.
    if (det == 0.0f)
        return r;
    const float s = 1.0f / det;
    // inverse = adjugate / det, and the adjugate is the transposed cofactor matrix; its
    // transpose is the cofactor matrix itself.
    r._11 = A * s;
    r._12 = B * s;
    r._13 = C * s;
    r._21 = D * s;
    r._22 = E * s;
    r._23 = F * s;
    r._31 = G * s;
    r._32 = H * s;
    r._33 = I * s;
    return r;
}

// Unpacks the API's packed colour, alpha in the top byte, into red, green, blue, alpha order.
// 0x80FF0000 becomes 1, 0, 0, 0.502.
void colourToFloats(D3DCOLOR c, float out[4])
{
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

void valueToFloats(const D3DCOLORVALUE& c, float out[4])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// A state's value as GL draws it: the translation of the stored value, or of the state's default
// when the stored value is outside the API's set (the invalid-value policy of translate.h).
GLenum glValue(GLenum (*translate)(DWORD), const DWORD* renderStates, D3DRENDERSTATETYPE state)
{
    const GLenum value = translate(renderStates[state]);
    return value ? value : translate(defaultRenderState(state));
}

GLenum glValue(GLenum (*translate)(DWORD), const DWORD* samplerStates, D3DSAMPLERSTATETYPE type)
{
    const GLenum value = translate(samplerStates[type]);
    return value ? value : translate(defaultSamplerState(type));
}

} // namespace

device* device::current()
{
    return currentDevice;
}

void device::activate()
{
    if (currentDevice != this) {
        if (!threaded())
            SDL_GL_MakeCurrent(window, context);
        currentDevice = this;
    }
}

void device::finish()
{
    run([] {});
    deletes.deleteAll();
}

void device::applyBlock(const apiState& saved)
{
    state.copyBlockState(saved);
    apiDirty = dirtyAll;
    // The worker applies a copy of its own: the block may be captured again before it runs.
    auto copy = std::make_shared<apiState>();
    copy->holdInternally();
    copy->copyBlockState(saved);
    post([this, copy] {
        drawnState.copyBlockState(*copy);
        dirty = dirtyAll;
    });
}

// [SECTION] Creation

HRESULT device::create(HWND hwnd, D3DPRESENT_PARAMETERS& pp, device** out)
{
    *out = nullptr;
    if (!hwnd)
        return D3DERR_INVALIDCALL;
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN)
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (pp.BackBufferFormat != D3DFMT_X8R8G8B8 && pp.BackBufferFormat != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;
    if (!formatUsable(pp.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE))
        return D3DERR_NOTAVAILABLE;
    if (pp.EnableAutoDepthStencil &&
        !formatUsable(pp.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE))
        return D3DERR_INVALIDCALL;
    if (pp.MultiSampleType != D3DMULTISAMPLE_NONE || pp.BackBufferCount > 3)
        return D3DERR_INVALIDCALL;
    if (pp.BackBufferCount == 0)
        pp.BackBufferCount = 1;
    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) {
        int w = 0, h = 0;
        SDL_GetWindowSize(hwnd, &w, &h);
        if (pp.BackBufferWidth == 0)
            pp.BackBufferWidth = UINT(std::max(w, 1));
        if (pp.BackBufferHeight == 0)
            pp.BackBufferHeight = UINT(std::max(h, 1));
    }
    if (pp.BackBufferWidth > caps::MaxTextureSize || pp.BackBufferHeight > caps::MaxTextureSize)
        return D3DERR_INVALIDCALL;
    if (!pp.hDeviceWindow)
        pp.hDeviceWindow = hwnd;

    glapi::askForContext();
    SDL_GLContext context = SDL_GL_CreateContext(hwnd);
    if (!context) {
        reportRefused("no OpenGL 3.3 core context", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    const bool current = SDL_GL_MakeCurrent(hwnd, context) == 0;
    if (!current || !glapi::contextUsable()) {
        reportRefused("no OpenGL 3.3 core context",
                      current ? "the driver gave " + glapi::contextVersionText() : SDL_GetError());
        SDL_GL_DeleteContext(context);
        if (currentDevice && !currentDevice->threaded())
            SDL_GL_MakeCurrent(currentDevice->window, currentDevice->context);
        return D3DERR_NOTAVAILABLE;
    }

    device* d = new device();
    d->window = hwnd;
    d->context = context;
    d->deviceScale.k = qev_platform::renderScale();
    // As a debug runtime would be asked for: states stored but not drawn are named once each.
    const char* debug = std::getenv("QEV_D3D9_DEBUG");
    d->debugOutput = debug && *debug && std::strcmp(debug, "0") != 0;
    currentDevice = d;
    d->presentParameters = pp;
    d->drawnState.holdInternally();
    if (workerWanted()) {
        // The context goes to the worker, for good.
        SDL_GL_MakeCurrent(hwnd, nullptr);
        d->commands.start(
            true,
            [d] {
                SDL_GL_MakeCurrent(d->window, d->context);
                d->deletes.makeCurrent();
            },
            [d] { SDL_GL_MakeCurrent(d->window, nullptr); });
    }

    D3DSURFACE_DESC bb{pp.BackBufferFormat, D3DRTYPE_SURFACE,    D3DUSAGE_RENDERTARGET,
                       D3DPOOL_DEFAULT,     D3DMULTISAMPLE_NONE, 0,
                       pp.BackBufferWidth,  pp.BackBufferHeight};
    d->backBuffer.adopt(new surface(d, surface::kind::backBuffer, bb));
    if (pp.EnableAutoDepthStencil) {
        D3DSURFACE_DESC ds{pp.AutoDepthStencilFormat, D3DRTYPE_SURFACE,    D3DUSAGE_DEPTHSTENCIL,
                           D3DPOOL_DEFAULT,           D3DMULTISAMPLE_NONE, 0,
                           pp.BackBufferWidth,        pp.BackBufferHeight};
        d->autoDepth.adopt(new surface(d, surface::kind::depthStencil, ds));
    }
    const HRESULT hr = d->run([&] {
        d->initGl();
        HRESULT made = d->backBuffer->allocate();
        if (SUCCEEDED(made) && d->autoDepth)
            made = d->autoDepth->allocate();
        if (SUCCEEDED(made)) {
            d->drawnState.reset(d->backBuffer.get(), d->autoDepth.get());
            SDL_GL_SetSwapInterval(pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0
                                                                                            : 1);
        }
        return made;
    });
    if (FAILED(hr)) {
        d->Release();
        return hr;
    }
    d->state.reset(d->backBuffer.get(), d->autoDepth.get());
    // Full screen is a window without a frame covering its display, made with the window calls a
    // program would make; the display's mode stays as it is.
    if (!pp.Windowed) {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
            SetWindowLongPtrA(hwnd, GWL_STYLE, WS_POPUP | WS_VISIBLE);
            const RECT& r = monitor.rcMonitor;
            SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_FRAMECHANGED);
        }
    }
    *out = d;
    return D3D_OK;
}

void device::initGl()
{
    gl.reset();
    GLfloat range[2] = {1, 1};
    QEV_GL(glGetFloatv(GL_POINT_SIZE_RANGE, range));
    caps::recordMaxPointSize(range[1]);
    maxPointSize = range[1];
    QEV_GL(glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport));
    vao = glVertexArray::make();
    gl.bindVertexArray(vao.get());
    fbo = glFramebuffer::make();
    readFbo = glFramebuffer::make();
    copyFbo = glFramebuffer::make();
    for (int i = 0; i < caps::MaxTextureStages; ++i) {
        samplerObjects[i] = glSampler::make();
        gl.bindSampler(i, samplerObjects[i].get());
    }
    GLint align = 16;
    QEV_GL(glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align));
    uniformAlignment = std::max(align, 16);
    // A frame of the demo streams 10 to 26 KB of uniform blocks and screen quads: rings of 256 KiB
    // wrap every ten frames or more and keep no more than that resident (a larger draw grows its
    // ring).
    uniformStream.create(gl, 256 << 10);
    vertexStream.create(gl, 256 << 10);
    // Uploads come from tightly packed system-memory copies.
    QEV_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    QEV_GL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    QEV_GL(glapi::pointSprites());
}

device::~device()
{
    activate();
    state.releaseObjects();
    run([&] {
        drawnState.releaseObjects();
        backBuffer.reset();
        autoDepth.reset();
        // Objects the program still holds keep working as objects, without GL storage.
        for (deviceChild* c : std::set<deviceChild*>(children))
            c->orphan();
        children.clear();
        programs.release(gl);
        uniformStream.destroy(gl);
        vertexStream.destroy(gl);
        for (glSampler& s : samplerObjects)
            s.reset(); // framebuffers, samplers and the vertex array live as long as the context
        fbo.reset();
        readFbo.reset();
        copyFbo.reset();
        vao.reset();
    });
    const bool worker = threaded();
    commands.stop(); // the worker lets go of the context
    deletes.deleteAll();
    if (!worker)
        SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
    currentDevice = nullptr;
}

memoryUse device::memory()
{
    finish();
    return run([&] {
        memoryUse use;
        for (const deviceChild* child : children)
            child->account(use);
        use.glBuffers += std::size_t(uniformStream.capacity + vertexStream.capacity);
        return use;
    });
}

// Scenes do not nest: a begin inside a scene, or an end outside one, returns false and changes
// nothing.
bool device::beginScene()
{
    if (inScene)
        return false;
    inScene = true;
    return true;
}

bool device::endScene()
{
    if (!inScene)
        return false;
    inScene = false;
    return true;
}

// [SECTION] Framebuffer

HRESULT device::flushFramebuffer()
{
    surface* c = drawnState.renderTarget.get();
    surface* depthStencil = drawnState.depthStencil.get();
    if (HRESULT hr = c->ensureStorage(); FAILED(hr))
        return hr;
    if (HRESULT hr = depthStencil ? depthStencil->ensureStorage() : D3D_OK; FAILED(hr))
        return hr;
    gl.bindDrawFramebuffer(fbo.get());
    gl.attachColour(GL_DRAW_FRAMEBUFFER, c->texture, c->level);
    const bool stencil = depthStencil && depthStencil->info->stencil;
    gl.attachDepth(depthStencil ? depthStencil->renderbuffer.get() : 0,
                   stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
    return D3D_OK;
}

// Readies a surface as the source of glReadPixels or a blit. It uses a framebuffer object of its
// own, so the draw framebuffer's attachments stay as they are. Null surfaces and those without a
// texture, such as renderbuffer depth, give false.
bool device::bindForRead(surface* s)
{
    if (!s || !s->texture || FAILED(s->ensureStorage()))
        return false;
    gl.bindReadFramebuffer(readFbo.get());
    gl.attachColour(GL_READ_FRAMEBUFFER, s->texture, s->level);
    return QEV_GL(glCheckFramebufferStatus(GL_READ_FRAMEBUFFER)) == GL_FRAMEBUFFER_COMPLETE;
}

// Writes the surface at its drawn size, so `out` must hold the scaled width times the scaled
// height in pixels, tightly packed. copyToSystemMemory relies on this when it sizes its scratch
// buffer.
bool device::readPixels(surface* s, void* out)
{
    if (!bindForRead(s))
        return false;
    const pixelScale scale = scaleFor(s->desc.Usage);
    // Rows are stored top first, so GL's row order is the picture's.
    QEV_GL(glReadPixels(0, 0, scale.gl(s->desc.Width), scale.gl(s->desc.Height),
                        s->info->uploadFormat, s->info->uploadType, out));
    return true;
}

HRESULT device::copyToSystemMemory(surface* target, surface* dest)
{
    const pixelScale scale = scaleFor(target->desc.Usage);
    const UINT w = target->desc.Width, h = target->desc.Height;
    // At the drawn size every pixel goes across; at the program's size, each K × K block's first
    // pixel, which is the value the program drew there.
    if (dest->desc.Width == UINT(scale.gl(w)) && dest->desc.Height == UINT(scale.gl(h)))
        return readPixels(target, dest->bits.data()) ? D3D_OK : D3DERR_INVALIDCALL;
    if (dest->desc.Width != w || dest->desc.Height != h)
        return D3DERR_INVALIDCALL;
    const size_t bpp = size_t(target->info->bytesPerPixel), k = size_t(scale.k);
    std::vector<std::uint8_t> read(dest->bits.size() * k * k);
    if (!readPixels(target, read.data()))
        return D3DERR_INVALIDCALL;
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x)
            std::memcpy(&dest->bits[(y * w + x) * bpp], &read[(y * k * w * k + x * k) * bpp], bpp);
    }
    return D3D_OK;
}

// Rows are stored top first, so the API's viewport rectangle is GL's, scaled.
guardBand device::viewportGuard() const
{
    const D3DVIEWPORT9& v = drawnState.viewport;
    return pointGuardBand(deviceScale.gl(LONG(v.X)), deviceScale.gl(LONG(v.Y)),
                          deviceScale.gl(v.Width), deviceScale.gl(v.Height), maxPointSize,
                          maxViewport);
}

void device::flushViewport(bool points)
{
    const D3DVIEWPORT9& v = drawnState.viewport;
    if (points) {
        const guardBand g = viewportGuard();
        gl.viewport(g.x, g.y, g.width, g.height);
    } else {
        gl.viewport(deviceScale.gl(LONG(v.X)), deviceScale.gl(LONG(v.Y)), deviceScale.gl(v.Width),
                    deviceScale.gl(v.Height));
    }
    gl.depthRange(v.MinZ, v.MaxZ);
}

HRESULT device::lockBuffer(bufferStore& store, UINT offset, UINT size, void** data, DWORD flags)
{
    if (store.sending) {
        // The copy went with the last Unlock's command, which gives it back once it has sent it.
        // One still being sent is copied instead of waited for: the worker only reads it.
        std::lock_guard<std::mutex> g(store.handback);
        if (store.returned.get() == store.sending) {
            store.shadow = std::move(store.returned);
        } else {
            store.shadow.reset(static_cast<std::uint8_t*>(std::malloc(store.length)));
            if (!store.shadow)
                return E_OUTOFMEMORY;
            std::memcpy(store.shadow.get(), store.sending, store.length);
        }
        store.sending = nullptr;
    }
    if (store.shadow)
        return store.lock(gl, offset, size, data, flags); // no GL: the copy's bookkeeping only
    return run([&] { return store.lock(gl, offset, size, data, flags); });
}

HRESULT device::unlockBuffer(refCounted* buffer, bufferStore& store)
{
    bufferStore::upload u;
    if (HRESULT hr = store.endLock(u); FAILED(hr) || (!u.unmap && u.end == u.begin))
        return hr;
    // A mapping ends, or the first contents make the storage from the whole copy: waited for.
    if (u.unmap || !store.hasStorage || !threaded())
        return run([&] { return store.send(gl, u, store.shadow.get() + u.begin); });
    if (store.checked) {
        // The draws' range checks go on reading the copy: the command takes the part it sends.
        const std::uint8_t* from = store.shadow.get() + u.begin;
        post([this, held = argCopy<refCounted*>(buffer), &store, u,
              bytes = std::vector<std::uint8_t>(from, from + (u.end - u.begin))] {
            store.send(gl, u, bytes.data());
        });
        return D3D_OK;
    }
    // The command takes the copy itself, and gives it back for the next lock if that has not
    // copied it meanwhile: a buffer rewritten every frame costs no second copy.
    std::uint8_t* bytes = store.shadow.release();
    {
        std::lock_guard<std::mutex> g(store.handback);
        store.sending = bytes;
    }
    post([this, held = argCopy<refCounted*>(buffer), &store, u, bytes] {
        store.send(gl, u, bytes + u.begin);
        std::lock_guard<std::mutex> g(store.handback);
        if (store.sending == bytes)
            store.returned.reset(bytes);
        else
            std::free(bytes);
    });
    return D3D_OK;
}

// [SECTION] Clear and present

namespace {

// Whether a surface a draw or clear binds has its GL storage: its first use makes it, and may
// fail.
bool hasStorageNow(const surface* s)
{
    if (!s)
        return true;
    if (s->container)
        return s->container->hasStorage;
    return s->what != surface::kind::depthStencil || s->hasStorage;
}

} // namespace

HRESULT device::clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                      DWORD stencil)
{
    const bool certain = hasStorageNow(state.renderTarget.get()) &&
                         hasStorageNow(state.depthStencil.get()) && !QEV_FAULT_ARMED(TargetStorage);
    std::vector<D3DRECT> boxes(rects, rects + count);
    if (!certain || !threaded())
        return run([&] { return clearGl(boxes, flags, colour, z, stencil); });
    post([this, boxes = std::move(boxes), flags, colour, z, stencil] {
        clearGl(boxes, flags, colour, z, stencil);
    });
    return D3D_OK;
}

HRESULT device::clearGl(const std::vector<D3DRECT>& rects, DWORD flags, D3DCOLOR colour, float z,
                        DWORD stencil)
{
    if (HRESULT hr = flushFramebuffer(); FAILED(hr))
        return hr;
    dirty &= ~dirtyFramebuffer;
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        float c[4];
        colourToFloats(colour, c);
        gl.clearColor(c[0], c[1], c[2], c[3]);
        gl.colorMask(true);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        gl.clearDepth(std::clamp(z, 0.0f, 1.0f));
        gl.depthMask(true); // a clear writes depth whatever ZWRITEENABLE says
        dirty |= dirtyDepth;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        gl.clearStencil(GLint(stencil & 0xFF));
        gl.stencilMask(0xFF);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // A clear covers the viewport, or the given rectangles within it.
    const D3DVIEWPORT9& viewport = drawnState.viewport;
    const surface* target = drawnState.renderTarget.get();
    const LONG vx0 = LONG(viewport.X), vy0 = LONG(viewport.Y);
    const LONG vx1 = vx0 + LONG(viewport.Width), vy1 = vy0 + LONG(viewport.Height);
    auto clearBox = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        x0 = std::max(x0, vx0);
        y0 = std::max(y0, vy0);
        x1 = std::min(x1, vx1);
        y1 = std::min(y1, vy1);
        if (x1 <= x0 || y1 <= y0)
            return;
        const bool whole =
            x0 == 0 && y0 == 0 && x1 == LONG(target->desc.Width) && y1 == LONG(target->desc.Height);
        gl.scissor(!whole, deviceScale.gl(x0), deviceScale.gl(y0), deviceScale.gl(x1 - x0),
                   deviceScale.gl(y1 - y0));
        QEV_GL(glClear(mask));
    };
    if (rects.empty()) {
        clearBox(vx0, vy0, vx1, vy1);
    } else {
        for (const D3DRECT& r : rects)
            clearBox(r.x1, r.y1, r.x2, r.y2);
    }
    gl.scissor(false);
    return D3D_OK;
}

HRESULT device::present(const RECT* source, const RECT* dest)
{
    // The window is asked on the program's thread, which owns it.
    swap p;
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window, &windowW, &windowH);
    SDL_GL_GetDrawableSize(window, &p.drawableWidth, &p.drawableHeight);
    p.to = presentRect(dest, windowW, windowH, p.drawableWidth, p.drawableHeight);
    p.whole = !source;
    if (source)
        p.source = *source;
    if (!threaded())
        return presentGl(p);
    // One frame at most goes ahead of the worker: the program's pacing stays the picture's.
    commands.waitFor(lastPresent);
    deletes.deleteAll();
    lastPresent = post([this, p] { presentGl(p); });
    return D3D_OK;
}

HRESULT device::presentGl(const swap& p)
{
    if (!bindForRead(backBuffer.get()))
        return D3DERR_INVALIDCALL;
    const LONG width = LONG(backBuffer->desc.Width), height = LONG(backBuffer->desc.Height);
    RECT from = p.whole ? RECT{0, 0, width, height} : p.source;
    from.left = std::clamp<LONG>(from.left, 0, width);
    from.right = std::clamp<LONG>(from.right, 0, width);
    from.top = std::clamp<LONG>(from.top, 0, height);
    from.bottom = std::clamp<LONG>(from.bottom, 0, height);
    const int w = p.drawableWidth, h = p.drawableHeight;
    const windowRect& to = p.to;
    if (w > 0 && h > 0) {
        gl.bindDrawFramebuffer(0);
        gl.scissor(false);
        // What lies outside the destination is the window's own background, black here: the
        // drawable keeps nothing from one swap to the next.
        if (to.x != 0 || to.y != 0 || to.width != w || to.height != h) {
            gl.clearColor(0, 0, 0, 1);
            gl.colorMask(true);
            QEV_GL(glClear(GL_COLOR_BUFFER_BIT));
        }
        if (to.width > 0 && to.height > 0 && from.right > from.left && from.bottom > from.top) {
            const GLint x0 = deviceScale.gl(from.left), y0 = deviceScale.gl(from.top);
            const GLint x1 = deviceScale.gl(from.right), y1 = deviceScale.gl(from.bottom);
            const bool scaled = x1 - x0 != to.width || y1 - y0 != to.height;
            // The back buffer's rows run top first, the window's bottom first: the source's top
            // row goes to the destination's top.
            QEV_GL(glBlitFramebuffer(x0, y0, x1, y1, to.x, to.y + to.height, to.x + to.width, to.y,
                                     GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST));
        }
    }
    SDL_GL_SwapWindow(window);
    return D3D_OK;
}

HRESULT device::stretchRect(surface* from, const RECT* fromRect, surface* to, const RECT* toRect,
                            D3DTEXTUREFILTERTYPE filter)
{
    if (FAILED(to->ensureStorage()) || !bindForRead(from))
        return D3DERR_INVALIDCALL;
    gl.bindDrawFramebuffer(copyFbo.get());
    gl.attachColour(GL_DRAW_FRAMEBUFFER, to->texture, to->level);
    if (QEV_GL(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER)) != GL_FRAMEBUFFER_COMPLETE)
        return D3DERR_INVALIDCALL;
    gl.scissor(false);
    const auto glRect = [](const RECT* r, const surface* s, const pixelScale& scale) {
        const RECT whole{0, 0, LONG(s->desc.Width), LONG(s->desc.Height)};
        const RECT& a = r ? *r : whole;
        return RECT{scale.gl(a.left), scale.gl(a.top), scale.gl(a.right), scale.gl(a.bottom)};
    };
    // Both surfaces keep their rows top first: no flip.
    const RECT a = glRect(fromRect, from, scaleFor(from->desc.Usage));
    const RECT b = glRect(toRect, to, scaleFor(to->desc.Usage));
    const bool scaled =
        a.right - a.left != b.right - b.left || a.bottom - a.top != b.bottom - b.top;
    QEV_GL(glBlitFramebuffer(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom,
                             GL_COLOR_BUFFER_BIT,
                             scaled && filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST));
    return D3D_OK;
}

// [SECTION] Draw path

bool device::fillUniforms()
{
    ffUniforms& u = uniforms;
    const apiState& st = drawnState;
    const DWORD* rs = st.renderStates;
    const D3DMATRIX worldView = multiply(st.world, st.view);
    std::memcpy(u.worldView, &worldView, 64);
    std::memcpy(u.projection, &st.projection, 64);
    const D3DMATRIX n = normalMatrixOf(worldView);
    std::memcpy(u.normalMatrix, &n, 64);
    for (int i = 0; i < caps::MaxTextureStages; ++i)
        std::memcpy(u.textureMatrix[i], &st.textureMatrices[i], 64);
    valueToFloats(st.material.Diffuse, u.materialDiffuse);
    valueToFloats(st.material.Ambient, u.materialAmbient);
    valueToFloats(st.material.Specular, u.materialSpecular);
    valueToFloats(st.material.Emissive, u.materialEmissive);
    colourToFloats(rs[D3DRS_AMBIENT], u.globalAmbient);
    colourToFloats(rs[D3DRS_TEXTUREFACTOR], u.textureFactor);
    const float maxSize = std::min(std::bit_cast<float>(rs[D3DRS_POINTSIZE_MAX]),
                                   deviceScale.apiPointSize(maxPointSize));
    u.pointParams[0] = std::bit_cast<float>(rs[D3DRS_POINTSIZE]);
    u.pointParams[1] = std::bit_cast<float>(rs[D3DRS_POINTSIZE_MIN]);
    u.pointParams[2] = std::max(maxSize, u.pointParams[1]);
    u.pointParams[3] = float(st.viewport.Height);
    u.pointScale[0] = std::bit_cast<float>(rs[D3DRS_POINTSCALE_A]);
    u.pointScale[1] = std::bit_cast<float>(rs[D3DRS_POINTSCALE_B]);
    u.pointScale[2] = std::bit_cast<float>(rs[D3DRS_POINTSCALE_C]);
    u.materialPower = st.material.Power;
    u.viewport[0] = float(st.viewport.X);
    u.viewport[1] = float(st.viewport.Y);
    u.viewport[2] = float(st.viewport.Width);
    u.viewport[3] = float(st.viewport.Height);
    const guardBand guard = viewportGuard();
    u.pointGuard[0] = guard.scale[0];
    u.pointGuard[1] = guard.scale[1];
    u.pointGuard[2] = guard.offset[0];
    u.pointGuard[3] = guard.offset[1];

    const D3DMATRIX& view = st.view;
    int i = 0;
    for (const auto& [index, slot] : st.lights) {
        if (!slot.enabled || i >= caps::MaxActiveLights)
            continue;
        const D3DLIGHT9& l = slot.light;
        ffLight& g = u.lights[i];
        valueToFloats(l.Diffuse, g.diffuse);
        valueToFloats(l.Specular, g.specular);
        valueToFloats(l.Ambient, g.ambient);
        // Positions and directions go to camera space, where the lighting is computed.
        const float p[3] = {l.Position.x, l.Position.y, l.Position.z};
        const float d[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
        float pv[3], dv[3];
        for (int c = 0; c < 3; ++c) {
            pv[c] = p[0] * view.m[0][c] + p[1] * view.m[1][c] + p[2] * view.m[2][c] + view.m[3][c];
            dv[c] = d[0] * view.m[0][c] + d[1] * view.m[1][c] + d[2] * view.m[2][c];
        }
        const float len = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
        for (int c = 0; c < 3; ++c) {
            g.position[c] = pv[c];
            g.direction[c] = len > 0.0f ? dv[c] / len : 0.0f;
        }
        g.type = float(l.Type);
        g.range = l.Range;
        g.attenuation[0] = l.Attenuation0;
        g.attenuation[1] = l.Attenuation1;
        g.attenuation[2] = l.Attenuation2;
        g.falloff = l.Falloff;
        g.spotCos[0] = std::cos(l.Theta * 0.5f);
        g.spotCos[1] = std::cos(l.Phi * 0.5f);
        ++i;
    }
    // The fault seam can refuse the upload, as a failed map would.
    const GLintptr offset = QEV_FAULT_RESULT(UploadUniforms)
                                ? -1
                                : uniformStream.write(gl, &u, sizeof(u), uniformAlignment);
    if (offset < 0)
        return false;
    gl.bindUniformBufferRange(0, uniformStream.name.get(), offset, sizeof(u));
    return true;
}

void device::flushRaster(bool points)
{
    const DWORD* rs = drawnState.renderStates;
    if (dirty & dirtyDepth) {
        const bool on = drawnState.depthStencil && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
        gl.depthTest(on);
        if (on) {
            gl.depthFunc(glValue(glCompareFunc, rs, D3DRS_ZFUNC));
            gl.depthMask(rs[D3DRS_ZWRITEENABLE] != FALSE);
        }
    }
    if (dirty & dirtyBlend) {
        const bool on = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
        gl.blend(on);
        if (on) {
            gl.blendFunc(glValue(glBlendFactor, rs, D3DRS_SRCBLEND),
                         glValue(glBlendFactor, rs, D3DRS_DESTBLEND));
            gl.blendEquation(glValue(glBlendEquation, rs, D3DRS_BLENDOP));
        }
    }
    if (dirty & dirtyCull) {
        // Off is tested first: GL_NONE, culling off, is 0, which glValue reads as out of range.
        const bool off = rs[D3DRS_CULLMODE] == D3DCULL_NONE;
        gl.cull(!off, off ? GL_NONE : glValue(glCullFace, rs, D3DRS_CULLMODE));
    }
    if (dirty & dirtyViewport)
        flushViewport(points);
    // Points draw through the guard band, cut back to the viewport; clears, presents and copies
    // leave the scissor off, so this is stated at every draw (the cache drops the repeats).
    if (points) {
        const D3DVIEWPORT9& v = drawnState.viewport;
        gl.scissor(true, deviceScale.gl(LONG(v.X)), deviceScale.gl(LONG(v.Y)),
                   deviceScale.gl(v.Width), deviceScale.gl(v.Height));
    } else {
        gl.scissor(false);
    }
}

void device::flushSamplers()
{
    for (int s = 0; s < caps::MaxTextureStages; ++s) {
        if (!(dirty & dirtySampler(s)))
            continue;
        const DWORD* ss = drawnState.samplerStates[s];
        glState::samplerParameters p;
        p.wrapS = glValue(glAddressMode, ss, D3DSAMP_ADDRESSU);
        p.wrapT = glValue(glAddressMode, ss, D3DSAMP_ADDRESSV);
        p.wrapR = glValue(glAddressMode, ss, D3DSAMP_ADDRESSW);
        p.mag = glValue(glMagFilter, ss, D3DSAMP_MAGFILTER);
        p.min = glMinFilter(ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER]);
        if (!p.min)
            p.min = glMinFilter(defaultSamplerState(D3DSAMP_MINFILTER),
                                defaultSamplerState(D3DSAMP_MIPFILTER));
        gl.sampler(s, p);
    }
}

HRESULT device::flushTextures(const ffKey& key)
{
    for (int s = 0; s < key.stageCount; ++s) {
        if (!key.stages[s].texture)
            continue;
        IDirect3DBaseTexture9* texture = drawnState.textures[s].get();
        const textureFacts b = describeTexture(texture);
        // A render target sampled before it was drawn into gets its storage now.
        if (b.type == texture2D)
            if (HRESULT hr = static_cast<texture2d*>(texture)->ensureStorage(); FAILED(hr))
                return hr;
        gl.bindTexture(s, b.target, b.name);
    }
    return D3D_OK;
}

namespace {

// Whether `count` items of `size` bytes from `first` items in (plus `offset` bytes) stay within
// `length` bytes; false on any overflow.
bool fits(std::uint64_t offset, std::uint64_t first, std::uint64_t count, std::uint64_t stride,
          std::uint64_t last, std::uint64_t length)
{
    // The last item needs `last` bytes of its stride, the items before it a whole stride each.
    return count == 0 || offset + (first + count - 1) * stride + last <= length;
}

// The smallest and largest index of `count` indices from `start`.
template <class index>
void indexRange(const std::uint8_t* bytes, UINT start, UINT count, std::uint32_t& low,
                std::uint32_t& high)
{
    // Needs a count above zero, since an empty range has no element to dereference; draw() returns
    // early for zero.
    const auto* p = reinterpret_cast<const index*>(bytes) + start;
    const auto [lo, hi] = std::minmax_element(p, p + count);
    low = *lo;
    high = *hi;
}

} // namespace

HRESULT device::draw(const drawCall& call)
{
    const UINT count = vertexCount(call.type, call.primitives);
    if (count == 0)
        return D3D_OK;
    vertexLayout layout;
    if (!state.currentLayout(layout))
        return D3DERR_INVALIDCALL;
    const indexBuffer* indices = state.indices.get();
    if (call.indexed && (!indices || !indices->store.name))
        return D3DERR_INVALIDCALL;
    if (HRESULT hr = checkRanges(layout, count, call); FAILED(hr))
        return hr;
    if (!foresee(layout, call) || !threaded()) {
        const HRESULT hr = run([&] { return drawGl(call, layout, count); });
        if (SUCCEEDED(hr)) {
            builtKeys.insert(nextKey);
            apiDirty = 0;
        }
        return hr;
    }
    apiDirty = 0;
    if (!call.userVertices) {
        post([this, call, layout, count] { drawGl(call, layout, count); });
        return D3D_OK;
    }
    // The caller may write its vertices again as soon as the call returns.
    const auto* bytes = static_cast<const std::uint8_t*>(call.userVertices);
    std::vector<std::uint8_t> vertices(bytes, bytes + std::size_t(count) * call.userStride);
    post([this, call, layout, count, vertices = std::move(vertices)] {
        drawCall own = call;
        own.userVertices = vertices.data();
        drawGl(own, layout, count);
    });
    return D3D_OK;
}

bool device::foresee(const vertexLayout& layout, const drawCall& call)
{
    // The key as bindState finds it on the worker, from the same state by the same rule.
    const bool points = call.type == D3DPT_POINTLIST;
    const std::uint64_t id = layoutId(layout);
    if ((apiDirty & (dirtyProgram | dirtyTextures)) || nextLayoutKey != id ||
        points != nextPoints) {
        nextKey = fixedFunctionKey(state, layout, call.type);
        nextLayoutKey = id;
        nextPoints = points;
        apiDirty |= dirtyUndrawn;
    }
    if (debugOutput && (apiDirty & dirtyUndrawn))
        reportUndrawn(layout.pretransformed);

    // What the GL part can fail on: a program's first build, a target's first storage, a
    // failure the tests armed. A buffer's first storage is made from its copy, which only a
    // waiting call may read while the program can write it.
    if (!builtKeys.count(nextKey) || QEV_FAULT_ARMED(CompileShader) ||
        QEV_FAULT_ARMED(UploadUniforms) || QEV_FAULT_ARMED(TargetStorage))
        return false;
    if (!hasStorageNow(state.renderTarget.get()) || !hasStorageNow(state.depthStencil.get()))
        return false;
    for (int s = 0; s < nextKey.stageCount; ++s)
        if (nextKey.stages[s].texture == texture2D &&
            !static_cast<texture2d*>(state.textures[s].get())->hasStorage)
            return false;
    if (!call.userVertices && !state.stream0->store.hasStorage)
        return false;
    return !call.indexed || state.indices->store.hasStorage;
}

HRESULT device::drawGl(const drawCall& call, const vertexLayout& layout, UINT count)
{
    UINT firstVertex = call.startVertex;
    if (HRESULT hr = feedVertices(call, layout, count, firstVertex); FAILED(hr))
        return hr;
    if (HRESULT hr = bindState(layout, call.type); FAILED(hr))
        return hr;
    issue(call, count, firstVertex);
    return D3D_OK;
}

HRESULT device::feedVertices(const drawCall& call, const vertexLayout& layout, UINT count,
                             UINT& firstVertex)
{
    GLuint buffer = 0;
    std::uintptr_t base = 0;
    GLsizei stride = 0;
    if (call.userVertices) {
        const GLintptr at =
            vertexStream.write(gl, call.userVertices, GLsizeiptr(count) * call.userStride, 4);
        if (at < 0)
            return E_OUTOFMEMORY;
        buffer = vertexStream.name.get();
        base = std::uintptr_t(at);
        stride = GLsizei(call.userStride);
        firstVertex = 0;
    } else {
        drawnState.stream0->store.ensureStorage(gl);
        buffer = drawnState.stream0->store.name.get();
        base = drawnState.streamOffset;
        stride = GLsizei(drawnState.streamStride);
    }

    // Attributes point into the buffer; unchanged pointers cost no call.
    auto feed = [&](int location, const vertexElement& e) {
        glState::attribute a;
        if (e.present)
            a = {true,
                 buffer,
                 e.size,
                 e.type,
                 e.normalized,
                 stride,
                 base + std::uintptr_t(e.offset)};
        gl.vertexAttribute(location, a);
    };
    feed(attrPosition, layout.position);
    feed(attrNormal, layout.normal);
    feed(attrDiffuse, layout.diffuse);
    feed(attrSpecular, layout.specular);
    feed(attrPsize, layout.psize);
    for (int i = 0; i < caps::TextureCoordinateSets; ++i)
        feed(attrTexcoord0 + i, layout.texcoord[i]);
    return D3D_OK;
}

HRESULT device::bindState(const vertexLayout& layout, D3DPRIMITIVETYPE type)
{
    const bool points = type == D3DPT_POINTLIST;
    if ((dirty & (dirtyProgram | dirtyTextures)) || layoutKey != layoutId(layout) ||
        points != lastPoints) {
        currentKey = fixedFunctionKey(drawnState, layout, type);
        layoutKey = layoutId(layout);
        if (points != lastPoints)
            dirty |= dirtyViewport; // points and the rest draw through different viewports
        lastPoints = points;
        currentProgram = &programs.get(currentKey, gl, deviceScale);
        dirty |= dirtyTextures;
    }
    if (!currentProgram->name)
        return D3DERR_DRIVERINTERNALERROR; // the program did not build (see programCache::get)
    gl.useProgram(currentProgram->name.get());

    if (dirty & dirtyFramebuffer) {
        if (HRESULT hr = flushFramebuffer(); FAILED(hr))
            return hr;
    } else {
        gl.bindDrawFramebuffer(fbo.get());
    }
    flushRaster(points);
    if (dirty & dirtySamplers)
        flushSamplers();
    if (dirty & dirtyTextures)
        if (HRESULT hr = flushTextures(currentKey); FAILED(hr))
            return hr;
    if ((dirty & (dirtyUniforms | dirtyViewport)) && !fillUniforms()) {
        // Drawing with the last draw's matrices and colours would be a wrong picture that
        // reports success: nothing is drawn, and the next draw tries the upload again.
        dirty = dirtyUniforms;
        return D3DERR_DRIVERINTERNALERROR;
    }
    dirty = 0;
    return D3D_OK;
}

void device::issue(const drawCall& call, UINT count, UINT firstVertex)
{
    const GLenum mode = glPrimitive(call.type); // GL_POINTS is 0
    if (!call.indexed) {
        QEV_GL(glDrawArrays(mode, GLint(firstVertex), GLsizei(count)));
        return;
    }
    indexBuffer* indices = drawnState.indices.get();
    indices->store.ensureStorage(gl);
    gl.bindElementBuffer(indices->store.name.get());
    const bool wide = indices->format == D3DFMT_INDEX32;
    const std::uintptr_t first = std::uintptr_t(call.startIndex) * (wide ? 4u : 2u);
    const GLenum indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    QEV_GL(glDrawElementsBaseVertex(mode, GLsizei(count), indexType,
                                    reinterpret_cast<const void*>(first), call.baseVertex));
}

HRESULT device::checkRanges(const vertexLayout& layout, UINT count, const drawCall& call) const
{
    if (call.userVertices)
        return D3D_OK; // the draw copies exactly `count` vertices of its own
    const vertexBuffer* stream0 = state.stream0.get();
    // A locked buffer is the caller's until Unlock (GL draws from no mapped buffer).
    if (!stream0 || !stream0->store.name || state.streamStride == 0 || stream0->store.locked())
        return D3DERR_INVALIDCALL;
    const std::uint64_t length = stream0->store.length;
    const std::uint64_t stride = state.streamStride, last = std::uint64_t(layout.size);
    if (!call.indexed)
        return fits(state.streamOffset, call.startVertex, count, stride, last, length)
                   ? D3D_OK
                   : D3DERR_INVALIDCALL;

    // The indices drawn lie within the index buffer, and the vertices they name (base vertex
    // added) within the vertex buffer: GL would read past either unchecked.
    const indexBuffer* ib = state.indices.get();
    if (ib->store.locked())
        return D3DERR_INVALIDCALL;
    const bool wide = ib->format == D3DFMT_INDEX32;
    const std::uint8_t* bytes = ib->store.shadow.get();
    if (!fits(0, call.startIndex, count, wide ? 4 : 2, wide ? 4 : 2, ib->store.length))
        return D3DERR_INVALIDCALL;
    std::uint32_t low = 0, high = 0;
    if (wide)
        indexRange<std::uint32_t>(bytes, call.startIndex, count, low, high);
    else
        indexRange<std::uint16_t>(bytes, call.startIndex, count, low, high);
    const std::int64_t first = std::int64_t(low) + call.baseVertex;
    const std::int64_t end = std::int64_t(high) + call.baseVertex + 1;
    if (first < 0 || !fits(state.streamOffset, std::uint64_t(first), std::uint64_t(end - first),
                           stride, last, length))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

void device::reportUndrawn(bool pretransformed)
{
    undrawn.clear();
    state.undrawnStates(nextKey.stageCount, pretransformed, undrawn);
    for (const undrawnState& u : undrawn) {
        const std::string line = "Direct3D 9 stand-in: " +
                                 (u.stage >= 0 ? "stage " + std::to_string(u.stage) + " " : "") +
                                 u.name + " = " + std::to_string(u.value) +
                                 " is stored but not drawn\n";
        if (reported.insert(line.substr(0, line.find(" = "))).second)
            OutputDebugStringA(line.c_str());
    }
}

std::uint64_t device::layoutId(const vertexLayout& layout) const
{
    // Enough of the layout to tell whether the key's vertex part can change.
    std::uint64_t id = layout.pretransformed ? 1 : 0;
    id |= std::uint64_t(layout.normal.present) << 1;
    id |= std::uint64_t(layout.diffuse.present) << 2;
    id |= std::uint64_t(layout.specular.present) << 3;
    id |= std::uint64_t(layout.psize.present) << 4;
    // Four bits per coordinate set from bit 8 up, zero when absent. Diffuse plus a two-component
    // first set gives 0x204.
    int shift = 8;
    for (const vertexElement& set : layout.texcoord) {
        if (set.present)
            id |= std::uint64_t(set.size & 0xF) << shift;
        shift += 4;
    }
    return id;
}

} // namespace qev_d3d9
