/*
 * Mirrors the state of one GL context in plain members, so that a setter can compare the request
 * with its copy and skip the call when they match. The copy holds only while changes to this state
 * go through the object, and reset has to accompany a new context. Setters that act on a bound
 * object depend on an earlier bind: sampler on bindSampler, attachColour and attachDepth on the
 * framebuffer binds, vertexAttribute on the vertex array. The release overloads clear a name from
 * the copy before deleting it.
 */
#include "platform/d3d9/glstate.h"

namespace qev_d3d9 {

std::atomic<std::uint64_t> glCalls = 0;

namespace {
// Targets other than GL_TEXTURE_3D share slot 0, the 2D one.
int targetSlot(GLenum target)
{
    return target == GL_TEXTURE_3D ? 1 : 0;
}
} // namespace

// Issues no GL call. On a context already in use the defaults would be wrong, and later setters
// would skip calls that are needed.
void glState::reset()
{
    *this = glState();
}

void glState::useProgram(GLuint p)
{
    if (p != program) {
        program = p;
        QEV_GL(glUseProgram(p));
    }
}

void glState::bindVertexArray(GLuint v)
{
    if (v != vao) {
        vao = v;
        QEV_GL(glBindVertexArray(v));
    }
}

void glState::bindArrayBuffer(GLuint b)
{
    if (b != arrayBuffer) {
        arrayBuffer = b;
        QEV_GL(glBindBuffer(GL_ARRAY_BUFFER, b));
    }
}

void glState::bindElementBuffer(GLuint b)
{
    if (b != elementBuffer) {
        elementBuffer = b;
        QEV_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b));
    }
}

void glState::bindCopyWriteBuffer(GLuint b)
{
    if (b != copyWriteBuffer) {
        copyWriteBuffer = b;
        QEV_GL(glBindBuffer(GL_COPY_WRITE_BUFFER, b));
    }
}

// These settings persist in the context, so an upload with another layout must call this first. To
// take a 64-pixel-wide block out of rows 256 pixels long, rowLength is 256; 0 means rows as long
// as the upload is wide.
void glState::unpackLayout(GLint rowLength, GLint imageHeight)
{
    if (rowLength != unpackRowLength) {
        unpackRowLength = rowLength;
        QEV_GL(glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength));
    }
    if (imageHeight != unpackImageHeight) {
        unpackImageHeight = imageHeight;
        QEV_GL(glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, imageHeight));
    }
}

// The index must be 0 or 1, the size of uniformBindings; it is not checked. A new offset alone
// causes a rebind, so moving from offset 0 to 256 in the same buffer issues one call.
void glState::bindUniformBufferRange(GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size)
{
    uniformBinding& u = uniformBindings[index];
    if (u.buffer != buffer || u.offset != offset || u.size != size) {
        u = {buffer, offset, size};
        QEV_GL(glBindBufferRange(GL_UNIFORM_BUFFER, index, buffer, offset, size));
    }
}

void glState::bindDrawFramebuffer(GLuint f)
{
    if (f != drawFbo) {
        drawFbo = f;
        QEV_GL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f));
    }
}

void glState::bindReadFramebuffer(GLuint f)
{
    if (f != readFbo) {
        readFbo = f;
        QEV_GL(glBindFramebuffer(GL_READ_FRAMEBUFFER, f));
    }
}

void glState::activeTexture(int unit)
{
    if (unit != activeUnit) {
        activeUnit = unit;
        QEV_GL(glActiveTexture(GL_TEXTURE0 + unit));
    }
}

// The unit is made active only when a bind is needed. After a hit another unit may still be
// active, so callers can't rely on this one being current.
void glState::bindTexture(int unit, GLenum target, GLuint texture)
{
    GLuint& bound = textures[unit][targetSlot(target)];
    if (bound != texture) {
        bound = texture;
        activeTexture(unit);
        QEV_GL(glBindTexture(target, texture));
    }
}

void glState::bindTextureForUpload(GLenum target, GLuint texture)
{
    bindTexture(glTextureUnits, target, texture);
    // Upload calls act on the active unit, and bindTexture leaves that unchanged when the texture
    // was already bound here.
    activeTexture(glTextureUnits);
}

void glState::bindSampler(int unit, GLuint sampler)
{
    if (samplers[unit] != sampler) {
        samplers[unit] = sampler;
        samplerState[unit] = samplerParameters(); // another object: its parameters are unknown
        QEV_GL(glBindSampler(unit, sampler));
    }
}

void glState::bindRenderbuffer(GLuint renderbuffer)
{
    if (renderbuffer != renderbufferBound) {
        renderbufferBound = renderbuffer;
        QEV_GL(glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer));
    }
}

