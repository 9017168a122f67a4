// The device: the API state (apistate.h), the GL context and the draw path that turns the dirty
// parts of that state into GL state.
//
// Each device owns a GL context; every API call that reaches GL first makes its device's context
// current (`activate`), so several devices can live side by side on one thread. The API entries
// (api.cpp) check their arguments and forward here; the state changes only through apiState's
// setters (`set`), which report the dirty groups a draw then binds.
#pragma once

#include "platform/d3d9/apistate.h"
#include "platform/d3d9/caps.h"
#include "platform/d3d9/d3d9.h"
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

#include <set>
#include <string>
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

class device final : public IDirect3DDevice9 {
public:
    // Creates the context on `window` and the implicit back buffer and depth buffer; fills the
    // defaults the API gives a new device. Returns a failure result when no context can be made.
    static HRESULT create(HWND window, D3DPRESENT_PARAMETERS& pp, device** out);
    ~device() override;

    static device* current(); // the device whose context is current, or null
    void activate();          // makes this device's context current

    // [SECTION] The API state: read it, change it through its setters
    const apiState& api() const { return state; }
    template <class... Params, class... Args>
    void set(unsigned (apiState::*setter)(Params...), Args&&... args)
    {
        dirty |= (state.*setter)(std::forward<Args>(args)...);
    }
    // A state block's state onto the device: the next draw binds everything again.
    void applyBlock(const apiState& saved)
    {
        state.copyBlockState(saved);
        dirty = dirtyAll;
    }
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
    glState& glCache() { return gl; }
    void adopt(deviceChild* child) { children.insert(child); }
    void disown(deviceChild* child) { children.erase(child); }
    // Binds `s` as the read framebuffer's colour; false when that cannot be read.
    bool bindForRead(surface* s);
    // Reads a colour surface's pixels as drawn (at the scale it is stored at), rows top first, in
    // its format's transfer layout; false when it cannot be read.
    bool readPixels(surface* s, void* out);
    // GetRenderTargetData behind the API (arguments checked).
    HRESULT copyToSystemMemory(surface* target, surface* dest);
    int compiledPrograms() const { return programs.compiled(); }
    memoryUse memory() const; // what the device and its objects hold (inspect.h)
    int failedPrograms() const { return programs.failed(); }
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
    unsigned dirty = dirtyAll; // dirtyGroup bits the next draw binds
    D3DPRESENT_PARAMETERS presentParameters{};
    bool inScene = false;
    bool debugOutput = false;       // QEV_D3D9_DEBUG: say which states are not drawn
    std::set<std::string> reported; // the states already named
    std::vector<undrawnState> undrawn;

    // [SECTION] GL side
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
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
