/*
 * Reads a surface back in two steps: request() queues the copy and sets a fence, and take() is
 * then polled until the fence has passed. The fence is also the state, null meaning that no
 * request is waiting.
 */
#include "platform/GLReadBack.h"

#include <cstring>

namespace Platform {

GLReadBack::GLReadBack(Format format, int32_t width, int32_t height, BindForReading bind)
    : format_(format), width_(width), height_(height), bind_(std::move(bind)),
      texels_(size_t(rowPitch(format, width)) * size_t(rowCount(format, height))) {
    gl.GenBuffers(1, &buffer_);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
    gl.BufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(texels_.size()), nullptr, GL_STREAM_READ);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

GLReadBack::~GLReadBack() {
    dropFence();
    gl.DeleteBuffers(1, &buffer_);
}

void GLReadBack::dropFence() {
    if (fence_) gl.DeleteSync(fence_);
    fence_ = nullptr;
}

void GLReadBack::request(Surface* source) {
    auto* surface = static_cast<GLSurface*>(source);
    // The buffer and texels_ are sized once, so a source of another format or size is ignored and
    // an earlier request stays in place.
    if (!surface || surface->format() != format_ || surface->width() != width_ ||
        surface->height() != height_)
        return;
    const GLFormat& format = *glFormatOf(format_);
    // A new request abandons one not yet taken, as both use the same buffer.
    dropFence();
    bind_(*surface);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
    // With a pack buffer bound, the null pointer means offset 0 in that buffer.
    gl.ReadPixels(0, 0, width_, height_, format.format, format.type, nullptr);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    fence_ = gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

const void* GLReadBack::take() {
    if (!fence_) return nullptr;
    // The flush makes sure the fence is reached at all; a zero timeout never waits.
    const GLenum state = gl.ClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (state != GL_ALREADY_SIGNALED && state != GL_CONDITION_SATISFIED) return nullptr;
    // Each request is handed out at most once.
    dropFence();
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, buffer_);
    const void* mapped =
        gl.MapBufferRange(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(texels_.size()), GL_MAP_READ_BIT);
    // The mapping ends below, so the caller gets a copy, which stays unchanged until a later
    // take() overwrites it.
    if (mapped) std::memcpy(texels_.data(), mapped, texels_.size());
    gl.UnmapBuffer(GL_PIXEL_PACK_BUFFER);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    return mapped ? texels_.data() : nullptr;
}

}  // namespace Platform
