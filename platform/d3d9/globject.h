// Move-only owners of GL object names. Each kind is made and deleted in one place; an owner
// deletes its name when it goes or takes another, so no path leaks a name or deletes it twice.
//
// Deleting needs the context the name was made in to be current. The objects holding owners see
// to that: a device child lets go of its names on its device's worker (or with its device's
// context current, without one), and the device lets go of its own before it deletes its context.
#pragma once

#include "platform/d3d9/glcall.h"

#include "platform/d3d9/glapi.h"

#include <utility>

namespace qev_d3d9 {

// GL names held by owners right now, all kinds together: what a long run watches for leaks.
inline std::atomic<long> liveGlNames = 0;

template <class kind>
class glName {
public:
    glName() = default;
    explicit glName(GLuint name) : value(name) { liveGlNames += name != 0; }
    ~glName() { reset(); }
    glName(glName&& other) noexcept : value(std::exchange(other.value, 0)) {}
    glName& operator=(glName&& other) noexcept
    {
        if (this != &other) {
            reset();
            value = std::exchange(other.value, 0);
        }
        return *this;
    }
    glName(const glName&) = delete;
    glName& operator=(const glName&) = delete;

    // A new object of this kind (arguments as the kind's creation call takes them).
    template <class... args>
    static glName make(args... a)
    {
        return glName(kind::create(a...));
    }

    GLuint get() const { return value; }
    explicit operator bool() const { return value != 0; }

    // Deletes the name held, if any.
    void reset()
    {
        if (value) {
            kind::destroy(value);
            --liveGlNames;
        }
        value = 0;
    }

private:
    GLuint value = 0;
};

// Kinds made and deleted by a pair of calls that take arrays of names.
template <auto& generate, auto& remove>
struct glBatchKind {
    static GLuint create()
    {
        GLuint n = 0;
        QEV_GL(generate(1, &n));
        return n;
    }
    static void destroy(GLuint n) { QEV_GL(remove(1, &n)); }
};

struct glShaderKind {
    static GLuint create(GLenum type) { return QEV_GL(glCreateShader(type)); }
    static void destroy(GLuint n) { QEV_GL(glDeleteShader(n)); }
};

struct glProgramKind {
    static GLuint create() { return QEV_GL(glCreateProgram()); }
    static void destroy(GLuint n) { QEV_GL(glDeleteProgram(n)); }
};

using glBuffer = glName<glBatchKind<glGenBuffers, glDeleteBuffers>>;
using glTexture = glName<glBatchKind<glGenTextures, glDeleteTextures>>;
using glRenderbuffer = glName<glBatchKind<glGenRenderbuffers, glDeleteRenderbuffers>>;
using glFramebuffer = glName<glBatchKind<glGenFramebuffers, glDeleteFramebuffers>>;
using glVertexArray = glName<glBatchKind<glGenVertexArrays, glDeleteVertexArrays>>;
using glSampler = glName<glBatchKind<glGenSamplers, glDeleteSamplers>>;
using glShader = glName<glShaderKind>;
using glProgram = glName<glProgramKind>;

} // namespace qev_d3d9
