// The one OpenGL state cache of the stand-in: every state-changing GL call goes through here and
// is issued only when the value differs from what the context already holds. Everything else in
// the stand-in sets GL state through this class, so redundant API state costs no GL call.
//
// QEV_GL counts a GL call that does not change cached state (draws, uploads, object creation),
// so the count of GL calls made by the stand-in is complete.
#pragma once

#include <epoxy/gl.h>

#include <cstdint>

namespace qev_d3d9 {

extern std::uint64_t glCalls;
#define QEV_GL(call) (++::qev_d3d9::glCalls, call)

constexpr int glTextureUnits = 8;
constexpr int glAttributes = 16;

class glState {
public:
    // Forgets everything and takes the values a fresh context has.
    void reset();

    void useProgram(GLuint program);
    void bindVertexArray(GLuint vao);
    void bindArrayBuffer(GLuint buffer);
    void bindElementBuffer(GLuint buffer); // part of the single vertex array's state
    void bindCopyWriteBuffer(GLuint buffer); // the target of every buffer upload
    void bindUniformBufferRange(GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size);
    void bindDrawFramebuffer(GLuint fbo);
    void bindReadFramebuffer(GLuint fbo);
    void bindTexture(int unit, GLenum target, GLuint texture);
    void bindSampler(int unit, GLuint sampler);
    // Binds to `target` on a unit kept for uploads, leaving the units of the stages alone.
    void bindTextureForUpload(GLenum target, GLuint texture);

    // Row length and image height of uploads from system memory (pixels, rows).
    void unpackLayout(GLint rowLength, GLint imageHeight);

    void viewport(GLint x, GLint y, GLsizei w, GLsizei h);
    void depthRange(float nearZ, float farZ);
    void scissor(bool enabled, GLint x = 0, GLint y = 0, GLsizei w = 0, GLsizei h = 0);
    void depthTest(bool enabled);
    void depthFunc(GLenum func);
    void depthMask(bool write);
    void cull(bool enabled, GLenum face);
    void blend(bool enabled);
    void blendFunc(GLenum src, GLenum dst);
    void blendEquation(GLenum equation);
    void colorMask(bool write);
    void stencilMask(GLuint mask);
    void clearColor(float r, float g, float b, float a);
    void clearDepth(float depth);
    void clearStencil(GLint stencil);

    struct attribute {
        bool enabled = false;
        GLuint buffer = 0;
        GLint size = 0;
        GLenum type = 0;
        bool normalized = false;
        GLsizei stride = 0;
        std::uintptr_t offset = 0;
        bool operator==(const attribute&) const = default;
    };
    // Drop cached bindings of a deleted object: GL unbinds it, and the name may come back.
    void forgetTexture(GLuint texture);
    void forgetBuffer(GLuint buffer);

    // Sets up attribute `index` of the bound vertex array (disabled when !a.enabled).
    void vertexAttribute(int index, const attribute& a);

private:
    GLuint program = 0, vao = 0, arrayBuffer = 0, elementBuffer = 0, copyWriteBuffer = 0;
    GLint unpackRowLength = 0, unpackImageHeight = 0;
    struct uniformBinding {
        GLuint buffer = 0;
        GLintptr offset = 0;
        GLsizeiptr size = 0;
    } uniformBindings[2];
    GLuint drawFbo = 0, readFbo = 0;
    int activeUnit = 0;
    GLuint textures[glTextureUnits + 1][2] = {}; // [unit][2D, 3D]; the last unit is for uploads
    GLuint samplers[glTextureUnits] = {};
    GLint viewportBox[4] = {-1, -1, -1, -1};
    float depthNear = 0, depthFar = 1;
    bool scissorOn = false;
    GLint scissorBox[4] = {-1, -1, -1, -1};
    bool depthOn = false;
    GLenum depthCompare = GL_LESS;
    bool depthWrite = true;
    bool cullOn = false;
    GLenum cullSide = GL_BACK;
    bool blendOn = false;
    GLenum blendSrc = GL_ONE, blendDst = GL_ZERO, blendEq = GL_FUNC_ADD;
    bool colorWrite = true;
    GLuint stencilWrite = ~0u;
    float clearRgba[4] = {0, 0, 0, 0};
    float clearZ = 1;
    GLint clearS = 0;
    attribute attributes[glAttributes];

    void activeTexture(int unit);
};

} // namespace qev_d3d9
