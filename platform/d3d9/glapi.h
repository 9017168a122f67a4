// The OpenGL the stand-in draws with: OpenGL 3.3 core through libepoxy, or in a web page WebGL2
// (OpenGL ES 3.0) through emscripten, whose differences glweb.h makes up for. Every file of the
// stand-in includes this header instead of a GL header of its own, and the few places where the
// two APIs differ ask the constants and functions here, so no other file knows which it runs on.
#pragma once

#ifdef __EMSCRIPTEN__
#include "platform/d3d9/glweb.h"
#else
#include <SDL.h>
#include <epoxy/gl.h>

#include <cstddef>
#include <string>

namespace qev_d3d9::glapi {

// The first lines of every generated shader.
constexpr const char* shaderPrologue = "#version 330 core\n";
// The sprite coordinate: the origin is set to the lower left at creation (see device::initGl).
constexpr const char* pointCoord = "gl_PointCoord";
// A D3DCOLOR's bytes B, G, R, A are read in that order by the BGRA attribute size.
constexpr GLint colourSize = GL_BGRA;
constexpr const char* colourOrder = "";
// What pixel rows are handed to GL in for the 32-bit formats, and whether the format table's
// swizzle is texture state.
constexpr GLenum bgraUpload = GL_BGRA;
constexpr GLenum bgraUploadType = GL_UNSIGNED_INT_8_8_8_8_REV;
constexpr GLenum bgra4UploadType = GL_UNSIGNED_SHORT_4_4_4_4_REV;
constexpr bool textureSwizzle = true;
constexpr bool mapsBuffers = true;
// Whether GL makes textures in an internal format of the format table: all of them.
constexpr bool hasInternalFormat(GLenum)
{
    return true;
}
constexpr bool drawsFromBaseVertex = true;
// glGetTexImage gives a level back, so a texture need not keep a copy of it (texture2d).
constexpr bool readsTextureLevels = true;

// The context the next SDL_GL_CreateContext makes, and whether the one it made will do.
inline void askForContext()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}
inline bool contextUsable()
{
    return epoxy_gl_version() >= 33;
}
// The current context's version, as said when it is too old.
inline std::string contextVersionText()
{
    const int version = epoxy_gl_version();
    return "OpenGL " + std::to_string(version / 10) + "." + std::to_string(version % 10);
}

// Whether a mipmapped texture's storage is made whole at once (glTexStorage2D): Mesa keeps
// levels made one by one apart, and copies them into one chain at the first draw, holding both.
inline bool allocatesWholeChains()
{
    return epoxy_has_gl_extension("GL_ARB_texture_storage");
}

// GL's largest point size where it can be read without a window and a context of our own; 0
// here, where it cannot.
inline float largestPointSizeWithoutWindow()
{
    return 0.0f;
}

// Sprites: rows are stored top first, so the sprite's top is GL's lower edge; the vertex shader
// sets the size.
inline void pointSprites()
{
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    glEnable(GL_PROGRAM_POINT_SIZE);
}

// Texel bytes as GL takes them, from `bytes` bytes of pixels as Direct3D stores them: here as they
// are (`opaque`, alpha read as one, is the format table's swizzle).
inline const void* uploadable(const void* texels, std::size_t, int, bool)
{
    return texels;
}

} // namespace qev_d3d9::glapi
#endif
