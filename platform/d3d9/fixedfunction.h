// Fixed-function emulation: the draw's state normalised into a key, GLSL generated for the key,
// programs cached by key.
//
// Normalising keeps the number of programs small: values that do not change the result are
// zeroed (arguments an operation ignores, stages after the first disabled one, lighting of
// pre-transformed vertices), and everything numeric (matrices, lights, material, factors, point
// sizes) is a uniform, not part of the key. Each combination compiles once, on its first draw.
#pragma once

#include "platform/d3d9/caps.h"
#include "platform/d3d9/globject.h"
#include "platform/d3d9/glstate.h"
#include "platform/d3d9/pixelscale.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

namespace qev_d3d9 {

enum ffCoordSource : std::uint8_t {
    coordSet0 = 0,           // to 7: the vertex's texture-coordinate set
    coordCameraNormal = 8,   // D3DTSS_TCI_CAMERASPACENORMAL
    coordCameraPosition = 9, // D3DTSS_TCI_CAMERASPACEPOSITION
};

enum ffTexture : std::uint8_t { textureNone = 0, texture2D = 1, texture3D = 2 };

enum ffMaterialSource : std::uint8_t { fromMaterial = 0, fromDiffuse = 1, fromSpecular = 2 };

struct ffStageKey {
    std::uint8_t colorOp, colorArg1, colorArg2;
    std::uint8_t alphaOp, alphaArg1, alphaArg2; // alphaOp 0: keep the previous alpha
    std::uint8_t texture;                       // ffTexture sampled by this stage
    std::uint8_t coordSource;                   // ffCoordSource
    std::uint8_t transformCount;                // 0: as given; 1 to 4: matrix then that many
    std::uint8_t projected;
};

struct ffKey {
    std::uint8_t pretransformed, hasNormal, hasDiffuse, hasSpecular, hasPsize;
    std::uint8_t texcoordSizes[8]; // components of each vertex set, 0 when absent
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

// The uniform block every program reads (std140: only vec4 and mat4 members, so the layout is
// this struct's). Matrices are the API's row-major 16 floats as they are: GLSL reads them as
// the transpose, so `M * v` in GLSL is the API's row vector times M.
struct ffUniforms {
    float worldView[16];
    float projection[16];
    float normalMatrix[16]; // inverse transpose of worldView's upper 3 × 3
    float textureMatrix[caps::MaxTextureStages][16];
    float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmissive[4];
    float globalAmbient[4];
    float textureFactor[4];
    float pointParams[4]; // size, minimum, maximum, viewport height
    float pointScale[4];  // A, B, C, material power
    float viewport[4];    // x, y, width, height in pixels
    float lightDiffuse[caps::MaxActiveLights][4];
    float lightSpecular[caps::MaxActiveLights][4];
    float lightAmbient[caps::MaxActiveLights][4];
    float lightPosition[caps::MaxActiveLights][4];    // camera space; w = D3DLIGHTTYPE
    float lightDirection[caps::MaxActiveLights][4];   // camera space, unit; w = range
    float lightAttenuation[caps::MaxActiveLights][4]; // a0, a1, a2, falloff
    float lightSpot[caps::MaxActiveLights][4];        // cos(theta / 2), cos(phi / 2)
};

// Pixel positions and point sizes follow the device's pixel scale.
std::string vertexShaderSource(const ffKey& key, const pixelScale& scale);
std::string fragmentShaderSource(const ffKey& key);

struct ffProgram {
    glProgram name; // none when compiling failed: draws with this key are skipped
};

class programCache {
public:
    // The program for `key`, compiled and linked on first use.
    const ffProgram& get(const ffKey& key, glState& gl, const pixelScale& scale);
    void release();
    int compiled() const { return int(programs.size()); }

private:
    std::unordered_map<ffKey, ffProgram, ffKeyHash> programs;
};

} // namespace qev_d3d9
