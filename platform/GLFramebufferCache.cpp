/*
 * Maps a trio of surfaces to a ready framebuffer object. A lookup first sweeps out entries whose
 * surfaces have died, then returns a stored object or has make build one. Objects are freed by the
 * sweep or the destructor, both of which need the GL context still current.
 */
#include "platform/GLFramebufferCache.h"

#include "core/base/Errors.h"
#include "platform/GLResources.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Platform {

namespace {

std::string describe(const char* role, const GLSurface* surface) {
    if (!surface) return std::string("no ") + role;
    return std::string(role) + " " + formatName(surface->format()) + " " +
           std::to_string(surface->width()) + "x" + std::to_string(surface->height());
}

}  // namespace

GLFramebufferCache::~GLFramebufferCache() {
    for (const auto& [key, entry] : framebuffers_) gl.DeleteFramebuffers(1, &entry.object);
}

GLuint GLFramebufferCache::framebuffer(const GLSurface* colour, const GLSurface* depth,
                                       const GLSurface* secondColour) {
    // Runs before the search, since a new surface at a dead one's address would otherwise match
    // the old key.
    dropDead();
    const Key key{colour, depth, secondColour};
    auto found = framebuffers_.find(key);
    if (found != framebuffers_.end()) return found->second.object;
    // make throws for an unusable set, so nothing is stored and the next call tries again.
    Entry entry{make(colour, depth, secondColour), {}};
    for (const GLSurface* surface : {colour, depth, secondColour})
        if (surface) entry.owners.push_back(surface->owner());
    framebuffers_.emplace(key, entry);
    return entry.object;
}

size_t GLFramebufferCache::size() {
    dropDead();
    return framebuffers_.size();
}

void GLFramebufferCache::dropDead() {
    std::erase_if(framebuffers_, [](const auto& keyAndEntry) {
        const Entry& entry = keyAndEntry.second;
        // One expired owner is enough to drop the set; null surfaces have no owner here.
        if (std::ranges::none_of(entry.owners, &std::weak_ptr<const void>::expired)) return false;
        gl.DeleteFramebuffers(1, &entry.object);
        return true;
    });
}

GLuint GLFramebufferCache::make(const GLSurface* colour, const GLSurface* depth,
                                const GLSurface* secondColour) {
    GLuint object = 0;
    gl.GenFramebuffers(1, &object);
    gl.BindFramebuffer(GL_FRAMEBUFFER, object);
    if (colour) colour->attach(GL_FRAMEBUFFER);
    if (secondColour) secondColour->attach(GL_FRAMEBUFFER, 1);
    if (depth) depth->attach(GL_FRAMEBUFFER);
    // Without a colour surface the draw and read buffers are set to none, as naming an empty
    // attachment would make a depth-only framebuffer incomplete. The choice is stored in the
    // framebuffer object, so a later bind need not repeat it.
    const GLenum buffers[2] = {colour ? GLenum(GL_COLOR_ATTACHMENT0) : GLenum(GL_NONE),
                               secondColour ? GLenum(GL_COLOR_ATTACHMENT1) : GLenum(GL_NONE)};
    gl.DrawBuffers(secondColour ? 2 : 1, buffers);
    gl.ReadBuffer(buffers[0]);
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) return object;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &object);
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", status);
    throw Base::Errors::Simple("OpenGL cannot render to " + describe("colour", colour) + " with " +
                               describe("depth", depth) +
                               (secondColour ? " and " + describe("colour 1", secondColour) : "") +
                               " (status " + code + ")");
}

}  // namespace Platform
