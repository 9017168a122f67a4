// The web side of glapi.h: WebGL2 through emscripten's OpenGL ES 3.0 headers, and what the
// stand-in uses of desktop OpenGL 3.3 expressed in it.
//
// - Shaders are GLSL ES 3.00; every precision is high, since a uniform block's members must have
//   the same precision in both stages.
// - Sprites: the coordinate origin is fixed at the upper left, so the shader turns it over.
// - There is no BGRA: D3DCOLOR attributes are read as RGBA and swizzled in the shader, texels are
//   swizzled to RGBA when uploaded (with alpha one where the format has none, as there is no
//   texture swizzle state either).
// - Buffers cannot be mapped, and draws have no base vertex (the program draws from vertex 0).
#pragma once

#include <GLES3/gl3.h>
#include <SDL.h>

#include <cstddef>
#include <string>

// Names of desktop OpenGL the format table and read-back use; WebGL refuses them if ever called.
constexpr GLenum GL_BGRA = 0x80E1;
constexpr GLenum GL_UNSIGNED_INT_8_8_8_8_REV = 0x8367;
constexpr GLenum GL_UNSIGNED_SHORT_4_4_4_4_REV = 0x8365;
constexpr GLenum GL_RG16 = 0x822C; // not in WebGL 2: hasInternalFormat below refuses it
constexpr GLenum GL_TEXTURE_SWIZZLE_RGBA = 0x8E46;
constexpr GLenum GL_CLAMP_TO_BORDER = 0x812D;
// OpenGL ES names the largest point size's range for aliased points only.
constexpr GLenum GL_POINT_SIZE_RANGE = GL_ALIASED_POINT_SIZE_RANGE;

inline void glDepthRange(double nearZ, double farZ)
{
    glDepthRangef(GLfloat(nearZ), GLfloat(farZ));
}
inline void glClearDepth(double depth)
{
    glClearDepthf(GLfloat(depth));
}
// Never called: a texture level is not read back where glapi::readsTextureLevels is false.
inline void glGetTexImage(GLenum, GLint, GLenum, GLenum, void*) {}
// Called only where glapi::drawsFromBaseVertex allows, that is with base vertex 0.
inline void glDrawElementsBaseVertex(GLenum mode, GLsizei count, GLenum type, const void* indices,
                                     GLint)
{
    glDrawElements(mode, count, type, indices);
}

namespace qev_d3d9::glapi {

constexpr const char* shaderPrologue = "#version 300 es\n"
                                       "precision highp float;\n"
                                       "precision highp int;\n"
                                       "precision highp sampler2D;\n"
                                       "precision highp sampler3D;\n";
constexpr const char* pointCoord = "vec2(gl_PointCoord.x, 1.0 - gl_PointCoord.y)";
constexpr GLint colourSize = 4;
constexpr const char* colourOrder = ".bgra";
constexpr GLenum bgraUpload = GL_RGBA;
constexpr GLenum bgraUploadType = GL_UNSIGNED_BYTE;
constexpr GLenum bgra4UploadType = GL_UNSIGNED_SHORT_4_4_4_4;
constexpr bool textureSwizzle = false;
constexpr bool mapsBuffers = false;
// Whether GL makes textures in an internal format of the format table: WebGL 2 has no 16-bit
// normalised formats. Render targets get their storage at their first use, so a format GL would
// refuse must be refused by the table, at creation.
constexpr bool hasInternalFormat(GLenum internalFormat)
{
    return internalFormat != GL_RG16;
}
constexpr bool drawsFromBaseVertex = false;
// No glGetTexImage: a texture keeps its own copy of every level.
constexpr bool readsTextureLevels = false;
// Levels are made one by one, as the page was tested with (the browser keeps its own copies).
inline bool allocatesWholeChains()
{
    return false;
}

// OpenGL ES 3.0 is WebGL2 to SDL; when the browser has none, there is no context at all.
inline void askForContext()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
}
inline bool contextUsable()
{
    return true;
}
inline std::string contextVersionText()
{
    return "WebGL 2";
}

// The page's canvas is its only window, and a second one would take the keyboard from it: the
// range is read from a WebGL2 context of a canvas outside the page.
float largestPointSizeWithoutWindow();

// Program point size is always on in OpenGL ES.
inline void pointSprites() {}

// The pixels converted to RGBA order into a buffer that lives until the next call.
const void* uploadable(const void* texels, std::size_t bytes, int bytesPerPixel, bool opaque);

} // namespace qev_d3d9::glapi
