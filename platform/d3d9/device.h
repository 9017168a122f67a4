// The device: the API's state stored raw, as the API defines it, and the draw path that turns
// the dirty parts of it into GL state.
//
// Set* calls store the value and mark a dirty group; a draw binds only the dirty groups. Each
// device owns a GL context; every API call that reaches GL first makes its device's context
// current (`activate`), so several devices can live side by side on one thread.
#pragma once

#include "platform/d3d9/caps.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/fixedfunction.h"
#include "platform/d3d9/globject.h"
#include "platform/d3d9/glstate.h"
#include "platform/d3d9/pixelscale.h"
#include "platform/d3d9/resources.h"
#include "platform/d3d9/stream.h"
#include "platform/d3d9/vertexlayout.h"

#include <SDL.h>

#include <map>
#include <set>

namespace qev_d3d9 {

class device final : public IDirect3DDevice9 {
public:
    // Creates the context on `window` and the implicit back buffer and depth buffer; fills the
    // defaults the API gives a new device. Returns a failure result when no context can be made.
    static HRESULT create(HWND window, D3DPRESENT_PARAMETERS& pp, device** out);
    ~device() override;

    static device* live(); // the device whose context is current, or null

    // [SECTION] API state, raw
    DWORD renderStates[caps::RenderStateCount] = {};
    DWORD stageStates[caps::MaxTextureStages][caps::StageStateCount] = {};
    DWORD samplerStates[caps::MaxTextureStages][caps::SamplerStateCount] = {};
    D3DMATRIX world{}, view{}, projection{};
    D3DMATRIX textureMatrices[caps::MaxTextureStages] = {};
    D3DMATERIAL9 material{};
    struct lightSlot {
        D3DLIGHT9 light;
        bool enabled;
    };
    std::map<DWORD, lightSlot> lights;
    IDirect3DBaseTexture9* textures[caps::MaxTextureStages] = {};
    surface* renderTarget = nullptr;
    surface* depthStencil = nullptr;
    D3DVIEWPORT9 viewport{};
    DWORD fvf = 0;
    vertexDeclaration* declaration = nullptr;
    vertexBuffer* stream0 = nullptr;
    UINT streamOffset = 0, streamStride = 0;
    indexBuffer* indices = nullptr;
    D3DPRESENT_PARAMETERS presentParameters{};

    // [SECTION] Dirty groups
    enum dirtyBit : unsigned {
        dirtyFramebuffer = 1u << 0,
        dirtyViewport = 1u << 1,
        dirtyDepth = 1u << 2,
        dirtyBlend = 1u << 3,
        dirtyCull = 1u << 4,
        dirtyProgram = 1u << 5,   // anything in the fixed-function key
        dirtyUniforms = 1u << 6,  // anything in the uniform block, lights included
        dirtySamplers = 1u << 8,
        dirtyTextures = 1u << 9,
        dirtyAll = 0xFFFFFFFFu,
    };
    unsigned dirty = dirtyAll;

    // [SECTION] GL side
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    glState gl;
    // GL names the device owns; deleted in the destructor before the context goes.
    glVertexArray vao;
    glFramebuffer fbo;     // draws: the render target and depth-stencil surface
    glFramebuffer readFbo; // presents and read-backs
    glSampler samplerObjects[caps::MaxTextureStages];
    struct samplerParams {
        GLenum wrapS = 0, wrapT = 0, wrapR = 0, mag = 0, min = 0;
    } samplerCache[caps::MaxTextureStages];
    unsigned samplerDirty = 0xFF;
    GLuint fboColour = 0, fboDepth = 0; // what the draw framebuffer has attached
    int fboColourLevel = 0;
    GLenum fboDepthAttachment = 0;
    GLuint readColour = 0;
    int readLevel = 0;
    surface* backBuffer = nullptr;
    surface* autoDepth = nullptr;
    float maxPointSize = 1.0f; // GL pixels
    pixelScale pixels;         // the render scale the device was created with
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
    bool inScene = false;

    // LOCALVIEWER: not part of the declared subset, but read by specular lighting.
    static constexpr D3DRENDERSTATETYPE localViewerState = static_cast<D3DRENDERSTATETYPE>(142);

    // [SECTION] Operations behind the API
    void activate(); // makes this device's context current
    HRESULT setRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT setTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT setSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    D3DMATRIX* transformSlot(D3DTRANSFORMSTATETYPE state);
    HRESULT setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m);
    HRESULT setTexture(DWORD stage, IDirect3DBaseTexture9* texture);
    HRESULT setLight(DWORD index, const D3DLIGHT9* light);
    HRESULT lightEnable(DWORD index, BOOL enable);
    HRESULT setRenderTarget(DWORD index, IDirect3DSurface9* target);
    HRESULT setDepthStencil(IDirect3DSurface9* depth);
    HRESULT setViewport(const D3DVIEWPORT9* v);
    HRESULT clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                  DWORD stencil);
    HRESULT present();
    // Draws from user memory when userVertices is set, else from stream 0; indexed draws read
    // the index buffer from startIndex with baseVertex added.
    HRESULT draw(D3DPRIMITIVETYPE type, UINT primitives, const void* userVertices, UINT userStride,
                 UINT startVertex, bool indexed, UINT startIndex, INT baseVertex);

    // A texture or renderbuffer is being deleted: the framebuffers no longer hold it.
    void forgetAttachment(GLuint name);
    // Binds `s` as the read framebuffer's colour; false when that cannot be read.
    bool bindForRead(surface* s);

private:
    device() = default;
    void initGl();
    void setDefaults();
    void flushFramebuffer();
    void flushViewport();
    void flushRaster();
    void flushSamplers();
    void flushTextures(const ffKey& key);
    void fillUniforms();
    bool currentLayout(vertexLayout& layout) const;
    ffKey buildKey(const vertexLayout& layout, D3DPRIMITIVETYPE type) const;
    std::uint64_t layoutId(const vertexLayout& layout) const;
};

// The texture a stage samples, as the draw path needs it: GL target and name (0: none).
struct boundTexture {
    GLenum target = 0;
    GLuint name = 0;
    UINT levels = 1;
};
boundTexture describeTexture(IDirect3DBaseTexture9* texture);

} // namespace qev_d3d9