// Parameters belong to the sampler object, not the unit, so the right object must be bound to the
// unit beforehand.
void glState::sampler(int unit, const samplerParameters& want)
{
    samplerParameters& have = samplerState[unit];
    const GLuint object = samplers[unit];
    auto set = [&](GLenum param, GLenum value, GLenum& cached) {
        // Zero also stands for an unknown cached value: after bindSampler changes the object, the
        // first nonzero request for each parameter differs from it and is sent.
        if (value && value != cached) {
            QEV_GL(glSamplerParameteri(object, param, GLint(value)));
            cached = value;
        }
    };
    set(GL_TEXTURE_WRAP_S, want.wrapS, have.wrapS);
    set(GL_TEXTURE_WRAP_T, want.wrapT, have.wrapT);
    set(GL_TEXTURE_WRAP_R, want.wrapR, have.wrapR);
    set(GL_TEXTURE_MAG_FILTER, want.mag, have.mag);
    set(GL_TEXTURE_MIN_FILTER, want.min, have.min);
}

// Finds the record of a framebuffer, or adds an empty one, which matches a new framebuffer with
// nothing attached. The reference points into a vector, so a later call that adds a record may
// invalidate it.
glState::attachments& glState::attachmentsOf(GLuint framebuffer)
{
    for (attachments& a : framebuffers) {
        if (a.framebuffer == framebuffer)
            return a;
    }
    attachments fresh;
    fresh.framebuffer = framebuffer;
    framebuffers.push_back(fresh);
    return framebuffers.back();
}

void glState::attachColour(GLenum target, GLuint texture, int level)
{
    // Records are kept by framebuffer, not by target, so one bound for both drawing and reading
    // has a single record.
    attachments& a = attachmentsOf(target == GL_READ_FRAMEBUFFER ? readFbo : drawFbo);
    if (a.colour != texture || a.colourLevel != level) {
        QEV_GL(glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level));
        a.colour = texture;
        a.colourLevel = level;
    }
}

void glState::attachDepth(GLuint renderbuffer, GLenum point)
{
    attachments& a = attachmentsOf(drawFbo);
    if (a.depth != renderbuffer || a.depthPoint != point) {
        const GLenum target = GL_DRAW_FRAMEBUFFER;
        // The old point is cleared before the new attach. Going from GL_DEPTH_STENCIL_ATTACHMENT
        // to GL_DEPTH_ATTACHMENT, the stencil half would otherwise stay attached, and clearing
        // afterwards would remove the new depth buffer too. A depthPoint of 0 means nothing has
        // been attached yet.
        if (a.depthPoint != point && a.depthPoint != 0)
            QEV_GL(glFramebufferRenderbuffer(target, a.depthPoint, GL_RENDERBUFFER, 0));
        QEV_GL(glFramebufferRenderbuffer(target, point, GL_RENDERBUFFER, renderbuffer));
        a.depth = renderbuffer;
        a.depthPoint = point;
    }
}

void glState::viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    // The box starts at -1 in each field, and a width of -1 is not valid in GL, so the first real
    // viewport is sent whatever size the context began with.
    if (viewportBox[0] != x || viewportBox[1] != y || viewportBox[2] != w || viewportBox[3] != h) {
        viewportBox[0] = x;
        viewportBox[1] = y;
        viewportBox[2] = w;
        viewportBox[3] = h;
        QEV_GL(glViewport(x, y, w, h));
    }
}

void glState::depthRange(float n, float f)
{
    if (n != depthNear || f != depthFar) {
        depthNear = n;
        depthFar = f;
        QEV_GL(glDepthRange(n, f));
    }
}

void glState::scissor(bool enabled, GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (enabled != scissorOn) {
        scissorOn = enabled;
        QEV_GL(enabled ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST));
    }
    // With the test off the box arguments are ignored and the cached box stays, so switching back
    // on with the same box costs only the enable.
    if (enabled &&
        (scissorBox[0] != x || scissorBox[1] != y || scissorBox[2] != w || scissorBox[3] != h)) {
        scissorBox[0] = x;
        scissorBox[1] = y;
        scissorBox[2] = w;
        scissorBox[3] = h;
        QEV_GL(glScissor(x, y, w, h));
    }
}

void glState::depthTest(bool enabled)
{
    if (enabled != depthOn) {
        depthOn = enabled;
        QEV_GL(enabled ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST));
    }
}

void glState::depthFunc(GLenum func)
{
    if (func != depthCompare) {
        depthCompare = func;
        QEV_GL(glDepthFunc(func));
    }
}

// glClear obeys this mask as well, so depth writes must be on for a depth clear to take effect.
void glState::depthMask(bool write)
{
    if (write != depthWrite) {
        depthWrite = write;
        QEV_GL(glDepthMask(write ? GL_TRUE : GL_FALSE));
    }
}

void glState::cull(bool enabled, GLenum face)
{
    if (enabled != cullOn) {
        cullOn = enabled;
        QEV_GL(enabled ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE));
    }
    // The face is ignored while culling is off; a change made then takes effect at the next
    // enabled call that passes it.
    if (enabled && face != cullSide) {
        cullSide = face;
        QEV_GL(glCullFace(face));
    }
}

