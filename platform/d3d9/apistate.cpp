// The API's state: the defaults a new device has, and the setters with the dirty groups each
// change touches.
//
// Index: [SECTION] Defaults, [SECTION] Setters, [SECTION] Reading.
#include "platform/d3d9/apistate.h"

#include "platform/d3d9/stageops.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace qev_d3d9 {

// [SECTION] Defaults and drawing
//
// One row per state the stand-in knows: its name, the value a new device gives it, the dirty
// groups a change marks, and which of its values the draw path draws. A value the stand-in does
// not draw is still stored and returned by the getter, as the API does; a device with the debug
// output on (see device.h) says so once. A render state not listed starts at 0, marks nothing
// and counts as drawn.

bool atInitial(DWORD value, DWORD initial)
{
    return value == initial;
}

namespace {

// Operations and arguments as their rows in stageops.h have them.
bool operationIsDrawn(DWORD op, DWORD)
{
    return stageOperationOf(op).drawn;
}

bool argumentIsDrawn(DWORD arg, DWORD)
{
    return drawnArgument(arg);
}

// Results go to the current colour; there is no temporary register.
bool drawnResult(DWORD arg, DWORD)
{
    return arg == D3DTA_CURRENT;
}

// A vertex's own set, or the camera-space normal or position; no reflection vector or sphere map.
bool drawnCoordinateIndex(DWORD tci, DWORD)
{
    const DWORD generation = tci & coordinateGenerationMask;
    return generation == D3DTSS_TCI_PASSTHRU || generation == D3DTSS_TCI_CAMERASPACENORMAL ||
           generation == D3DTSS_TCI_CAMERASPACEPOSITION;
}

#define QEV_STATE(state) state, #state

constexpr DWORD allChannels = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                              D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA;

// ZENABLE follows the automatic depth buffer: on when there is one (see apiState::reset).
const stateRow renderStateRows[] = {
    {QEV_STATE(D3DRS_ZENABLE), D3DZB_FALSE, dirtyDepth, nullptr},
    {QEV_STATE(D3DRS_FILLMODE), D3DFILL_SOLID, 0, atInitial},
    {QEV_STATE(D3DRS_SHADEMODE), D3DSHADE_GOURAUD, 0, atInitial},
    {QEV_STATE(D3DRS_ZWRITEENABLE), TRUE, dirtyDepth, nullptr},
    {QEV_STATE(D3DRS_ALPHATESTENABLE), FALSE, 0, atInitial},
    {QEV_STATE(D3DRS_LASTPIXEL), TRUE, 0, nullptr},
    {QEV_STATE(D3DRS_SRCBLEND), D3DBLEND_ONE, dirtyBlend, nullptr},
    {QEV_STATE(D3DRS_DESTBLEND), D3DBLEND_ZERO, dirtyBlend, nullptr},
    {QEV_STATE(D3DRS_CULLMODE), D3DCULL_CCW, dirtyCull, nullptr},
    {QEV_STATE(D3DRS_ZFUNC), D3DCMP_LESSEQUAL, dirtyDepth, nullptr},
    {QEV_STATE(D3DRS_ALPHAREF), 0, 0, atInitial},
    {QEV_STATE(D3DRS_ALPHAFUNC), D3DCMP_ALWAYS, 0, atInitial},
    {QEV_STATE(D3DRS_ALPHABLENDENABLE), FALSE, dirtyBlend, nullptr},
    {QEV_STATE(D3DRS_FOGENABLE), FALSE, 0, atInitial},
    {QEV_STATE(D3DRS_SPECULARENABLE), FALSE, dirtyProgram, nullptr},
    {QEV_STATE(D3DRS_FOGCOLOR), 0, 0, atInitial},
    {QEV_STATE(D3DRS_FOGTABLEMODE), D3DFOG_NONE, 0, atInitial},
    {QEV_STATE(D3DRS_FOGSTART), std::bit_cast<DWORD>(0.0f), 0, atInitial},
    {QEV_STATE(D3DRS_FOGEND), std::bit_cast<DWORD>(1.0f), 0, atInitial},
    {QEV_STATE(D3DRS_FOGDENSITY), std::bit_cast<DWORD>(1.0f), 0, atInitial},
    {QEV_STATE(D3DRS_RANGEFOGENABLE), FALSE, 0, atInitial},
    {QEV_STATE(D3DRS_STENCILENABLE), FALSE, 0, atInitial},
    {QEV_STATE(D3DRS_STENCILFAIL), D3DSTENCILOP_KEEP, 0, atInitial},
    {QEV_STATE(D3DRS_STENCILZFAIL), D3DSTENCILOP_KEEP, 0, atInitial},
    {QEV_STATE(D3DRS_STENCILPASS), D3DSTENCILOP_KEEP, 0, atInitial},
    {QEV_STATE(D3DRS_STENCILFUNC), D3DCMP_ALWAYS, 0, atInitial},
    {QEV_STATE(D3DRS_STENCILREF), 0, 0, atInitial},
    {QEV_STATE(D3DRS_STENCILMASK), 0xFFFFFFFF, 0, atInitial},
    {QEV_STATE(D3DRS_STENCILWRITEMASK), 0xFFFFFFFF, 0, atInitial},
    {QEV_STATE(D3DRS_TEXTUREFACTOR), 0xFFFFFFFF, dirtyUniforms, nullptr},
    {QEV_STATE(D3DRS_CLIPPING), TRUE, 0, nullptr},
    {QEV_STATE(D3DRS_LIGHTING), TRUE, dirtyProgram, nullptr},
    {QEV_STATE(D3DRS_AMBIENT), 0, dirtyUniforms, nullptr},
    {QEV_STATE(D3DRS_FOGVERTEXMODE), D3DFOG_NONE, 0, atInitial},
    {QEV_STATE(D3DRS_COLORVERTEX), TRUE, dirtyProgram, nullptr},
    {QEV_STATE(D3DRS_LOCALVIEWER), TRUE, dirtyProgram, nullptr},
    {QEV_STATE(D3DRS_NORMALIZENORMALS), FALSE, dirtyProgram, nullptr},
    {QEV_STATE(D3DRS_DIFFUSEMATERIALSOURCE), D3DMCS_COLOR1, dirtyProgram, nullptr},
    {QEV_STATE(D3DRS_SPECULARMATERIALSOURCE), D3DMCS_COLOR2, dirtyProgram, nullptr},
    {QEV_STATE(D3DRS_AMBIENTMATERIALSOURCE), D3DMCS_MATERIAL, dirtyProgram, nullptr},
    {QEV_STATE(D3DRS_EMISSIVEMATERIALSOURCE), D3DMCS_MATERIAL, dirtyProgram, nullptr},
    {QEV_STATE(D3DRS_POINTSIZE), std::bit_cast<DWORD>(1.0f), dirtyUniforms, nullptr},
    {QEV_STATE(D3DRS_POINTSIZE_MIN), std::bit_cast<DWORD>(1.0f), dirtyUniforms, nullptr},
    {QEV_STATE(D3DRS_POINTSPRITEENABLE), FALSE, dirtyProgram, nullptr},
    {QEV_STATE(D3DRS_POINTSCALEENABLE), FALSE, dirtyProgram, nullptr},
    {QEV_STATE(D3DRS_POINTSCALE_A), std::bit_cast<DWORD>(1.0f), dirtyUniforms, nullptr},
    {QEV_STATE(D3DRS_POINTSCALE_B), std::bit_cast<DWORD>(0.0f), dirtyUniforms, nullptr},
    {QEV_STATE(D3DRS_POINTSCALE_C), std::bit_cast<DWORD>(0.0f), dirtyUniforms, nullptr},
    // No multisampled buffers exist, so multisampling has nothing to act on, as in the API.
    {QEV_STATE(D3DRS_MULTISAMPLEANTIALIAS), TRUE, 0, nullptr},
    {QEV_STATE(D3DRS_MULTISAMPLEMASK), 0xFFFFFFFF, 0, nullptr},
    {QEV_STATE(D3DRS_POINTSIZE_MAX), std::bit_cast<DWORD>(64.0f), dirtyUniforms, nullptr},
    {QEV_STATE(D3DRS_COLORWRITEENABLE), allChannels, 0, atInitial},
    {QEV_STATE(D3DRS_BLENDOP), D3DBLENDOP_ADD, dirtyBlend, nullptr},
    {QEV_STATE(D3DRS_ANTIALIASEDLINEENABLE), FALSE, 0, atInitial},
};

// Every stage but the first starts disabled; stage i reads texture-coordinate set i (see reset).
// Every stage state is part of the fixed-function key.
const stateRow stageStateRows[] = {
    {QEV_STATE(D3DTSS_COLOROP), D3DTOP_DISABLE, dirtyProgram, operationIsDrawn},
    {QEV_STATE(D3DTSS_COLORARG1), D3DTA_TEXTURE, dirtyProgram, argumentIsDrawn},
    {QEV_STATE(D3DTSS_COLORARG2), D3DTA_CURRENT, dirtyProgram, argumentIsDrawn},
    {QEV_STATE(D3DTSS_ALPHAOP), D3DTOP_DISABLE, dirtyProgram, operationIsDrawn},
    {QEV_STATE(D3DTSS_ALPHAARG1), D3DTA_TEXTURE, dirtyProgram, argumentIsDrawn},
    {QEV_STATE(D3DTSS_ALPHAARG2), D3DTA_CURRENT, dirtyProgram, argumentIsDrawn},
    {QEV_STATE(D3DTSS_TEXCOORDINDEX), 0, dirtyProgram, drawnCoordinateIndex},
    {QEV_STATE(D3DTSS_TEXTURETRANSFORMFLAGS), D3DTTFF_DISABLE, dirtyProgram, nullptr},
    // Read by the three-argument operations only, which are not drawn.
    {QEV_STATE(D3DTSS_COLORARG0), D3DTA_CURRENT, dirtyProgram, nullptr},
    {QEV_STATE(D3DTSS_ALPHAARG0), D3DTA_CURRENT, dirtyProgram, nullptr},
    {QEV_STATE(D3DTSS_RESULTARG), D3DTA_CURRENT, dirtyProgram, drawnResult},
};

#undef QEV_STATE

struct stageStateDefault {
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};

// The first stage modulates its texture with the diffuse colour and takes the texture's alpha.
constexpr stageStateDefault firstStageDefaults[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE},
    {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
};

// A table's rows by state number, for the setters.
template <std::size_t count, std::size_t rows>
std::array<const stateRow*, count> indexRows(const stateRow (&table)[rows])
{
    std::array<const stateRow*, count> index{};
    for (const stateRow& row : table)
        index[row.state] = &row;
    return index;
}

const auto renderStateIndex = indexRows<caps::RenderStateCount>(renderStateRows);
const auto stageStateIndex = indexRows<caps::StageStateCount>(stageStateRows);

struct samplerStateDefault {
    D3DSAMPLERSTATETYPE type;
    DWORD value;
};

constexpr samplerStateDefault samplerStateDefaults[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
    {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP}, {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
    {D3DSAMP_MINFILTER, D3DTEXF_POINT},   {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
    {D3DSAMP_MAXANISOTROPY, 1},
};

constexpr D3DMATRIX identityMatrix()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

} // namespace

DWORD defaultRenderState(D3DRENDERSTATETYPE state)
{
    const stateRow* row = renderStateIndex[state];
    return row ? row->initial : 0;
}

const stateRow* renderStateRow(D3DRENDERSTATETYPE state)
{
    return renderStateIndex[state];
}

const stateRow* stageStateRow(D3DTEXTURESTAGESTATETYPE type)
{
    return stageStateIndex[type];
}

DWORD defaultSamplerState(D3DSAMPLERSTATETYPE type)
{
    for (const samplerStateDefault& d : samplerStateDefaults) {
        if (d.type == type)
            return d.value;
    }
    return 0;
}

void apiState::reset(surface* backBuffer, surface* autoDepth)
{
    std::fill(std::begin(renderStates), std::end(renderStates), 0);
    for (const stateRow& row : renderStateRows)
        renderStates[row.state] = row.initial;
    renderStates[D3DRS_ZENABLE] = autoDepth ? D3DZB_TRUE : D3DZB_FALSE;

    for (int s = 0; s < caps::MaxTextureStages; ++s) {
        DWORD* ts = stageStates[s];
        std::fill(ts, ts + caps::StageStateCount, 0);
        for (const stateRow& row : stageStateRows)
            ts[row.state] = row.initial;
        if (s == 0) {
            for (const stageStateDefault& d : firstStageDefaults)
                ts[d.type] = d.value;
        }
        ts[D3DTSS_TEXCOORDINDEX] = DWORD(s);

        DWORD* ss = samplerStates[s];
        std::fill(ss, ss + caps::SamplerStateCount, 0);
        for (const samplerStateDefault& d : samplerStateDefaults)
            ss[d.type] = d.value;
        textureMatrices[s] = identityMatrix();
    }
    world = view = projection = identityMatrix();
    material = D3DMATERIAL9{};
    renderTarget.reset(backBuffer);
    depthStencil.reset(autoDepth);
    viewport = {0, 0, backBuffer->desc.Width, backBuffer->desc.Height, 0.0f, 1.0f};
}

void apiState::releaseObjects()
{
    for (ref<IDirect3DBaseTexture9>& t : textures)
        t.reset();
    renderTarget.reset();
    depthStencil.reset();
    declaration.reset();
    stream0.reset();
    indices.reset();
}

void apiState::holdInternally()
{
    for (ref<IDirect3DBaseTexture9>& t : textures)
        t.holdInternally();
    renderTarget.holdInternally();
    depthStencil.holdInternally();
    declaration.holdInternally();
    stream0.holdInternally();
    indices.holdInternally();
}

void apiState::copyBlockState(const apiState& from)
{
    std::memcpy(renderStates, from.renderStates, sizeof renderStates);
    std::memcpy(stageStates, from.stageStates, sizeof stageStates);
    std::memcpy(samplerStates, from.samplerStates, sizeof samplerStates);
    world = from.world;
    view = from.view;
    projection = from.projection;
    std::memcpy(textureMatrices, from.textureMatrices, sizeof textureMatrices);
    material = from.material;
    lights = from.lights;
    for (int i = 0; i < caps::MaxTextureStages; ++i) {
        textures[i].reset(from.textures[i].get());
        textureTypes[i] = from.textureTypes[i];
    }
    viewport = from.viewport;
    fvf = from.fvf;
    declaration.reset(from.declaration.get());
    stream0.reset(from.stream0.get());
    streamOffset = from.streamOffset;
    streamStride = from.streamStride;
    indices.reset(from.indices.get());
}

// [SECTION] Setters

unsigned apiState::setRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (renderStates[state] == value)
        return 0;
    renderStates[state] = value;
    const stateRow* row = renderStateIndex[state];
    if (!row)
        return 0; // stored for the getter; the stand-in draws without it
    // A state with values that are not drawn marks its own group, which only the debug output
    // reads (see undrawnStates).
    return row->isDrawn ? row->dirty | dirtyUndrawn : row->dirty;
}

unsigned apiState::setTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    DWORD& slot = stageStates[stage][type];
    if (slot == value)
        return 0;
    slot = value;
    const stateRow* row = stageStateIndex[type];
    return row ? row->dirty : 0;
}

