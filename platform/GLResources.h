#pragma once

#include "platform/GLFunctions.h"
#include "platform/GraphicsDevice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The GL objects behind the device's textures, surfaces, buffers, declarations and shaders.
namespace Platform {

struct GLFormat {
    GLenum internalFormat;
    GLenum format;
    GLenum type;
    bool compressed;
    // What the channels a format lacks read as, the way the original device filled them.
    GLint swizzle[4];
};

// Null for a code outside the table.
const GLFormat* glFormatOf(Format format);

class GLTexture;

// A render target or depth surface: a texture level (or cube face), or a renderbuffer.
class GLSurface : public Surface {
public:
    // A surface lives as long as its owner's token.
    GLSurface(std::weak_ptr<const void> owner, GLuint renderbuffer, int32_t width, int32_t height,
              Format format)
        : owner_(std::move(owner)), target_(GL_RENDERBUFFER), object_(renderbuffer), level_(0),
          width_(width), height_(height), format_(format) {}
    GLSurface(std::weak_ptr<const void> owner, GLTexture* texture, GLenum target, int32_t level,
              int32_t width, int32_t height, Format format)
        : owner_(std::move(owner)), texture_(texture), target_(target), level_(level),
          width_(width), height_(height), format_(format) {}

    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    Format format() const { return format_; }
    bool isDepth() const { return isDepthFormat(format_); }
    bool hasStencil() const { return format_ == Format::D24S8; }
    // The attachment point this surface takes in a framebuffer; a colour surface's is that of
    // its render-target index.
    GLenum attachment(uint32_t colourIndex = 0) const;
    // Attaches this surface to the bound draw or read framebuffer, at its own attachment point.
    void attach(GLenum framebuffer, uint32_t colourIndex = 0) const;
    // Expires with the texture or renderbuffer the surface belongs to.
    const std::weak_ptr<const void>& owner() const { return owner_; }

private:
    std::weak_ptr<const void> owner_;
    GLTexture* texture_ = nullptr;
    GLenum target_;  // GL_RENDERBUFFER, GL_TEXTURE_2D or a cube face
    GLuint object_ = 0;
    int32_t level_;
    int32_t width_, height_;
    Format format_;
};

// Owns a renderbuffer: the back buffer and its depth-stencil surface.
class GLRenderbuffer {
public:
    GLRenderbuffer(Format format, int32_t width, int32_t height);
    ~GLRenderbuffer();
    GLRenderbuffer(const GLRenderbuffer&) = delete;
    GLRenderbuffer& operator=(const GLRenderbuffer&) = delete;
    GLSurface& surface() { return surface_; }

private:
    std::shared_ptr<const void> token_ = std::make_shared<char>();
    GLuint object_;
    GLSurface surface_;
};

// A device texture. It may be made and filled on the loader thread: the GL object is made, and
// the levels copied in, on the main thread at the next use (object()).
class GLTexture : public Texture {
public:
    explicit GLTexture(const TextureDesc& desc);
    ~GLTexture() override;

    // GL textures are filled through a system-memory copy only.
    void* lock(int32_t, int32_t, int32_t&, int32_t&) override { return nullptr; }
    void unlock(int32_t, int32_t) override {}
    Surface* surface(int32_t level, int32_t face) override;

    // Keeps a level's bytes, in the engine's layout, for the next use; a later upload of the same
    // level replaces one still waiting.
    void queueUpload(int32_t level, int32_t face,
                     std::shared_ptr<const std::vector<uint8_t>> bytes);
    GLenum target() const { return target_; }
    // The GL texture with every queued level in it: main thread only.
    GLuint object();

private:
    struct Upload {
        int32_t level;
        int32_t face;
        std::shared_ptr<const std::vector<uint8_t>> bytes;
    };
    int32_t faces() const { return desc_.kind == TextureKind::Cube ? 6 : 1; }
    GLenum faceTarget(int32_t face) const;
    void allocate();
    void upload(const Upload& upload);

    TextureDesc desc_;
    GLenum target_;
    GLuint object_ = 0;
    std::shared_ptr<const void> token_ = std::make_shared<char>();
    std::vector<GLSurface> surfaces_;  // face-major, then level
    std::mutex mutex_;
    std::vector<Upload> pending_;
};

// A vertex or index buffer: a copy in memory whose unlocked ranges the GL buffer takes at the
// next use, so that buffers can be made and filled on the loader thread. The GL storage is made
// once; later changes send only the bytes locked since the last use.
class GLBuffer : public VertexBuffer, public IndexBuffer {
public:
    GLBuffer(size_t bytes, bool dynamic) : copy_(bytes), dynamic_(dynamic) {}
    ~GLBuffer() override;
    void* lock() override { return lockRange(0, copy_.size()); }
    void* lockRange(size_t offset, size_t bytes) override;
    void unlock() override;
    // The GL buffer, up to date: main thread only.
    GLuint object();
    // Bytes sent to GL so far.
    uint64_t bytesSent() const { return bytesSent_; }

private:
    GLuint object_ = 0;
    std::vector<uint8_t> copy_;
    bool dynamic_;
    std::mutex mutex_;
    // Byte ranges [begin, end): locked now, and unlocked but not yet sent.
    size_t lockedBegin_ = 0, lockedEnd_ = 0;
    size_t dirtyBegin_ = 0, dirtyEnd_ = 0;
    uint64_t bytesSent_ = 0;
};

class GLVertexDeclaration : public VertexDeclaration {
public:
    explicit GLVertexDeclaration(std::vector<VertexElement> elements)
        : elements(std::move(elements)) {}
    std::vector<VertexElement> elements;
};

// Compiled at its first draw, so that techniques can be read on the loader thread.
class GLShader : public Shader {
public:
    GLShader(GLenum kind, std::string source, uint32_t id)
        : kind_(kind), source_(std::move(source)), id_(id) {}
    ~GLShader() override;
    // Throws Base::Errors::Simple with the compiler's log when the source does not compile.
    GLuint object();
    // Programs are cached per pair of ids: an address may be reused.
    uint32_t id() const { return id_; }
    // Expires with the shader.
    std::weak_ptr<const void> owner() const { return token_; }

private:
    std::shared_ptr<const void> token_ = std::make_shared<char>();
    GLenum kind_;
    std::string source_;
    uint32_t id_;
    GLuint object_ = 0;
};

// The generic attribute a declaration element feeds; -1 when it has none.
int32_t attributeLocation(uint8_t usage, uint8_t usageIndex);

// What every shader of that kind is compiled with: the version, the attribute locations, the
// constant register files, the fixed-function block and the varyings of the generated stages.
std::string shaderHeader(GLenum kind);

// A pixel shader whose output then meets the alpha test of the fixed-function block.
std::string withAlphaTest(const std::string& source);

}  // namespace Platform
