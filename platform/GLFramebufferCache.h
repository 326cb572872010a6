#pragma once

#include "platform/GLFunctions.h"

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace Platform {

class GLSurface;

// One framebuffer object per set of colour and depth surfaces, made and checked for
// completeness at its first use, so that switching render targets is one bind.
class GLFramebufferCache {
public:
    GLFramebufferCache() = default;
    ~GLFramebufferCache();
    GLFramebufferCache(const GLFramebufferCache&) = delete;
    GLFramebufferCache& operator=(const GLFramebufferCache&) = delete;

    // The framebuffer with these attachments (any may be null); secondColour is render target 1,
    // which a pixel shader's second output draws to. Making one leaves it bound for drawing and
    // reading. Throws Base::Errors::Simple naming the surfaces' formats and sizes when GL finds
    // the set incomplete.
    GLuint framebuffer(const GLSurface* colour, const GLSurface* depth,
                       const GLSurface* secondColour = nullptr);
    // Framebuffers alive, after those of deleted surfaces were dropped.
    size_t size();

private:
    // Addresses are reused: a set is dropped as soon as one of its surfaces is gone.
    using Key = std::tuple<const GLSurface*, const GLSurface*, const GLSurface*>;
    struct Entry {
        GLuint object;
        std::vector<std::weak_ptr<const void>> owners;
    };
    void dropDead();
    GLuint make(const GLSurface* colour, const GLSurface* depth, const GLSurface* secondColour);

    std::map<Key, Entry> framebuffers_;
};

}  // namespace Platform
