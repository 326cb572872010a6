#include "platform/GLStreamRing.h"

#include <cstring>

namespace Platform {

namespace {

// Every vertex and index type starts at a multiple of four.
constexpr size_t alignment = 4;

}  // namespace

GLStreamRing::GLStreamRing(GLenum target, size_t capacity) : target_(target), capacity_(capacity) {
    gl.GenBuffers(1, &object_);
    gl.BindBuffer(target_, object_);
    orphan();
}

GLStreamRing::~GLStreamRing() {
    gl.DeleteBuffers(1, &object_);
}

void GLStreamRing::orphan() {
    gl.BufferData(target_, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
    offset_ = 0;
}

size_t GLStreamRing::push(const void* data, size_t bytes) {
    gl.BindBuffer(target_, object_);
    size_t start = (offset_ + alignment - 1) / alignment * alignment;
    if (start + bytes > capacity_) {
        while (capacity_ < bytes) capacity_ *= 2;
        orphan();
        start = 0;
    }
    if (bytes > 0) {
        // Nothing the GPU may still read lies in this range: no synchronisation is needed.
        void* target = gl.MapBufferRange(target_, GLintptr(start), GLsizeiptr(bytes),
                                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT |
                                             GL_MAP_UNSYNCHRONIZED_BIT);
        if (target) {
            std::memcpy(target, data, bytes);
            gl.UnmapBuffer(target_);
        }
    }
    offset_ = start + bytes;
    return start;
}

}  // namespace Platform
