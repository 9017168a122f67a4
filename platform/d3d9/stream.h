// A GL buffer written front to back for data that lives one draw: uniform blocks and vertices or
// indices drawn from user memory. Written regions are never touched again until the buffer
// wraps, and a wrap orphans the storage, so no write waits for the GPU.
#pragma once

#include "platform/d3d9/globject.h"
#include "platform/d3d9/glstate.h"

namespace qev_d3d9 {

class streamBuffer {
public:
    void create(glState& gl, GLsizeiptr capacity);
    void destroy(glState& gl);
    // Copies `size` bytes in at the next multiple of `alignment` (growing the buffer for data
    // larger than all of it); returns their offset, or -1 when nothing could be written.
    GLintptr write(glState& gl, const void* data, GLsizeiptr size, GLsizeiptr alignment);

    glBuffer name;
    GLsizeiptr capacity = 0;
    GLsizeiptr head = 0;
};

} // namespace qev_d3d9