unsigned apiState::setSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value)
{
    DWORD& slot = samplerStates[sampler][type];
    if (slot == value)
        return 0;
    slot = value;
    return dirtySampler(int(sampler));
}

unsigned apiState::setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX& m)
{
    D3DMATRIX* slot = transformSlot(state);
    if (std::memcmp(slot, &m, sizeof(D3DMATRIX)) == 0)
        return 0;
    *slot = m;
    return dirtyUniforms; // the view also moves the lights, kept in camera space
}

unsigned apiState::setMaterial(const D3DMATERIAL9& m)
{
    material = m;
    return dirtyUniforms;
}

unsigned apiState::setTexture(DWORD stage, IDirect3DBaseTexture9* texture)
{
    if (textures[stage].get() == texture)
        return 0;
    textures[stage].reset(texture);
    textureTypes[stage] = describeTexture(texture).type;
    return dirtyTextures | dirtyProgram;
}

unsigned apiState::setLight(DWORD index, const D3DLIGHT9& light)
{
    auto it = lights.find(index);
    if (it == lights.end())
        it = lights.emplace(index, lightSlot{light, false}).first;
    else
        it->second.light = light;
    return it->second.enabled ? unsigned(dirtyUniforms) : 0u;
}

unsigned apiState::lightEnable(DWORD index, bool enable)
{
    auto it = lights.find(index);
    if (it == lights.end()) {
        // Enabling a light never set gives the default light: white, directional, down +z.
        D3DLIGHT9 l{};
        l.Type = D3DLIGHT_DIRECTIONAL;
        l.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        l.Direction = {0.0f, 0.0f, 1.0f};
        it = lights.emplace(index, lightSlot{l, false}).first;
    }
    if (it->second.enabled == enable)
        return 0;
    it->second.enabled = enable;
    return dirtyProgram | dirtyUniforms; // the key counts the lights on
}

