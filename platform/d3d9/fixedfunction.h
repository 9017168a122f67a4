// Fixed-function emulation: GLSL generated for a fixed-function key (ffkey.h), programs cached by
// key.
#pragma once

#include "platform/d3d9/caps.h"
#include "platform/d3d9/ffkey.h"
#include "platform/d3d9/globject.h"
#include "platform/d3d9/glstate.h"
#include "platform/d3d9/pixelscale.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace qev_d3d9 {

// [SECTION] The uniform block
//
// Every program reads one uniform block, listed once here: QEV_FF_LIGHT is the record of one
// light and QEV_FF_UNIFORMS the block, each entry (GLSL type, name) for a value or (GLSL type,
// name, length) for an array. The lists expand into the C++ structs below and into the GLSL the
// programs declare (uniformDeclarations), so the two cannot drift apart. std140 rounds a vec3 up
// to 16 bytes unless a float follows it, so every vec3 here is followed by a float, as the C++
// struct packs it; the program cache checks each member's offset (offsetof in the structs below)
// and the block's size against what GL reports.
// Matrices are the API's row-major 16 floats as they are: GLSL reads them as the transpose, so
// `M * v` in GLSL is the API's row vector times M.
#define QEV_FF_LIGHT(value, array)                                                                 \
    value(vec4, diffuse) value(vec4, specular) value(vec4, ambient)                                \
        value(vec3, position)                        /* camera space */                            \
        value(float, type)                           /* D3DLIGHTTYPE */                            \
        value(vec3, direction)                       /* camera space, unit */                      \
        value(float, range) value(vec3, attenuation) /* constant, linear, quadratic */             \
        value(float, falloff) value(vec2, spotCos)   /* cos(theta / 2), cos(phi / 2) */            \
        value(vec2, unused)                          /* rounds the record up to a whole vec4 */

#define QEV_FF_UNIFORMS(value, array)                                                              \
    value(mat4, worldView) value(mat4, projection)                                                 \
        value(mat4, normalMatrix) /* inverse transpose of worldView's upper 3 × 3 */              \
        array(mat4, textureMatrix, caps::MaxTextureStages) value(vec4, materialDiffuse)            \
            value(vec4, materialAmbient) value(vec4, materialSpecular)                             \
                value(vec4, materialEmissive) value(vec4, globalAmbient)                           \
                    value(vec4, textureFactor)                                                     \
                        value(vec4, pointParams) /* size, minimum, maximum, viewport height */     \
        value(vec3, pointScale)                  /* A, B, C */                                     \
        value(float, materialPower) value(vec4, viewport) /* x, y, width, height in pixels */      \
        value(vec4, pointGuard) /* scale x, y; offset x, y: points' guard band (pixelscale.h) */   \
        array(ffLight, lights, caps::MaxActiveLights)

// The GLSL types as the C++ structs hold them.
using vec2 = float[2];
using vec3 = float[3];
using vec4 = float[4];
using mat4 = float[16];

#define QEV_FF_CXX_VALUE(type, name) type name;
#define QEV_FF_CXX_ARRAY(type, name, length) type name[length];

struct ffLight {
    QEV_FF_LIGHT(QEV_FF_CXX_VALUE, QEV_FF_CXX_ARRAY)
};

struct ffUniforms {
    QEV_FF_UNIFORMS(QEV_FF_CXX_VALUE, QEV_FF_CXX_ARRAY)
};

#undef QEV_FF_CXX_VALUE
#undef QEV_FF_CXX_ARRAY

// The GLSL declarations of the light record and the uniform block, from the lists above.
std::string uniformDeclarations();

// Every member of the block as GL names it, with its byte offset in ffUniforms and, for an array,
// the bytes from one element to the next (0 for a single value); the array of lights as the
// fields of its first two records.
struct uniformMember {
    std::string name;
    std::size_t offset;
    std::size_t stride;
};
std::vector<uniformMember> uniformMembers();

// [SECTION] Programs

// Pixel positions and point sizes follow the device's pixel scale.
std::string vertexShaderSource(const ffKey& key, const pixelScale& scale);
std::string fragmentShaderSource(const ffKey& key);

struct ffProgram {
    glProgram name; // none when the program did not build: draws with this key fail
};

class programCache {
public:
    // The program for `key`, compiled and linked on first use. A program that does not build
    // (or whose uniform block GL lays out otherwise) has no name; its first use writes the
    // reason, with GL's info log, to the debug output.
    const ffProgram& get(const ffKey& key, glState& gl, const pixelScale& scale);
    void release(glState& gl); // deletes every program through the cache
    int compiled() const { return int(programs.size()); }
    int failed() const; // keys whose program did not build

private:
    std::unordered_map<ffKey, ffProgram, ffKeyHash> programs;
};

} // namespace qev_d3d9
