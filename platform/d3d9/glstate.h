// The one OpenGL state cache of the stand-in: every state-changing GL call goes through here and
// is issued only when the value differs from what the context already holds. Everything else in
// the stand-in sets GL state through this class, so redundant API state costs no GL call.
//
// The cache covers bindings, fixed-function state, sampler parameters and framebuffer
// attachments. A GL name the cache may hold is deleted through `release`, the one way to let go
// of a texture, renderbuffer, buffer or program: it forgets every binding and attachment of the
// name (GL unbinds it, and may hand the name out again) and deletes it.
//
// QEV_GL (glcall.h) counts a GL call that does not change cached state (draws, uploads, object
// creation), so the count of GL calls made by the stand-in is complete.
#pragma once

#include "platform/d3d9/caps.h"
#include "platform/d3d9/glcall.h"
#include "platform/d3d9/globject.h"
#include "platform/d3d9/vertexlayout.h"

#include "platform/d3d9/glapi.h"

#include <cstdint>
#include <vector>

namespace qev_d3d9 {

constexpr int glTextureUnits = caps::MaxTextureStages;
constexpr int glAttributes = attrTexcoord0 + caps::TextureCoordinateSets;

class glState {
public:
    // Forgets everything and takes the values a fresh context has.
    void reset();

    void useProgram(GLuint program);
    void bindVertexArray(GLuint vao);
    void bindArrayBuffer(GLuint buffer);
    void bindElementBuffer(GLuint buffer);   // part of the single vertex array's state
    void bindCopyWriteBuffer(GLuint buffer); // the target of every buffer upload
    void bindUniformBufferRange(GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size);
    void bindDrawFramebuffer(GLuint fbo);
    void bindReadFramebuffer(GLuint fbo);
    void bindTexture(int unit, GLenum target, GLuint texture);
    void bindSampler(int unit, GLuint sampler);
    void bindRenderbuffer(GLuint renderbuffer);
    // Binds to `target` on a unit kept for uploads, leaving the units of the stages alone.
    void bindTextureForUpload(GLenum target, GLuint texture);

    // Parameters of the sampler bound to `unit`; a value of 0 leaves its parameter as it is.
    struct samplerParameters {
        GLenum wrapS = 0, wrapT = 0, wrapR = 0, mag = 0, min = 0;
    };
    void sampler(int unit, const samplerParameters& p);

    // Attaches level `level` of a 2D texture as colour to the framebuffer bound at `target`
    // (GL_DRAW_FRAMEBUFFER or GL_READ_FRAMEBUFFER).
    void attachColour(GLenum target, GLuint texture, int level);
    // Attaches a renderbuffer (0: none) at `point` (GL_DEPTH_ATTACHMENT or
    // GL_DEPTH_STENCIL_ATTACHMENT) of the bound draw framebuffer, detaching the other point.
    void attachDepth(GLuint renderbuffer, GLenum point);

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
    // Deletes the name after forgetting every binding and attachment of it.
    void release(glTexture& texture);
    void release(glRenderbuffer& renderbuffer);
    void release(glBuffer& buffer);
    void release(glProgram& program); // the program in use is first put out of use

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
    samplerParameters samplerState[glTextureUnits];
    GLuint renderbufferBound = 0;
    // What each framebuffer the stand-in attaches to holds; a forgotten name reads as unknown.
    struct attachments {
        GLuint framebuffer = 0;
        GLuint colour = 0;
        int colourLevel = 0;
        GLuint depth = 0;
        GLenum depthPoint = 0;
    };
    std::vector<attachments> framebuffers;
    attachments& attachmentsOf(GLuint framebuffer);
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
