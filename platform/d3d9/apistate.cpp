// The API's state: the defaults a new device has, and the setters with the dirty groups each
// change touches.
//
// Index: [SECTION] Defaults, [SECTION] Setters, [SECTION] Reading.
#include "platform/d3d9/apistate.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace qev_d3d9 {

// [SECTION] Defaults
//
// The values a new device gives its states; a state not listed starts at 0.

namespace {

struct renderStateDefault {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// ZENABLE follows the automatic depth buffer: on when there is one (see apiState::reset).
constexpr renderStateDefault renderStateDefaults[] = {
    {D3DRS_ZENABLE, D3DZB_FALSE},
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_POINTSIZE, std::bit_cast<DWORD>(1.0f)},
    {D3DRS_POINTSIZE_MIN, std::bit_cast<DWORD>(1.0f)},
    {D3DRS_POINTSCALE_A, std::bit_cast<DWORD>(1.0f)},
    {D3DRS_POINTSCALE_B, std::bit_cast<DWORD>(0.0f)},
    {D3DRS_POINTSCALE_C, std::bit_cast<DWORD>(0.0f)},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_POINTSIZE_MAX, std::bit_cast<DWORD>(64.0f)},
    {D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                 D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
};

struct stageStateDefault {
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
};

// Every stage but the first starts disabled; stage i reads texture-coordinate set i.
constexpr stageStateDefault stageStateDefaults[] = {
    {D3DTSS_COLOROP, D3DTOP_DISABLE},
    {D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {D3DTSS_COLORARG2, D3DTA_CURRENT},
    {D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
    {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
    {D3DTSS_COLORARG0, D3DTA_CURRENT},
    {D3DTSS_ALPHAARG0, D3DTA_CURRENT},
    {D3DTSS_RESULTARG, D3DTA_CURRENT},
};

// The first stage modulates its texture with the diffuse colour and takes the texture's alpha.
constexpr stageStateDefault firstStageDefaults[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE},
    {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
};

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

textureType typeOf(IDirect3DBaseTexture9* texture)
{
    if (dynamic_cast<texture2d*>(texture))
        return texture2D;
    if (dynamic_cast<volumeTexture*>(texture))
        return texture3D;
    return textureNone;
}

} // namespace

DWORD defaultRenderState(D3DRENDERSTATETYPE state)
{
    for (const renderStateDefault& d : renderStateDefaults) {
        if (d.state == state)
            return d.value;
    }
    return 0;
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
    for (const renderStateDefault& d : renderStateDefaults)
        renderStates[d.state] = d.value;
    renderStates[D3DRS_ZENABLE] = autoDepth ? D3DZB_TRUE : D3DZB_FALSE;

    for (int s = 0; s < caps::MaxTextureStages; ++s) {
        DWORD* ts = stageStates[s];
        std::fill(ts, ts + caps::StageStateCount, 0);
        for (const stageStateDefault& d : stageStateDefaults)
            ts[d.type] = d.value;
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

// [SECTION] Setters

unsigned apiState::setRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (renderStates[state] == value)
        return 0;
    renderStates[state] = value;
    switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC: return dirtyDepth;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_ALPHABLENDENABLE: return dirtyBlend;
    case D3DRS_CULLMODE: return dirtyCull;
    case D3DRS_LIGHTING:
    case D3DRS_SPECULARENABLE:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE:
    case D3DRS_POINTSPRITEENABLE:
    case D3DRS_POINTSCALEENABLE: return dirtyProgram;
    case D3DRS_AMBIENT:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C: return dirtyUniforms;
    default: return 0; // stored for the getter; the stand-in draws without it
    }
}

unsigned apiState::setTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value)
{
    DWORD& slot = stageStates[stage][type];
    if (slot == value)
        return 0;
    slot = value;
    return dirtyProgram;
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
    textureTypes[stage] = typeOf(texture);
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

int apiState::enabledLights() const
{
    int count = 0;
    for (const auto& [index, slot] : lights)
        count += slot.enabled ? 1 : 0;
    return count;
}

} // namespace qev_d3d9
