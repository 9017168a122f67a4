#include "platform/d3d9/ffkey.h"

#include "platform/d3d9/stageops.h"

#include <algorithm>
#include <cstdint>

namespace qev_d3d9 {

std::size_t ffKeyHash::operator()(const ffKey& k) const
{
    // FNV-1a over the key's bytes, in 64 bits wherever size_t is narrower (in a web page).
    const auto* p = reinterpret_cast<const unsigned char*>(&k);
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < sizeof(ffKey); ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return std::size_t(h);
}

namespace {

// D3DTSS_TEXTURETRANSFORMFLAGS: the low byte counts the components the matrix gives.
constexpr DWORD transformCountMask = 0xFF;

bool readsArg1(DWORD op)
{
    return stageOperationOf(op).readsArg1;
}
bool readsArg2(DWORD op)
{
    return stageOperationOf(op).readsArg2;
}
bool isTexture(DWORD arg)
{
    return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
}
// Whether an operation reads the stage's texture: through an argument, or on its own.
bool opReadsTexture(DWORD op, DWORD a1, DWORD a2)
{
    const stageOperation& row = stageOperationOf(op);
    return (row.readsArg1 && isTexture(a1)) || (row.readsArg2 && isTexture(a2)) || row.readsTexture;
}

std::uint8_t materialSource(const apiState& state, D3DRENDERSTATETYPE which,
                            const vertexLayout& layout)
{
    const DWORD* rs = state.renderStates;
    if (!rs[D3DRS_COLORVERTEX])
        return fromMaterial;
    if (rs[which] == D3DMCS_COLOR1 && layout.diffuse.present)
        return fromDiffuse;
    if (rs[which] == D3DMCS_COLOR2 && layout.specular.present)
        return fromSpecular;
    return fromMaterial;
}

// The vertex part: what the layout gives, and how points are drawn.
void vertexKey(ffKey& k, const DWORD* rs, const vertexLayout& layout, D3DPRIMITIVETYPE primitive)
{
    k.pretransformed = layout.pretransformed;
    k.hasNormal = layout.normal.present && !layout.pretransformed;
    k.hasDiffuse = layout.diffuse.present;
    k.hasSpecular = layout.specular.present;
    k.points = primitive == D3DPT_POINTLIST;
    k.hasPsize = k.points && layout.psize.present;
    k.pointSprite = k.points && rs[D3DRS_POINTSPRITEENABLE];
    k.pointScale = k.points && rs[D3DRS_POINTSCALEENABLE] && !layout.pretransformed;
    k.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
}

// The coordinates a sampling stage reads: their source, its texture matrix and the projective
// divide; true when they are the camera-space normal.
bool coordinateKey(ffKey& k, ffStageKey& st, const DWORD* ts, const vertexLayout& layout)
{
    const DWORD tci = ts[D3DTSS_TEXCOORDINDEX];
    // Pre-transformed vertices skip the vertex pipeline, coordinate generation with it: the low
    // word alone picks the set, whatever generation the high word asks for.
    const DWORD generation = layout.pretransformed ? 0 : (tci & coordinateGenerationMask);
    switch (generation) {
    case D3DTSS_TCI_CAMERASPACENORMAL: st.coordSource = coordCameraNormal; break;
    case D3DTSS_TCI_CAMERASPACEPOSITION: st.coordSource = coordCameraPosition; break;
    default: {
        const DWORD named = tci & coordinateSetMask;
        const DWORD set = named < DWORD(caps::TextureCoordinateSets) ? named : 0;
        st.coordSource = std::uint8_t(set);
        if (layout.texcoord[set].present)
            k.texcoordSizes[set] = std::uint8_t(layout.texcoord[set].size);
        break;
    }
    }
    const DWORD ttff = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    // Texture matrices belong to the vertex pipeline too; the projective divide is a
    // pixel-pipeline step, so it applies to pre-transformed vertices as well, by the last
    // coordinate the vertex gives. Sprites replace the coordinates and divide by nothing.
    const DWORD count = std::min<DWORD>(ttff & transformCountMask, 4);
    DWORD last = 0;
    if (!layout.pretransformed) {
        st.transformed = count > 0 ? 1 : 0;
        last = count;
    } else if (st.coordSource < caps::TextureCoordinateSets) {
        last = k.texcoordSizes[st.coordSource];
    }
    if ((ttff & D3DTTFF_PROJECTED) && last >= 2 && !k.pointSprite)
        st.divideBy = std::uint8_t(last);
    return st.coordSource == coordCameraNormal;
}

// Stage i's key; false when this stage and every later one are off. `cameraNormal` becomes true
// when the stage generates camera-space normals.
bool stageKey(ffKey& k, int i, const apiState& state, const vertexLayout& layout,
              bool& cameraNormal)
{
    const DWORD* ts = state.stageStates[i];
    const DWORD colorOp = ts[D3DTSS_COLOROP];
    if (colorOp == D3DTOP_DISABLE)
        return false;
    // A texture a stage reads but that is not bound: when the colour operation reads it, this
    // stage and every later one are off and the result is the colour so far; when only the alpha
    // operation reads it, the argument is D3DTA_DIFFUSE, as D3DTSS_ALPHAARG1 says.
    const textureType bound = state.textureTypes[i];
    if (!bound && opReadsTexture(colorOp, ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2]))
        return false;
    ffStageKey& st = k.stages[i];
    st.colorOp = std::uint8_t(colorOp);
    st.colorArg1 = readsArg1(colorOp) ? std::uint8_t(ts[D3DTSS_COLORARG1]) : 0;
    st.colorArg2 = readsArg2(colorOp) ? std::uint8_t(ts[D3DTSS_COLORARG2]) : 0;
    const DWORD alphaOp = ts[D3DTSS_ALPHAOP];
    if (alphaOp != D3DTOP_DISABLE) {
        st.alphaOp = std::uint8_t(alphaOp);
        st.alphaArg1 = readsArg1(alphaOp) ? std::uint8_t(ts[D3DTSS_ALPHAARG1]) : 0;
        st.alphaArg2 = readsArg2(alphaOp) ? std::uint8_t(ts[D3DTSS_ALPHAARG2]) : 0;
    }
    const bool alphaReads = st.alphaOp && opReadsTexture(alphaOp, st.alphaArg1, st.alphaArg2);
    if (!bound) {
        st.textureDiffuse = alphaReads ? 1 : 0;
    } else if (opReadsTexture(colorOp, st.colorArg1, st.colorArg2) || alphaReads) {
        st.texture = bound;
        if (coordinateKey(k, st, ts, layout))
            cameraNormal = true;
    }
    return true;
}

// Lighting, for vertices the pipeline transforms: the lights on and where each material colour
// comes from.
void lightingKey(ffKey& k, const apiState& state, const vertexLayout& layout)
{
    const DWORD* rs = state.renderStates;
    if (!rs[D3DRS_LIGHTING] || layout.pretransformed)
        return;
    k.lighting = 1;
    k.lightCount = std::uint8_t(std::min(state.enabledLights(), caps::MaxActiveLights));
    k.localViewer = k.specularEnable && rs[D3DRS_LOCALVIEWER];
    k.diffuseSource = materialSource(state, D3DRS_DIFFUSEMATERIALSOURCE, layout);
    k.ambientSource = materialSource(state, D3DRS_AMBIENTMATERIALSOURCE, layout);
    k.emissiveSource = materialSource(state, D3DRS_EMISSIVEMATERIALSOURCE, layout);
    k.specularSource =
        k.specularEnable ? materialSource(state, D3DRS_SPECULARMATERIALSOURCE, layout) : 0;
}

} // namespace

ffKey fixedFunctionKey(const apiState& state, const vertexLayout& layout,
                       D3DPRIMITIVETYPE primitive)
{
    ffKey k;
    vertexKey(k, state.renderStates, layout, primitive);
    bool cameraNormal = false;
    for (int i = 0; i < caps::MaxTextureStages; ++i) {
        if (!stageKey(k, i, state, layout, cameraNormal))
            break;
        k.stageCount = std::uint8_t(i + 1);
    }
    lightingKey(k, state, layout);
    k.normalize =
        state.renderStates[D3DRS_NORMALIZENORMALS] && k.hasNormal && (k.lighting || cameraNormal);
    return k;
}

} // namespace qev_d3d9
