/*
 * Keeps textures, buffers and shaders as plain memory until they are first used, and only then
 * makes their GL objects. Textures and buffers collect changes under a mutex, as level uploads or
 * byte ranges, and their object() sends what has collected before returning the GL name. Surfaces
 * are views: they refer to a renderbuffer or a texture level, and attaching a texture's surface
 * goes through that same object() call. Shaders are compiled behind a common header, whose
 * attribute numbers must agree with the ones given to vertex declarations. Renderbuffers are the
 * exception, being made at once in their constructor.
 */
#include "platform/GLResources.h"

#include "core/base/Errors.h"
#include "platform/GLFixedFunction.h"

#include <algorithm>

namespace Platform {

namespace {

// S3TC formats: an extension every desktop driver has, not part of the core headers.
constexpr GLenum compressedDxt1 = 0x83F1;
constexpr GLenum compressedDxt3 = 0x83F2;
constexpr GLenum compressedDxt5 = 0x83F3;

// Textures are made and filled on a unit of their own, so the stages' bindings stay as set.
constexpr GLenum scratchUnit = GL_TEXTURE0 + 47;

// The format must have a row in the table, since the lookup's result is used without a null check.
GLuint makeRenderbuffer(Format format, int32_t width, int32_t height) {
    GLuint object = 0;
    gl.GenRenderbuffers(1, &object);
    gl.BindRenderbuffer(GL_RENDERBUFFER, object);
    gl.RenderbufferStorage(GL_RENDERBUFFER, glFormatOf(format)->internalFormat, width, height);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    return object;
}

constexpr GLint rgba[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};

// Indexed by the Format code, so the rows must keep the order of the enum. The last column makes
// missing channels readable: the GL_RGB565 row reads alpha as 1, and the GL_R16 row repeats red in
// green and blue. For compressed 2D and cube textures the second and third columns are not used,
// as the internal format alone describes the data.
const GLFormat formats[formatCount] = {
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
    {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, {rgba[0], rgba[1], rgba[2], rgba[3]}},
    {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, {rgba[0], rgba[1], rgba[2], rgba[3]}},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, {rgba[0], rgba[1], rgba[2], rgba[3]}},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false, {rgba[0], rgba[1], rgba[2], rgba[3]}},
    {GL_R16, GL_RED, GL_UNSIGNED_SHORT, false, {GL_RED, GL_RED, GL_RED, GL_ONE}},
    {GL_RG16, GL_RG, GL_UNSIGNED_SHORT, false, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}},
    {GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, false, {rgba[0], rgba[1], rgba[2], rgba[3]}},
    {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, {rgba[0], rgba[1], rgba[2], rgba[3]}},
    {GL_R32F, GL_RED, GL_FLOAT, false, {GL_RED, GL_ONE, GL_ONE, GL_ONE}},
    {GL_RG32F, GL_RG, GL_FLOAT, false, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT, false, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}},
    {compressedDxt1, GL_RGBA, GL_UNSIGNED_BYTE, true, {rgba[0], rgba[1], rgba[2], rgba[3]}},
    {compressedDxt3, GL_RGBA, GL_UNSIGNED_BYTE, true, {rgba[0], rgba[1], rgba[2], rgba[3]}},
    {compressedDxt5, GL_RGBA, GL_UNSIGNED_BYTE, true, {rgba[0], rgba[1], rgba[2], rgba[3]}},
    {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, {rgba[0], rgba[1], rgba[2], rgba[3]}},
    {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false, {rgba[0], rgba[1], rgba[2], rgba[3]}},
};

}  // namespace

const GLFormat* glFormatOf(Format format) {
    uint32_t code = uint32_t(format);
    return code < formatCount ? &formats[code] : nullptr;
}

