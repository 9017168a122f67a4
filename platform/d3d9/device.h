// The device: the API state (apistate.h), the GL context and the draw path that turns the dirty
// parts of that state into GL state.
//
// Each device owns a GL context and a command stream (commandstream.h). The API side runs on the
// program's thread: it checks arguments, keeps the API state that Get* calls and checks read, and
// posts the GL work; the GL side runs the commands on the stream's worker, where the context is
// current, against a copy of the API state (`drawnState`) that the same setters keep, in order.
// A draw, clear or upload whose result is certain is posted and returns at once; one that may fail
// in GL (a program not built yet, storage not made yet, a failure the tests armed) waits for its
// result, so every call returns what it would without the worker. Without a worker the commands
// run at once and a device's context is made current at each call that reaches GL (`activate`),
// so several devices can live side by side on one thread.
#pragma once

#include "platform/d3d9/apistate.h"
#include "platform/d3d9/caps.h"
#include "platform/d3d9/commandstream.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/ffkey.h"
#include "platform/d3d9/fixedfunction.h"
#include "platform/d3d9/globject.h"
#include "platform/d3d9/glstate.h"
#include "platform/d3d9/inspect.h"
#include "platform/d3d9/pixelscale.h"
#include "platform/d3d9/ref.h"
#include "platform/d3d9/resources.h"
#include "platform/d3d9/stream.h"
#include "platform/d3d9/vertexlayout.h"

#include <SDL.h>

#include <concepts>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qev_d3d9 {

// One draw as its API entry describes it.
struct drawCall {
    D3DPRIMITIVETYPE type;
    UINT primitives;
    const void* userVertices = nullptr; // DrawPrimitiveUP's vertices; null: stream 0
    UINT userStride = 0;
    UINT startVertex = 0;
    bool indexed = false; // reads the index buffer from startIndex, baseVertex added
    UINT startIndex = 0;
    INT baseVertex = 0;
};

// A command's own copy of a setter's argument: the value, or a reference to the object, which then
// lives until the worker has bound it.
template <class T>
struct argCopy {
    T value;
    T get() const { return value; }
};
template <std::derived_from<refCounted> T>
struct argCopy<T*> {
    explicit argCopy(T* p) : object(p)
    {
        if (object)
            object->hold();
    }
    argCopy(const argCopy& o) : argCopy(o.object) {}
    argCopy& operator=(const argCopy&) = delete;
    ~argCopy()
    {
        if (object)
            object->unhold();
    }
    T* get() const { return object; }
    T* object;
};

class device final : public IDirect3DDevice9 {
public:
    // Creates the context on `window` and the implicit back buffer and depth buffer; fills the
    // defaults the API gives a new device. Returns a failure result when no context can be made.
    static HRESULT create(HWND window, D3DPRESENT_PARAMETERS& pp, device** out);
    ~device() override;

    static device* current(); // the device last called, or null
    void activate();          // without a worker: makes this device's context current

    // [SECTION] The command stream
    bool threaded() const { return commands.threaded(); }
    // GL work after everything posted before it; `run` waits for its result.
    std::uint64_t post(commandStream::command c) { return commands.post(std::move(c)); }
    template <class F>
    auto run(F&& f)
    {
        activate();
        return commands.run(std::forward<F>(f));
    }
    // Waits for everything posted, and destroys the objects the worker let go of last.
    void finish();

    // [SECTION] The API state: read it, change it through its setters
    const apiState& api() const { return state; }
    template <class... Params, class... Args>
    void set(unsigned (apiState::*setter)(Params...), Args&&... args)
    {
        apiDirty |= (state.*setter)(args...);
        post([this, setter, ... held = argCopy<std::decay_t<Args>>{args}] {
            dirty |= (drawnState.*setter)(held.get()...);
        });
    }
    // A state block's state onto the device: the next draw binds everything again.
    void applyBlock(const apiState& saved);
    const D3DPRESENT_PARAMETERS& presentation() const { return presentParameters; }
    surface* backBufferSurface() const { return backBuffer.get(); }
    bool beginScene(); // false when a scene is already open
    bool endScene();   // false when no scene is open

