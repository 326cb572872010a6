#pragma once

#include "platform/GLFunctions.h"

#include <cstddef>

namespace Platform {

// A GL buffer that client-memory draws stream through: each draw's data goes after the last
// one's, without waiting for the GPU; when the end is reached the buffer is orphaned (the driver
// keeps the old storage for the draws still reading it) and writing starts again at 0.
class GLStreamRing {
public:
    GLStreamRing(GLenum target, size_t capacity);
    ~GLStreamRing();
    GLStreamRing(const GLStreamRing&) = delete;
    GLStreamRing& operator=(const GLStreamRing&) = delete;

    // Copies the bytes in and leaves the buffer bound to its target; returns their offset.
    size_t push(const void* data, size_t bytes);
    GLuint object() const { return object_; }

private:
    void orphan();

    GLenum target_;
    size_t capacity_;
    size_t offset_ = 0;
    GLuint object_ = 0;
};

}  // namespace Platform