unsigned apiState::setRenderTarget(surface* target)
{
    renderTarget.reset(target);
    viewport = {0, 0, target->desc.Width, target->desc.Height, 0.0f, 1.0f};
    return dirtyFramebuffer | dirtyViewport | dirtyUniforms;
}

unsigned apiState::setDepthStencil(surface* depth)
{
    depthStencil.reset(depth);
    return dirtyFramebuffer | dirtyDepth;
}

unsigned apiState::setViewport(const D3DVIEWPORT9& v)
{
    viewport = v;
    return dirtyViewport | dirtyUniforms;
}

unsigned apiState::setFvf(DWORD format)
{
    fvf = format;
    if (format != 0)
        declaration.reset();
    return 0; // the draw compares layouts itself
}

unsigned apiState::setDeclaration(vertexDeclaration* d)
{
    declaration.reset(d);
    if (d)
        fvf = 0;
    return 0;
}

unsigned apiState::setStreamSource(vertexBuffer* buffer, UINT offset, UINT stride)
{
    stream0.reset(buffer);
    streamOffset = offset;
    streamStride = stride;
    return 0;
}

unsigned apiState::setIndices(indexBuffer* buffer)
{
    indices.reset(buffer);
    return 0;
}

// [SECTION] Reading

D3DMATRIX* apiState::transformSlot(D3DTRANSFORMSTATETYPE state)
{
    return const_cast<D3DMATRIX*>(std::as_const(*this).transformSlot(state));
}

