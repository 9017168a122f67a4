// Fixed-function emulation: GLSL generated for a fixed-function key (ffkey.h), programs cached by
// key.
#pragma once

#include "platform/d3d9/caps.h"
#include "platform/d3d9/ffkey.h"
#include "platform/d3d9/globject.h"
#include "platform/d3d9/glstate.h"
#include "platform/d3d9/pixelscale.h"

#include <string>
#include <unordered_map>

namespace qev_d3d9 {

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