    // [SECTION] Operations behind the API (arguments checked by the API entry)
    HRESULT clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil);
    // The back buffer (or the source rectangle of it, in its own pixels) into the window's client
    // area (or the destination rectangle there), stretched to fit.
    HRESULT present(const RECT* source, const RECT* dest);
    // One colour render target's rectangle into another's (checked by the API entry).
    HRESULT stretchRect(surface* from, const RECT* fromRect, surface* to, const RECT* toRect,
                        D3DTEXTUREFILTERTYPE filter);
    HRESULT draw(const drawCall& call);

    // [SECTION] For the device's own objects
    glState& glCache() { return gl; } // on the worker
    // A buffer's Lock and Unlock behind the API. A lock of a buffer with a copy is the program's
    // thread's alone; the last Unlock then posts the locked part (see unlockBuffer). Without a
    // copy the lock maps the GL storage, on the worker.
    HRESULT lockBuffer(bufferStore& store, UINT offset, UINT size, void** data, DWORD flags);
    HRESULT unlockBuffer(refCounted* buffer, bufferStore& store);
    void adopt(deviceChild* child) { children.insert(child); }
    void disown(deviceChild* child) { children.erase(child); }
    // Binds `s` as the read framebuffer's colour; false when that cannot be read.
    bool bindForRead(surface* s);
    // Reads a colour surface's pixels as drawn (at the scale it is stored at), rows top first, in
    // its format's transfer layout; false when it cannot be read.
    bool readPixels(surface* s, void* out);
    // GetRenderTargetData behind the API (arguments checked).
    HRESULT copyToSystemMemory(surface* target, surface* dest);
    int compiledPrograms()
    {
        return run([&] { return programs.compiled(); });
    }
    memoryUse memory(); // what the device and its objects hold (inspect.h)
    int failedPrograms()
    {
        return run([&] { return programs.failed(); });
    }
    const pixelScale& scale() const { return deviceScale; } // API pixels in GL (pixelscale.h)
    // The scale a surface of this usage is stored at: render targets are drawn into at the
    // device's scale; the program's own texels keep their size.
    pixelScale scaleFor(DWORD usage) const
    {
        return (usage & D3DUSAGE_RENDERTARGET) ? deviceScale : pixelScale{};
    }

private:
    device() = default;
    void initGl();
    // The GL side of the calls (on the worker).
    HRESULT clearGl(const std::vector<D3DRECT>& rects, DWORD flags, D3DCOLOR colour, float z,
                    DWORD stencil);
    struct swap {
        bool whole = true; // the whole back buffer; else `source`
        RECT source{};
        windowRect to{};
        int drawableWidth = 0, drawableHeight = 0;
    };
    HRESULT presentGl(const swap& p);
    HRESULT drawGl(const drawCall& call, const vertexLayout& layout, UINT count);
    // The API side of a draw: the program's key as the worker will find it, the debug output, and
    // whether the GL part is certain to succeed (else the draw waits for its result).
    bool foresee(const vertexLayout& layout, const drawCall& call);
    HRESULT flushFramebuffer();
    guardBand viewportGuard() const; // the viewport points draw through
    void flushViewport(bool points);
    void flushRaster(bool points);
    void flushSamplers();
    HRESULT flushTextures(const ffKey& key);
    bool fillUniforms(); // false when the block could not be uploaded
    // D3DERR_INVALIDCALL when the draw's vertices or indices run past their buffers.
    HRESULT checkRanges(const vertexLayout& layout, UINT count, const drawCall& call) const;
    // The draw's parts: its vertices fed to the attributes (`firstVertex` becomes 0 for a copy
    // of user memory), the program and the dirty state bound, and the GL draw.
    HRESULT feedVertices(const drawCall& call, const vertexLayout& layout, UINT count,
                         UINT& firstVertex);
    HRESULT bindState(const vertexLayout& layout, D3DPRIMITIVETYPE type);
    void issue(const drawCall& call, UINT count, UINT firstVertex);
    // Writes one debug line for each state met for the first time at a value not drawn.
    void reportUndrawn(bool pretransformed);
    std::uint64_t layoutId(const vertexLayout& layout) const;

    // [SECTION] API side
    apiState state;
    unsigned apiDirty = dirtyAll; // what changed since the last draw, as `dirty` on the GL side
    D3DPRESENT_PARAMETERS presentParameters{};
    bool inScene = false;
    bool debugOutput = false;       // QEV_D3D9_DEBUG: say which states are not drawn
    std::set<std::string> reported; // the states already named
    std::vector<undrawnState> undrawn;
    ffKey nextKey; // the key the next draw's program has
    std::uint64_t nextLayoutKey = ~0ull;
    bool nextPoints = false;
    std::unordered_set<ffKey, ffKeyHash> builtKeys; // programs known to have built
    std::uint64_t lastPresent = 0;                  // the stream's number of the last Present
    laterDeletes deletes;                           // what the worker let go of last
    commandStream commands;

    // [SECTION] GL side
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    apiState drawnState;       // the API state as of the command the worker runs
    unsigned dirty = dirtyAll; // dirtyGroup bits the next draw binds
    glState gl;
    // GL names the device owns; deleted in the destructor before the context goes.
    glVertexArray vao;
    glFramebuffer fbo;     // draws: the render target and depth-stencil surface
    glFramebuffer readFbo; // presents and read-backs
    glFramebuffer copyFbo; // the destination of StretchRect
    glSampler samplerObjects[caps::MaxTextureStages];
    ref<surface> backBuffer;
    ref<surface> autoDepth;
    float maxPointSize = 1.0f; // GL pixels
    GLint maxViewport[2] = {4096, 4096};
    pixelScale deviceScale; // the render scale the device was created with
    programCache programs;
    streamBuffer uniformStream;
    streamBuffer vertexStream;
    GLsizeiptr uniformAlignment = 256;
    ffUniforms uniforms{};
    ffKey currentKey;
    const ffProgram* currentProgram = nullptr;
    std::uint64_t layoutKey = ~0ull;
    bool lastPoints = false;
    std::set<deviceChild*> children;
};

} // namespace qev_d3d9