const D3DMATRIX* apiState::transformSlot(D3DTRANSFORMSTATETYPE state) const
{
    if (state == D3DTS_WORLD)
        return &world;
    if (state == D3DTS_VIEW)
        return &view;
    if (state == D3DTS_PROJECTION)
        return &projection;
    if (state >= D3DTS_TEXTURE0 && state < D3DTS_TEXTURE0 + caps::MaxTextureStages)
        return &textureMatrices[state - D3DTS_TEXTURE0];
    return nullptr;
}

bool apiState::currentLayout(vertexLayout& layout) const
{
    if (declaration) {
        layout = declaration->layout;
        return true;
    }
    return fvf != 0 && layoutFromFvf(fvf, layout);
}

void apiState::undrawnStates(int stages, bool pretransformed, std::vector<undrawnState>& out) const
{
    for (const stateRow& row : renderStateRows) {
        const DWORD value = renderStates[row.state];
        if (row.isDrawn && !row.isDrawn(value, row.initial))
            out.push_back({row.name, -1, value});
    }
    for (int s = 0; s < stages && s < caps::MaxTextureStages; ++s) {
        for (const stateRow& row : stageStateRows) {
            // Pre-transformed vertices skip coordinate generation, as the API says they do.
            if (pretransformed && row.state == D3DTSS_TEXCOORDINDEX)
                continue;
            const DWORD value = stageStates[s][row.state];
            if (row.isDrawn && !row.isDrawn(value, row.initial))
                out.push_back({row.name, s, value});
        }
    }
}

int apiState::enabledLights() const
{
    int count = 0;
    for (const auto& [index, slot] : lights)
        count += slot.enabled ? 1 : 0;
    return count;
}

} // namespace qev_d3d9
