// A GL buffer written front to back for data that lives one draw: the uniform blocks, and the
// vertices of draws from user memory. A written region is not written again before the buffer
// wraps, and a wrap (or data larger than the whole buffer, which grows it) gives the buffer fresh
// storage, so no write waits for a draw still reading the old.
#pragma once

#include "platform/d3d9/globject.h"
#include "platform/d3d9/glstate.h"

namespace qev_d3d9 {

class streamBuffer {
public:
    void create(glState& gl, GLsizeiptr capacity);
    void destroy(glState& gl);
    // Copies `size` bytes in at the next multiple of `alignment` (growing the buffer for data
    // larger than all of it); returns their offset, or -1 for no bytes.
    GLintptr write(glState& gl, const void* data, GLsizeiptr size, GLsizeiptr alignment);

    glBuffer name;
    GLsizeiptr capacity = 0;
    GLsizeiptr head = 0;
};

} // namespace qev_d3d9
