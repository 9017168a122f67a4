// The API's state, stored raw as the API defines it: render states, texture-stage states,
// sampler states, transforms, lights, material, the bound objects and the viewport.
//
// Usage: the device holds one apiState. `reset` gives the values a new device has (the defaults
// table in apistate.cpp). Each setter stores its value and returns the dirty groups it changed,
// 0 when the value was already there; the device adds them to what its next draw binds. The
// setters take arguments the API entry has already checked. Nothing here touches GL.
#pragma once

#include "platform/d3d9/caps.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/ref.h"
#include "platform/d3d9/resources.h"
#include "platform/d3d9/vertexlayout.h"

#include <cstdint>
#include <map>
#include <vector>

namespace qev_d3d9 {

// The parts of GL state a draw binds; a setter reports which of them its change touched.
enum dirtyGroup : unsigned {
    dirtyFramebuffer = 1u << 0,
    dirtyViewport = 1u << 1,
    dirtyDepth = 1u << 2,
    dirtyBlend = 1u << 3,
    dirtyCull = 1u << 4,
    dirtyProgram = 1u << 5,  // anything in the fixed-function key
    dirtyUniforms = 1u << 6, // anything in the uniform block, lights included
    dirtyUndrawn = 1u << 7,  // a state with values the stand-in does not draw (debug output)
    dirtyTextures = 1u << 9,
    dirtySamplers = 0xFFu << 16, // one bit per sampler, see dirtySampler
    dirtyAll = 0xFFFFFFFFu,
};
static_assert(caps::MaxTextureStages <= 8, "one dirty bit per sampler in dirtySamplers");

constexpr unsigned dirtySampler(int sampler)
{
    return 1u << (16 + sampler);
}

// A render state or texture-stage state as the stand-in knows it (the tables in apistate.cpp):
// its name, the value a new device gives it, the dirty groups a change marks, and which values
// the draw path draws. `isDrawn` is null when every value is drawn; otherwise it tells a drawn
// value from one that is stored (and read back) but not drawn.
struct stateRow {
    DWORD state;
    const char* name;
    DWORD initial;
    unsigned dirty;
    bool (*isDrawn)(DWORD value, DWORD initial);
};
// The row of a state, or null for one the stand-in only stores.
const stateRow* renderStateRow(D3DRENDERSTATETYPE state);
const stateRow* stageStateRow(D3DTEXTURESTAGESTATETYPE type);
// `isDrawn` of the states drawn only at their initial value (fog, stencil, alpha test, ...).
bool atInitial(DWORD value, DWORD initial);

// A state whose value the stand-in does not draw; stage -1 for a render state.
struct undrawnState {
    const char* name;
    int stage;
    DWORD value;
};

struct lightSlot {
    D3DLIGHT9 light;
    bool enabled;
};

struct apiState {
    // [SECTION] The state, raw
    DWORD renderStates[caps::RenderStateCount] = {};
    DWORD stageStates[caps::MaxTextureStages][caps::StageStateCount] = {};
    DWORD samplerStates[caps::MaxTextureStages][caps::SamplerStateCount] = {};
    D3DMATRIX world{}, view{}, projection{};
    D3DMATRIX textureMatrices[caps::MaxTextureStages] = {};
    D3DMATERIAL9 material{};
    std::map<DWORD, lightSlot> lights; // every light ever set, by index
    ref<IDirect3DBaseTexture9> textures[caps::MaxTextureStages];
    textureType textureTypes[caps::MaxTextureStages] = {}; // of `textures`, noted when set
    ref<surface> renderTarget;
    ref<surface> depthStencil;
    D3DVIEWPORT9 viewport{};
    DWORD fvf = 0;
    ref<vertexDeclaration> declaration;
    ref<vertexBuffer> stream0;
    UINT streamOffset = 0, streamStride = 0;
    ref<indexBuffer> indices;

    // [SECTION] Defaults and lifetime
    // The values a new device has: the defaults table, the back buffer as render target and
    // the automatic depth buffer, if any, as depth-stencil surface (which also turns ZENABLE on).
    void reset(surface* backBuffer, surface* autoDepth);
    // Drops every reference the state holds (the device is going).
    void releaseObjects();
    // Makes the state's references holds (refCounted::hold): the worker's copy of the state.
    void holdInternally();
    // Everything of `from` that a state block holds: all but the render target and the
    // depth-stencil surface, with references of this state's own.
    void copyBlockState(const apiState& from);

    // [SECTION] Setters: each stores its value and returns the dirty groups it changed
    unsigned setRenderState(D3DRENDERSTATETYPE state, DWORD value);
    unsigned setTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    unsigned setSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    unsigned setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& m);
    unsigned setMaterial(const D3DMATERIAL9& m);
    unsigned setTexture(DWORD stage, IDirect3DBaseTexture9* texture);
    unsigned setLight(DWORD index, const D3DLIGHT9& light);
    unsigned lightEnable(DWORD index, bool enable);
    unsigned setRenderTarget(surface* target); // also resets the viewport to the whole target
    unsigned setDepthStencil(surface* depth);
    unsigned setViewport(const D3DVIEWPORT9& v);
    unsigned setFvf(DWORD format);                 // a format replaces the declaration
    unsigned setDeclaration(vertexDeclaration* d); // a declaration replaces the format
    unsigned setStreamSource(vertexBuffer* buffer, UINT offset, UINT stride);
    unsigned setIndices(indexBuffer* buffer);

    // [SECTION] Reading
    // The matrix slot of a transform state, or null for one the stand-in does not keep.
    D3DMATRIX* transformSlot(D3DTRANSFORMSTATETYPE state);
    const D3DMATRIX* transformSlot(D3DTRANSFORMSTATETYPE state) const;
    // The layout of the vertices the next draw reads: the declaration's, else the format's.
    bool currentLayout(vertexLayout& layout) const;
    int enabledLights() const;
    // Appends the render states, and the states of the first `stages` texture stages, whose
    // values are not drawn; coordinate generation counts as drawn for pre-transformed vertices.
    void undrawnStates(int stages, bool pretransformed, std::vector<undrawnState>& out) const;
};

// The value a new device gives a render state (the defaults table's, else 0).
DWORD defaultRenderState(D3DRENDERSTATETYPE state);
// The value a new device gives a sampler state.
DWORD defaultSamplerState(D3DSAMPLERSTATETYPE type);

} // namespace qev_d3d9
