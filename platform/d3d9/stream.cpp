#include "platform/d3d9/stream.h"

#include <cstring>

namespace qev_d3d9 {

void streamBuffer::create(glState& gl, GLsizeiptr size)
{
    capacity = size;
    head = 0;
    name = glBuffer::make();
    gl.bindCopyWriteBuffer(name.get());
    QEV_GL(glBufferData(GL_COPY_WRITE_BUFFER, capacity, nullptr, GL_STREAM_DRAW));
}

void streamBuffer::destroy(glState& gl)
{
    gl.release(name);
}

GLintptr streamBuffer::write(glState& gl, const void* data, GLsizeiptr size, GLsizeiptr alignment)
{
    if (size <= 0)
        return -1;
    GLsizeiptr offset = (head + alignment - 1) / alignment * alignment;
    gl.bindCopyWriteBuffer(name.get());
    if (size > capacity) {
        // Larger than the whole ring: grow it, so any draw from user memory fits.
        while (capacity < size)
            capacity *= 2;
        offset = capacity; // forces the fresh storage below
    }
    if (offset + size > capacity) {
        QEV_GL(glBufferData(GL_COPY_WRITE_BUFFER, capacity, nullptr, GL_STREAM_DRAW));
        offset = 0;
    }
    void* target = nullptr;
    if (glapi::mapsBuffers)
        target = QEV_GL(glMapBufferRange(GL_COPY_WRITE_BUFFER, offset, size,
                                         GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT |
                                             GL_MAP_INVALIDATE_RANGE_BIT));
    if (target) {
        std::memcpy(target, data, size_t(size));
        QEV_GL(glUnmapBuffer(GL_COPY_WRITE_BUFFER));
    } else {
        // No mapping here, or none to be had: a write that cannot fail, so a draw posted on the
        // worker's promise of success keeps it.
        QEV_GL(glBufferSubData(GL_COPY_WRITE_BUFFER, offset, size, data));
    }
    head = offset + size;
    return offset;
}

} // namespace qev_d3d9
