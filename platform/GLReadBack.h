#pragma once

#include "platform/GLResources.h"

#include <functional>
#include <vector>

namespace Platform {

// A read-back through a pixel-pack buffer: the copy is queued behind the draws, and a fence
// tells, without waiting, when the buffer holds it.
class GLReadBack final : public ReadBack {
public:
    // Binds a surface as the framebuffer that is read.
    using BindForReading = std::function<void(const GLSurface&)>;

    GLReadBack(Format format, int32_t width, int32_t height, BindForReading bind);
    ~GLReadBack() override;
    GLReadBack(const GLReadBack&) = delete;
    GLReadBack& operator=(const GLReadBack&) = delete;

    void request(Surface* source) override;
    const void* take() override;

private:
    void dropFence();

    Format format_;
    int32_t width_, height_;
    BindForReading bind_;
    GLuint buffer_ = 0;
    GLsync fence_ = nullptr;
    std::vector<uint8_t> texels_;
};

}  // namespace Platform