// A depth surface ignores the colour index, because a framebuffer has a single depth attachment
// point.
GLenum GLSurface::attachment(uint32_t colourIndex) const {
    if (!isDepth()) return GL_COLOR_ATTACHMENT0 + colourIndex;
    return hasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

// For a texture's surface this can do more than attach: object() first makes the texture if needed
// and sends its waiting levels, which also changes the active texture unit. It therefore belongs
// on the main thread.
void GLSurface::attach(GLenum framebuffer, uint32_t colourIndex) const {
    const GLenum point = attachment(colourIndex);
    if (target_ == GL_RENDERBUFFER)
        gl.FramebufferRenderbuffer(framebuffer, point, GL_RENDERBUFFER, object_);
    else
        gl.FramebufferTexture2D(framebuffer, point, target_, texture_->object(), level_);
}

// Members are initialised in the order of their declaration, so token_ and object_ are ready when
// surface_ takes them.
GLRenderbuffer::GLRenderbuffer(Format format, int32_t width, int32_t height)
    : object_(makeRenderbuffer(format, width, height)),
      surface_(token_, object_, width, height, format) {}

GLRenderbuffer::~GLRenderbuffer() {
    gl.DeleteRenderbuffers(1, &object_);
}

// Makes no GL call, so it can run on the loader thread. A surface is built for each level of each
// face, and the list does not change afterwards, so pointers returned by surface() stay valid as
// long as the texture.
GLTexture::GLTexture(const TextureDesc& desc) : desc_(desc) {
    target_ = desc.kind == TextureKind::Cube     ? GL_TEXTURE_CUBE_MAP
              : desc.kind == TextureKind::Volume ? GL_TEXTURE_3D
                                                 : GL_TEXTURE_2D;
    for (int32_t face = 0; face < faces(); ++face)
        for (int32_t level = 0; level < desc.levels; ++level)
            surfaces_.emplace_back(token_, this, faceTarget(face), level, levelSize(desc.width, level),
                                   levelSize(desc.height, level), desc.format);
}

GLTexture::~GLTexture() {
    // The name is still 0 when the texture was never used.
    if (object_) gl.DeleteTextures(1, &object_);
}

GLenum GLTexture::faceTarget(int32_t face) const {
    // GL numbers the six cube faces consecutively from positive X, so face 2 is positive Y.
    return target_ == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target_;
}

Surface* GLTexture::surface(int32_t level, int32_t face) {
    if (level < 0 || level >= desc_.levels || face < 0 || face >= faces()) return nullptr;
    // Faces come first in the index: in a cube texture with 3 levels, face 2 at level 1 is entry 2
    // * 3 + 1 = 7.
    return &surfaces_[size_t(face * desc_.levels + level)];
}

void GLTexture::queueUpload(int32_t level, int32_t face,
                            std::shared_ptr<const std::vector<uint8_t>> bytes) {
    if (!bytes || level < 0 || level >= desc_.levels || face < 0 || face >= faces()) return;
    // The loader thread may queue a level while the main thread is sending others in object().
    std::lock_guard lock(mutex_);
    for (Upload& waiting : pending_)
        if (waiting.level == level && waiting.face == face) {
            // Replacing in place keeps at most one waiting entry for each level and face, so
            // superseded bytes are never sent.
            waiting.bytes = std::move(bytes);
            return;
        }
    pending_.push_back({level, face, std::move(bytes)});
}

// Storage for every level, the level count and the swizzle that reads missing channels as the
// engine's formats define them.
void GLTexture::allocate() {
    // Called by object() with the lock held and the scratch unit active. It leaves the texture
    // bound, which the uploads that follow rely on.
    const GLFormat& format = *glFormatOf(desc_.format);
    gl.GenTextures(1, &object_);
    gl.BindTexture(target_, object_);
    for (int32_t face = 0; face < faces(); ++face) {
        for (int32_t level = 0; level < desc_.levels; ++level) {
            int32_t width = levelSize(desc_.width, level), height = levelSize(desc_.height, level);
            if (target_ == GL_TEXTURE_3D) {
                // A null pointer reserves storage without filling it, so a level's content is
                // undefined until its upload. A volume has one face, so the outer loop runs once.
                gl.TexImage3D(target_, level, GLint(format.internalFormat), width, height,
                              levelSize(desc_.depth, level), 0, format.format, format.type,
                              nullptr);
            } else if (format.compressed) {
                // GL wants the exact byte count here. An 8 by 8 level in DXT1 has a pitch of 16
                // and 2 block rows, which gives 32 bytes.
                gl.CompressedTexImage2D(faceTarget(face), level, format.internalFormat, width,
                                        height, 0,
                                        rowPitch(desc_.format, width) * rowCount(desc_.format, height),
                                        nullptr);
            } else {
                gl.TexImage2D(faceTarget(face), level, GLint(format.internalFormat), width, height,
                              0, format.format, format.type, nullptr);
            }
        }
    }
    gl.TexParameteri(target_, GL_TEXTURE_BASE_LEVEL, 0);
    // GL otherwise expects a chain down to 1 by 1 and treats a shorter one as incomplete when
    // mipmaps are sampled. With 3 levels the last index is 2.
    gl.TexParameteri(target_, GL_TEXTURE_MAX_LEVEL, desc_.levels - 1);
    gl.TexParameteriv(target_, GL_TEXTURE_SWIZZLE_RGBA, format.swizzle);
}

// Fills a whole level of the texture bound by the caller. The uncompressed calls are not told how
// long the bytes are, so the vector must hold the complete level.
void GLTexture::upload(const Upload& upload) {
    const GLFormat& format = *glFormatOf(desc_.format);
    int32_t width = levelSize(desc_.width, upload.level);
    int32_t height = levelSize(desc_.height, upload.level);
    GLenum target = faceTarget(upload.face);
    if (target_ == GL_TEXTURE_3D) {
        gl.TexSubImage3D(target_, upload.level, 0, 0, 0, width, height,
                         levelSize(desc_.depth, upload.level), format.format, format.type,
                         upload.bytes->data());
    } else if (format.compressed) {
        gl.CompressedTexSubImage2D(target, upload.level, 0, 0, width, height,
                                   format.internalFormat, GLsizei(upload.bytes->size()),
                                   upload.bytes->data());
    } else {
        gl.TexSubImage2D(target, upload.level, 0, 0, width, height, format.format, format.type,
                         upload.bytes->data());
    }
}

GLuint GLTexture::object() {
    // Held through the uploads too, so a thread that queues a level meanwhile waits until they are
    // done.
    std::lock_guard lock(mutex_);
    if (object_ && pending_.empty()) return object_;
    // Made and filled on a unit of its own, so that the stages' bindings stay as set.
    gl.ActiveTexture(scratchUnit);
    if (!object_)
        allocate();
    else
        gl.BindTexture(target_, object_);
    for (const Upload& pending : pending_) upload(pending);
    pending_.clear();
    gl.BindTexture(target_, 0);
    return object_;
}

GLBuffer::~GLBuffer() {
    if (object_) gl.DeleteBuffers(1, &object_);
}

void* GLBuffer::lockRange(size_t offset, size_t bytes) {
    // Written as a subtraction because offset + bytes could wrap around. With 100 bytes, offset 90
    // and length 20 are refused, as 20 exceeds the 10 that remain.
    if (offset > copy_.size() || bytes > copy_.size() - offset) return nullptr;
    std::lock_guard lock(mutex_);
    if (lockedBegin_ == lockedEnd_) {
        lockedBegin_ = offset;
        lockedEnd_ = offset + bytes;
    } else {
        // Locks taken before an unlock merge into one covering range: [0, 16) and [64, 80) become
        // [0, 80), gap included.
        lockedBegin_ = std::min(lockedBegin_, offset);
        lockedEnd_ = std::max(lockedEnd_, offset + bytes);
    }
    // The copy is never resized, so the pointer stays good for the buffer's lifetime.
    return copy_.data() + offset;
}

// Ends all open locks at once and adds their range to the bytes waiting to be sent. Writes made
// after it are not tracked without a new lock.
void GLBuffer::unlock() {
    std::lock_guard lock(mutex_);
    if (lockedBegin_ == lockedEnd_) return;
    if (dirtyBegin_ == dirtyEnd_) {
        dirtyBegin_ = lockedBegin_;
        dirtyEnd_ = lockedEnd_;
    } else {
        dirtyBegin_ = std::min(dirtyBegin_, lockedBegin_);
        dirtyEnd_ = std::max(dirtyEnd_, lockedEnd_);
    }
    lockedBegin_ = lockedEnd_ = 0;
}

GLuint GLBuffer::object() {
    std::lock_guard lock(mutex_);
    if (!object_) {
        gl.GenBuffers(1, &object_);
        // The copy target is not part of vertex array state, so the index buffer bound there is
        // left alone.
        gl.BindBuffer(GL_COPY_WRITE_BUFFER, object_);
        gl.BufferData(GL_COPY_WRITE_BUFFER, GLsizeiptr(copy_.size()), copy_.data(),
                      dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        bytesSent_ += copy_.size();
        // The whole copy has just gone out, which covers any range unlocked before the first use.
        dirtyBegin_ = dirtyEnd_ = 0;
    } else if (dirtyBegin_ != dirtyEnd_) {
        gl.BindBuffer(GL_COPY_WRITE_BUFFER, object_);
        // Only the changed part is sent: a dirty range of [32, 48) sends 16 bytes to offset 32.
        gl.BufferSubData(GL_COPY_WRITE_BUFFER, GLintptr(dirtyBegin_),
                         GLsizeiptr(dirtyEnd_ - dirtyBegin_), copy_.data() + dirtyBegin_);
        bytesSent_ += dirtyEnd_ - dirtyBegin_;
        dirtyBegin_ = dirtyEnd_ = 0;
    }
    return object_;
}

GLShader::~GLShader() {
    if (object_) gl.DeleteShader(object_);
}

GLuint GLShader::object() {
    if (object_) return object_;
    // The header goes first because the version directive must precede any other code. Only pixel
    // shaders get the alpha test.
    std::string text = shaderHeader(kind_) +
                       (kind_ == GL_FRAGMENT_SHADER ? withAlphaTest(source_) : source_);
    const char* pointer = text.c_str();
    GLuint shader = gl.CreateShader(kind_);
    gl.ShaderSource(shader, 1, &pointer, nullptr);
    gl.CompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        GLint length = 0;
        gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length includes the terminating zero and may be 0, so at least one
        // character is kept.
        std::string log(size_t(std::max(length, 1)), '\0');
        gl.GetShaderInfoLog(shader, length, nullptr, log.data());
        // Deleted before the throw, and object_ stays 0, so nothing leaks and a later call
        // compiles again.
        gl.DeleteShader(shader);
        throw Base::Errors::Simple("GLDevice: a shader does not compile: " + log);
    }
    object_ = shader;
    return object_;
}

// These numbers must match the ATTR_ definitions in shaderHeader(). Both kinds of position share
// location 0. Colours and texture coordinates are split so that the common ones fit below 16:
// TexCoord 7 gives 13 but TexCoord 8 gives 20, and Color 1 gives 5 but Color 2 gives 18.
int32_t attributeLocation(uint8_t usage, uint8_t usageIndex) {
    switch (usage) {
        case DeclUsage::Position:
        case DeclUsage::PositionT: return usageIndex == 0 ? 0 : -1;
        case DeclUsage::BlendWeight: return 1;
        case DeclUsage::BlendIndices: return 2;
        case DeclUsage::Normal: return 3;
        case DeclUsage::Color:
            return usageIndex < 2 ? 4 + usageIndex : usageIndex < 4 ? 16 + usageIndex : -1;
        case DeclUsage::TexCoord:
            return usageIndex < 8 ? 6 + usageIndex : usageIndex < 16 ? 12 + usageIndex : -1;
        case DeclUsage::Tangent: return 14;
        case DeclUsage::Binormal: return 15;
        // Beyond the 16 attributes every driver has.
        case DeclUsage::PointSize: return 16;
        case DeclUsage::Fog: return 17;
        default: return -1;
    }
}

std::string shaderHeader(GLenum kind) {
    // What a generated stage hands the other, whichever of the two is generated.
    std::string direction = kind == GL_VERTEX_SHADER ? "out" : "in";
    // Names, types and the flat qualifier must be the same in both stages, or the program does not
    // link; only the direction differs.
    std::string varyings = direction + " vec4 ffDiffuse, ffSpecular;\n" + "flat " + direction +
                           " vec4 ffFlatDiffuse, ffFlatSpecular;\n" + direction +
                           " vec4 ffTexCoord[8];\n" + direction + " float ffFogFactor;\n" +
                           direction + " float ffEyeDepth;\n";
    // The closing line directive restarts the numbering, so that line numbers in a compiler log
    // count from the text after the header.
    return "#version 330 core\n"
           "#define ATTR_POSITION 0\n"
           "#define ATTR_BLENDWEIGHT 1\n"
           "#define ATTR_BLENDINDICES 2\n"
           "#define ATTR_NORMAL 3\n"
           "#define ATTR_COLOR0 4\n"
           "#define ATTR_COLOR1 5\n"
           "#define ATTR_TEXCOORD0 6\n"
           "#define ATTR_TANGENT 14\n"
           "#define ATTR_BINORMAL 15\n"
           "#define ATTR_POINTSIZE 16\n"
           "#define ATTR_FOG 17\n"
           "#define ATTR_COLOR2 18\n"
           "#define ATTR_TEXCOORD8 20\n"
           "layout(std140) uniform VertexConstants { vec4 vc[256]; };\n"
           "layout(std140) uniform PixelConstants { vec4 pc[224]; };\n"
           "uniform vec2 targetSize;\n" +
           fixedFunctionBlockSource() + varyings + "#line 1\n";
}

}  // namespace Platform
