// The fixed-function key: everything about a draw that changes the program drawing it, packed
// into a zeroed struct, made by one pure function of the API state, the vertex layout and the
// primitive.
//
// Normalising keeps the number of programs small: values that do not change the result are
// zeroed (arguments an operation ignores, stages after the first disabled one, lighting of
// pre-transformed vertices), and everything numeric (matrices, lights, material, factors, point
// sizes) is a uniform, not part of the key. Each combination compiles once, on its first draw.
#pragma once

#include "platform/d3d9/apistate.h"
#include "platform/d3d9/caps.h"
#include "platform/d3d9/vertexlayout.h"

#include <cstdint>
#include <cstring>

namespace qev_d3d9 {

enum ffCoordSource : std::uint8_t {
    coordSet0 = 0,                                         // to 7: the vertex's set
    coordCameraNormal = caps::TextureCoordinateSets,       // D3DTSS_TCI_CAMERASPACENORMAL
    coordCameraPosition = caps::TextureCoordinateSets + 1, // D3DTSS_TCI_CAMERASPACEPOSITION
};

enum ffMaterialSource : std::uint8_t { fromMaterial = 0, fromDiffuse = 1, fromSpecular = 2 };

struct ffStageKey {
    std::uint8_t colorOp, colorArg1, colorArg2;
    std::uint8_t alphaOp, alphaArg1, alphaArg2; // alphaOp 0: keep the previous alpha
    std::uint8_t texture;                       // textureType sampled by this stage
    std::uint8_t coordSource;                   // ffCoordSource
    std::uint8_t transformed;                   // the stage's texture matrix applies
    std::uint8_t divideBy;       // 0, or 2 to 4: the coordinates are divided by that component
    std::uint8_t textureDiffuse; // reads a texture that is not bound: it reads as D3DTA_DIFFUSE
};

struct ffKey {
    std::uint8_t pretransformed, hasNormal, hasDiffuse, hasSpecular, hasPsize;
    std::uint8_t texcoordSizes[caps::TextureCoordinateSets]; // components of each set, 0: absent
    std::uint8_t lighting, lightCount, normalize, specularEnable, localViewer;
    std::uint8_t diffuseSource, specularSource, ambientSource, emissiveSource;
    std::uint8_t points, pointSprite, pointScale;
    std::uint8_t stageCount;
    ffStageKey stages[caps::MaxTextureStages];

    ffKey() { std::memset(this, 0, sizeof(*this)); }
    bool operator==(const ffKey& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};

struct ffKeyHash {
    std::size_t operator()(const ffKey& k) const;
};

// The key of a draw of `primitive` with vertices of `layout` in `state`.
ffKey fixedFunctionKey(const apiState& state, const vertexLayout& layout,
                       D3DPRIMITIVETYPE primitive);

} // namespace qev_d3d9
