#pragma once

#include "platform/GLFunctions.h"
#include "platform/GraphicsDevice.h"

#include <cstdint>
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

// A render target or depth surface: a texture level (or cube face), or a renderbuffer.
class GLSurface : public Surface {
public:
    GLSurface(GLenum target, GLuint object, int32_t level, int32_t width, int32_t height,
              Format format)
        : target_(target), object_(object), level_(level), width_(width), height_(height),
          format_(format) {}

    int32_t width() const override { return width_; }
    int32_t height() const override { return height_; }
    bool isDepth() const { return isDepthFormat(format_); }
    bool hasStencil() const { return format_ == Format::D24S8; }
    // Attaches this surface to the bound draw or read framebuffer.
    void attach(GLenum framebuffer, GLenum attachment) const;

private:
    GLenum target_;  // GL_RENDERBUFFER, GL_TEXTURE_2D or a cube face
    GLuint object_;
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
    GLuint object_ = 0;
    GLSurface surface_;
};

class GLTexture : public Texture {
public:
    explicit GLTexture(const TextureDesc& desc);
    ~GLTexture() override;

    void* lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) override;
    void unlock(int32_t level, int32_t face) override;
    Surface* surface(int32_t level, int32_t face) override;

    GLenum target() const { return target_; }
    GLuint object() const { return object_; }

private:
    int32_t faces() const { return desc_.kind == TextureKind::Cube ? 6 : 1; }
    GLenum faceTarget(int32_t face) const;

    TextureDesc desc_;
    GLenum target_;
    GLuint object_ = 0;
    std::vector<GLSurface> surfaces_;  // face-major, then level
    std::vector<std::vector<uint8_t>> staging_;
};

// A vertex or index buffer: a GL buffer filled from a copy in memory at unlock.
class GLBuffer : public VertexBuffer, public IndexBuffer {
public:
    GLBuffer(size_t bytes, bool dynamic);
    ~GLBuffer() override;
    void* lock() override { return copy_.data(); }
    void unlock() override;
    GLuint object() const { return object_; }

private:
    GLuint object_ = 0;
    std::vector<uint8_t> copy_;
    bool dynamic_;
};

class GLVertexDeclaration : public VertexDeclaration {
public:
    explicit GLVertexDeclaration(std::vector<VertexElement> elements)
        : elements(std::move(elements)) {}
    std::vector<VertexElement> elements;
};

class GLShader : public Shader {
public:
    GLShader(GLuint object, uint32_t id) : object(object), id(id) {}
    ~GLShader() override;
    GLuint object;
    uint32_t id;  // programs are cached per pair of ids: an address may be reused
};

// The generic attribute a declaration element feeds; -1 when it has none.
int32_t attributeLocation(uint8_t usage, uint8_t usageIndex);

// What every shader is compiled with: the version, the attribute locations and the constant
// register files.
std::string shaderHeader();

}  // namespace Platform