void glState::blend(bool enabled)
{
    if (enabled != blendOn) {
        blendOn = enabled;
        QEV_GL(enabled ? glEnable(GL_BLEND) : glDisable(GL_BLEND));
    }
}

void glState::blendFunc(GLenum src, GLenum dst)
{
    if (src != blendSrc || dst != blendDst) {
        blendSrc = src;
        blendDst = dst;
        QEV_GL(glBlendFunc(src, dst));
    }
}

void glState::blendEquation(GLenum equation)
{
    if (equation != blendEq) {
        blendEq = equation;
        QEV_GL(glBlendEquation(equation));
    }
}

void glState::colorMask(bool write)
{
    if (write != colorWrite) {
        colorWrite = write;
        GLboolean w = write ? GL_TRUE : GL_FALSE;
        QEV_GL(glColorMask(w, w, w, w));
    }
}

void glState::stencilMask(GLuint mask)
{
    if (mask != stencilWrite) {
        stencilWrite = mask;
        QEV_GL(glStencilMask(mask));
    }
}

void glState::clearColor(float r, float g, float b, float a)
{
    if (r != clearRgba[0] || g != clearRgba[1] || b != clearRgba[2] || a != clearRgba[3]) {
        clearRgba[0] = r;
        clearRgba[1] = g;
        clearRgba[2] = b;
        clearRgba[3] = a;
        QEV_GL(glClearColor(r, g, b, a));
    }
}

void glState::clearDepth(float depth)
{
    if (depth != clearZ) {
        clearZ = depth;
        QEV_GL(glClearDepth(depth));
    }
}

void glState::clearStencil(GLint stencil)
{
    if (stencil != clearS) {
        clearS = stencil;
        QEV_GL(glClearStencil(stencil));
    }
}

// A deleted name is forgotten as unknown rather than as 0, so the next use of the same name
// (GL hands names out again) sets it up afresh.
constexpr GLuint unknownName = GLuint(-1);

void glState::release(glTexture& name)
{
    if (!name)
        return;
    const GLuint texture = name.get();
    // GL unbinds a deleted texture from the units of the current context, so 0 is what they hold
    // afterwards.
    for (auto& unit : textures) {
        for (GLuint& bound : unit) {
            if (bound == texture)
                bound = 0;
        }
    }
    // GL detaches a deleted texture only from the framebuffers bound at that time. Others may
    // still hold it, and a cached 0 would let a later request to attach nothing be skipped.
    for (attachments& a : framebuffers) {
        if (a.colour == texture)
            a.colour = unknownName;
    }
    name.reset();
}

void glState::release(glRenderbuffer& name)
{
    if (!name)
        return;
    const GLuint renderbuffer = name.get();
    if (renderbufferBound == renderbuffer)
        renderbufferBound = 0;
    // depthPoint is kept, so the next attachDepth still knows which point to clear if the point
    // changes.
    for (attachments& a : framebuffers) {
        if (a.depth == renderbuffer)
            a.depth = unknownName;
    }
    name.reset();
}

void glState::release(glProgram& name)
{
    if (!name)
        return;
    // GL keeps a deleted program alive while it is in use, and may hand its name out again: the
    // cache would then skip binding the new program of that name.
    if (program == name.get()) {
        program = 0;
        QEV_GL(glUseProgram(0));
    }
    name.reset();
}

void glState::release(glBuffer& name)
{
    if (!name)
        return;
    const GLuint buffer = name.get();
    if (arrayBuffer == buffer)
        arrayBuffer = 0;
    if (elementBuffer == buffer)
        elementBuffer = 0;
    if (copyWriteBuffer == buffer)
        copyWriteBuffer = 0;
    // Clearing the record makes the next bind go out even if a new buffer gets the same name,
    // offset and size.
    for (uniformBinding& u : uniformBindings) {
        if (u.buffer == buffer)
            u = uniformBinding();
    }
    for (attribute& a : attributes) {
        if (a.buffer == buffer)
            a.buffer = 0; // differs from any live buffer, so the next use sets the pointer again
    }
    name.reset();
}

// Disabling leaves the recorded pointer alone, because GL keeps it too; enabling again with the
// same layout needs no new pointer call.
void glState::vertexAttribute(int index, const attribute& a)
{
    attribute& cur = attributes[index];
    if (!a.enabled) {
        if (cur.enabled) {
            cur.enabled = false;
            QEV_GL(glDisableVertexAttribArray(index));
        }
        return;
    }
    if (!cur.enabled) {
        QEV_GL(glEnableVertexAttribArray(index));
        cur.enabled = true;
    }
    if (cur == a)
        return;
    cur = a;
    // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at the time of the call,
    // so this bind must come first. The offset counts bytes into that buffer.
    bindArrayBuffer(a.buffer);
    QEV_GL(glVertexAttribPointer(index, a.size, a.type, a.normalized ? GL_TRUE : GL_FALSE, a.stride,
                                 reinterpret_cast<const void*>(a.offset)));
}

} // namespace qev_d3d9
