/*
 * Draws with OpenGL for callers that set numbered states, streams, textures and shaders one by one
 * and then ask for primitives. Most setters store a value and raise a changed flag; samplers,
 * textures and the viewport go to GL at once. Each draw runs prepareDraw(), which binds the
 * targets, applies pending states, finds or generates the shader pair, links or reuses its
 * program, and uploads constants and attributes. Drawing lands in an off-screen back buffer that
 * present() copies to the window. Code that disturbs GL state outside that path must raise the
 * matching flag, so that the next draw restores it.
 */
#include "platform/GLDevice.h"

#include "core/base/Errors.h"
#include "platform/GLReadBack.h"
#include "platform/MemoryTexture.h"

#include <SDL.h>

#include <algorithm>
#include <bit>

namespace Platform {

namespace {

// Comparison codes count from 1, so the table is read at func - 1: code 4 gives GL_LEQUAL. Code 0,
// which renderState() returns for a state never set, and codes above 8 fall back to GL_ALWAYS, a
// test that passes.
GLenum compareOf(uint32_t func) {
    static const GLenum table[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return func >= 1 && func <= 8 ? table[func - 1] : GL_ALWAYS;
}

// Factors count from 1: factor 5 reads entry 4, GL_SRC_ALPHA. Entries 12 and 13 repeat the source
// alpha pair, so the two "both" factors still map to something sensible when they arrive as a
// separate alpha factor, which applyRenderStates() does not translate. Anything outside 1 to 15
// becomes GL_ONE.
GLenum blendOf(uint32_t factor) {
    static const GLenum table[] = {GL_ZERO,
                                   GL_ONE,
                                   GL_SRC_COLOR,
                                   GL_ONE_MINUS_SRC_COLOR,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA,
                                   GL_DST_COLOR,
                                   GL_ONE_MINUS_DST_COLOR,
                                   GL_SRC_ALPHA_SATURATE,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA,
                                   GL_CONSTANT_COLOR,
                                   GL_ONE_MINUS_CONSTANT_COLOR};
    return factor >= 1 && factor <= 15 ? table[factor - 1] : GL_ONE;
}

// Operations count from 1; an unset (0) or unknown operation blends by plain addition.
GLenum blendEquationOf(uint32_t operation) {
    static const GLenum table[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN,
                                   GL_MAX};
    return operation >= 1 && operation <= 5 ? table[operation - 1] : GL_FUNC_ADD;
}

// Codes 4 and 5 map to GL's saturating increment and decrement, while 7 and 8 wrap around. Unset
// or unknown codes leave the stencil value as it is.
GLenum stencilOpOf(uint32_t operation) {
    static const GLenum table[] = {GL_KEEP, GL_ZERO,   GL_REPLACE, GL_INCR,
                                   GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return operation >= 1 && operation <= 8 ? table[operation - 1] : GL_KEEP;
}

// The switch has no default, so a compiler can warn when a new primitive type is not handled; the
// return after it catches values outside the enumeration.
GLenum modeOf(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::PointList: return GL_POINTS;
        case PrimitiveType::LineList: return GL_LINES;
        case PrimitiveType::LineStrip: return GL_LINE_STRIP;
        case PrimitiveType::TriangleList: return GL_TRIANGLES;
        case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
        case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    return GL_TRIANGLES;
}

// Modes without a case of their own, 0 among them, repeat the texture.
GLint addressOf(uint32_t address) {
    switch (address) {
        case AddressMirror: return GL_MIRRORED_REPEAT;
        case AddressClamp: return GL_CLAMP_TO_EDGE;
        case AddressBorder: return GL_CLAMP_TO_BORDER;
        default: return GL_REPEAT;
    }
}

// Components, GL type and normalisation of each declaration type; count 0 for those GL lacks.
struct AttributeFormat {
    // Usually the number of components, but GL_BGRA takes the count's place for colour words, so
    // this cannot be used to work out an element's size.
    GLint components;
    GLenum type;
    GLboolean normalized;
};

// bindAttributes() tests for a component count of 0 and skips such elements, so a type without a
// case here leaves its attribute unfed instead of failing the draw. GL accepts GL_BGRA as a count
// only together with normalisation, which is why Color must keep GL_TRUE.
AttributeFormat attributeFormatOf(uint8_t type) {
    switch (type) {
        case DeclType::Float1: return {1, GL_FLOAT, GL_FALSE};
        case DeclType::Float2: return {2, GL_FLOAT, GL_FALSE};
        case DeclType::Float3: return {3, GL_FLOAT, GL_FALSE};
        case DeclType::Float4: return {4, GL_FLOAT, GL_FALSE};
        // A colour word is B, G, R, A in memory.
        case DeclType::Color: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
        case DeclType::UByte4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
        case DeclType::Short2: return {2, GL_SHORT, GL_FALSE};
        case DeclType::Short4: return {4, GL_SHORT, GL_FALSE};
        case DeclType::UByte4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
        case DeclType::Short2N: return {2, GL_SHORT, GL_TRUE};
        case DeclType::Short4N: return {4, GL_SHORT, GL_TRUE};
        case DeclType::UShort2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
        case DeclType::UShort4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
        // Three 10-bit fields; the fourth GL reads is unused.
        case DeclType::UDec3: return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
        case DeclType::Dec3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
        case DeclType::Float16x2: return {2, GL_HALF_FLOAT, GL_FALSE};
        case DeclType::Float16x4: return {4, GL_HALF_FLOAT, GL_FALSE};
        default: return {0, GL_FLOAT, GL_FALSE};
    }
}

constexpr uint32_t allColourChannels = 0xf;
// About a millisecond of the software rasteriser's binning on the calling thread.
constexpr uint32_t primitivesPerFlush = 1500;
// Has to equal the position of "FixedFunction" in the block list in program(); bindings 0 and 1
// belong to the vertex and pixel constants.
constexpr GLuint fixedFunctionBinding = 2;
// Anisotropic filtering: an extension every desktop driver has, core only from GL 4.6.
constexpr GLenum textureMaxAnisotropy = 0x84FE;
// Asked for once in the constructor; the answer is the upper bound that setSamplerState() clamps
// to.
constexpr GLenum maxTextureMaxAnisotropy = 0x84FF;

// GL's reported length counts the terminating null. Taking at least 1 keeps the buffer from being
// empty when the driver reports no log at all.
std::string programLog(GLuint program) {
    GLint length = 0;
    gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(size_t(std::max(length, 1)), '\0');
    gl.GetProgramInfoLog(program, length, nullptr, log.data());
    return log;
}

}  // namespace

// The context has to be current on the calling thread, since the body calls GL from its first
// statements on.
GLDevice::GLDevice(SDL_Window* window, void* context, const PresentParameters& parameters,
                   std::set<std::string> extensions)
    : window_(window), context_(context), parameters_(parameters),
      extensions_(std::move(extensions)) {
    // Rendering goes to this renderbuffer and not to the window's own framebuffer, which leaves
    // its size independent of the window; present() scales and flips it.
    backBuffer_ = std::make_unique<GLRenderbuffer>(parameters.backBufferFormat,
                                                   parameters.backBufferWidth,
                                                   parameters.backBufferHeight);
    depthBuffer_ = std::make_unique<GLRenderbuffer>(parameters.depthStencilFormat,
                                                    parameters.backBufferWidth,
                                                    parameters.backBufferHeight);
    framebuffers_ = std::make_unique<GLFramebufferCache>();
    gl.GenVertexArrays(1, &vertexArray_);
    // Attribute pointers and the index buffer binding are recorded in the bound vertex array, and
    // a core profile refuses to draw without one. This file binds it just here and leaves it
    // bound.
    gl.BindVertexArray(vertexArray_);
    // Many frames of the game's client-memory draws, small enough that the driver's zeroing of
    // it does not show at start-up; a larger draw grows the ring.
    constexpr size_t clientRingBytes = 256 << 10;
    clientVertices_ = std::make_unique<GLStreamRing>(GL_ARRAY_BUFFER, clientRingBytes);
    // A quarter of 256 KiB is 65536 bytes, room for 32768 indices of 16 bits.
    clientIndices_ = std::make_unique<GLStreamRing>(GL_ELEMENT_ARRAY_BUFFER, clientRingBytes / 4);
    // Read once: support tests may come from the loader thread, which must not call GL.
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    gl.GetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &maxVolumeSize_);
    gl.GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &maxAttributes_);
    // Asking for the limit without the extension would raise a GL error, so maxAnisotropy_ then
    // keeps its initial value and setSamplerState() compares it with 1 before use.
    if (extensions_.count("GL_EXT_texture_filter_anisotropic") ||
        extensions_.count("GL_ARB_texture_filter_anisotropic"))
        gl.GetFloatv(maxTextureMaxAnisotropy, &maxAnisotropy_);
    gl.GenBuffers(2, constantBuffers_);
    // One sampler object stays bound to each texture unit and overrides the parameters of whatever
    // texture is bound there. Filters and addressing therefore belong to the stage, and changing
    // textures leaves them alone.
    gl.GenSamplers(GLsizei(stageCount), samplers_.data());
    for (uint32_t stage = 0; stage < stageCount; ++stage) {
        // GL's own defaults are a mipmapped minification filter and a linear magnification filter;
        // both are replaced by point sampling without mipmaps.
        gl.SamplerParameteri(samplers_[stage], GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.SamplerParameteri(samplers_[stage], GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.BindSampler(stage, samplers_[stage]);
    }
    // Storage for the constants is allocated once at full size, 4 bytes a float, and
    // uploadConstants() later overwrites it in place.
    gl.BindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[0]);
    gl.BufferData(GL_UNIFORM_BUFFER, GLsizeiptr(vertexConstants_.size() * 4), nullptr,
                  GL_DYNAMIC_DRAW);
    gl.BindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[1]);
    gl.BufferData(GL_UNIFORM_BUFFER, GLsizeiptr(pixelConstants_.size() * 4), nullptr,
                  GL_DYNAMIC_DRAW);
    // These binding numbers must match the block order in program(), which ties each program's
    // named blocks to them.
    gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, constantBuffers_[0]);
    gl.BindBufferBase(GL_UNIFORM_BUFFER, 1, constantBuffers_[1]);
    gl.GenBuffers(1, &fixedBuffer_);
    gl.BindBuffer(GL_UNIFORM_BUFFER, fixedBuffer_);
    // The block is built here for its size alone; uploadFixedFunction() writes the contents. Later
    // blocks must not be larger than this one, because BufferSubData cannot extend the storage.
    gl.BufferData(GL_UNIFORM_BUFFER, GLsizeiptr(fixedFunctionBlock(fixed_).size() * 4), nullptr,
                  GL_DYNAMIC_DRAW);
    gl.BindBufferBase(GL_UNIFORM_BUFFER, fixedFunctionBinding, fixedBuffer_);

    // Puts the window origin at the upper left and maps clip-space depth from 0 to 1 in place of
    // GL's -1 to 1. Rows of a rendered surface therefore run from the top, which read-backs rely
    // on and present() has to undo for the window.
    gl.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    // The data's front faces are clockwise as seen on the screen.
    gl.FrontFace(GL_CW);
    // Flat shading takes a triangle's first vertex.
    gl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Rows are transferred tightly packed. With GL's default alignment of 4, a row of 3 bytes
    // would be taken to occupy 4 and the following rows would shift.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);

    // Until a caller sets other targets, drawing goes to the device's own colour and depth
    // buffers.
    colourTarget_ = &backBuffer_->surface();
    depthTarget_ = &depthBuffer_->surface();
    viewport_ = {0, 0, uint32_t(parameters.backBufferWidth), uint32_t(parameters.backBufferHeight)};
    // renderState() answers 0 for a type missing from the map, so a state whose default is 0 needs
    // no entry here.
    renderStates_ = {
        {RenderState::ZEnable, 1},
        {RenderState::FillMode, FillSolid},
        {RenderState::ZWriteEnable, 1},
        {RenderState::SrcBlend, BlendOne},
        {RenderState::DestBlend, BlendZero},
        {RenderState::CullMode, CullCounterClockwise},
        {RenderState::ZFunc, CompareLessEqual},
        {RenderState::StencilFail, StencilKeep},
        {RenderState::StencilZFail, StencilKeep},
        {RenderState::StencilPass, StencilKeep},
        {RenderState::StencilFunc, CompareAlways},
        {RenderState::StencilMask, 0xffffffff},
        {RenderState::StencilWriteMask, 0xffffffff},
        {RenderState::ColorWriteEnable, allColourChannels},
        {RenderState::BlendOp, BlendAdd},
        {RenderState::CcwStencilFail, StencilKeep},
        {RenderState::CcwStencilZFail, StencilKeep},
        {RenderState::CcwStencilPass, StencilKeep},
        {RenderState::CcwStencilFunc, CompareAlways},
        {RenderState::BlendFactor, 0xffffffff},
        {RenderState::SrcBlendAlpha, BlendOne},
        {RenderState::DestBlendAlpha, BlendZero},
        {RenderState::BlendOpAlpha, BlendAdd},
    };
    // The fixed-function state points at the map and holds no copy, so a change made by
    // setRenderState() is seen by the shader keys and the uniform block without being passed on.
    fixed_.renderStates = &renderStates_;
    fixed_.viewportHeight = float(viewport_.height);
}

// GL objects must go while the context still exists, so the context is deleted last. Owning
// members are reset by hand because their own destructors would run after this body, when the
// context is gone. The framebuffer cache goes before the two buffers its framebuffers refer to.
GLDevice::~GLDevice() {
    for (const auto& [shaders, program] : programs_) gl.DeleteProgram(program.object);
    generatedVertexShaders_.clear();
    generatedPixelShaders_.clear();
    gl.DeleteBuffers(1, &fixedBuffer_);
    gl.DeleteSamplers(GLsizei(stageCount), samplers_.data());
    gl.DeleteBuffers(2, constantBuffers_);
    clientIndices_.reset();
    clientVertices_.reset();
    gl.DeleteVertexArrays(1, &vertexArray_);
    framebuffers_.reset();
    backBuffer_.reset();
    depthBuffer_.reset();
    SDL_GL_DeleteContext(context_);
}

DeviceCaps GLDevice::caps() const {
    return {.vertexShaderVersion = 0xfffe0300,
            .pixelShaderVersion = 0xffff0300,
            .maxSimultaneousTextures = stageCount};
}

// Answers from the format table, the limits read in the constructor and the extension list,
// without a GL call of its own. createTexture() uses the same test, so a description accepted here
// is one it will try to create.
bool GLDevice::supportsTexture(const TextureDesc& desc) const {
    if (!glFormatOf(desc.format) || desc.width <= 0 || desc.height <= 0 || desc.levels <= 0)
        return false;
    // System-memory textures never become GL objects, so a known format and positive sizes are
    // enough; the limits below do not concern them.
    if (desc.systemMemory) return true;
    bool depth = isDepthFormat(desc.format);
    // A depth format and depth-stencil usage must come together: either one without the other is
    // refused.
    if (depth != (desc.usage == TextureUsage::DepthStencil)) return false;
    if (depth && desc.kind != TextureKind::Flat) return false;
    if (desc.kind == TextureKind::Volume && desc.usage != TextureUsage::Plain) return false;
    if (desc.kind == TextureKind::Cube && desc.width != desc.height) return false;
    // Block-compressed formats are for plain flat or cube textures, and need the driver's S3TC
    // extension.
    bool compressed = glFormatOf(desc.format)->compressed;
    if (compressed && (desc.usage != TextureUsage::Plain || desc.kind == TextureKind::Volume ||
                       !extensions_.count("GL_EXT_texture_compression_s3tc")))
        return false;
    GLint maxSize = desc.kind == TextureKind::Volume ? maxVolumeSize_ : maxTextureSize_;
    return desc.width <= maxSize && desc.height <= maxSize;
}

// Returns null for an unsupported description, so callers must check the result. A system-memory
// texture becomes a MemoryTexture, the kind that updateSurface() and updateTexture() accept as
// source; other textures become a GLTexture, the kind they accept as destination.
std::unique_ptr<Texture> GLDevice::createTexture(const TextureDesc& desc) {
    if (!supportsTexture(desc)) return nullptr;
    if (desc.systemMemory)
        return std::make_unique<Counted<MemoryTexture>>(live_, LiveObjects::texture, desc);
    return std::make_unique<Counted<GLTexture>>(live_, LiveObjects::texture, desc);
}

// Vertex and index buffers are the same class and are counted under the same kind in live_, so
// liveObjects() reports them together.
std::unique_ptr<VertexBuffer> GLDevice::createVertexBuffer(size_t bytes, bool dynamic) {
    return std::make_unique<Counted<GLBuffer>>(live_, LiveObjects::buffer, bytes, dynamic);
}

std::unique_ptr<IndexBuffer> GLDevice::createIndexBuffer(size_t bytes, bool dynamic) {
    return std::make_unique<Counted<GLBuffer>>(live_, LiveObjects::buffer, bytes, dynamic);
}

std::unique_ptr<VertexDeclaration> GLDevice::createVertexDeclaration(
    const std::vector<VertexElement>& elements) {
    return std::make_unique<Counted<GLVertexDeclaration>>(live_, LiveObjects::declaration,
                                                          elements);
}

// The number from shadersMade_ is shared with pixel and generated shaders and is not handed out
// twice, so a program cached for a deleted shader cannot be mistaken for one belonging to a newer
// shader.
std::unique_ptr<Shader> GLDevice::createVertexShader(const std::string& source) {
    return std::make_unique<Counted<GLShader>>(live_, LiveObjects::shader, GL_VERTEX_SHADER, source,
                                               ++shadersMade_);
}

std::unique_ptr<Shader> GLDevice::createPixelShader(const std::string& source) {
    return std::make_unique<Counted<GLShader>>(live_, LiveObjects::shader, GL_FRAGMENT_SHADER,
                                               source, ++shadersMade_);
}

// Copies one level from a system-memory texture to a GL texture; with any other pairing, or a
// null, it does nothing. The level is queued first, which makes no demand on the calling thread,
// and goes to GL at once only when that thread owns the context.
void GLDevice::updateSurface(Texture* source, int32_t level, int32_t face, Texture* destination) {
    auto* from = dynamic_cast<MemoryTexture*>(source);
    auto* to = dynamic_cast<GLTexture*>(destination);
    if (!from || !to) return;
    to->queueUpload(level, face, from->shareLevel(level, face));
    uploadNowOnContextThread(*to);
}

void GLDevice::updateTexture(Texture* source, Texture* destination) {
    auto* from = dynamic_cast<MemoryTexture*>(source);
    auto* to = dynamic_cast<GLTexture*>(destination);
    if (!from || !to) return;
    // Queues each face and level of the source: a cube of 3 levels gives 6 * 3 = 18 uploads. The
    // source's level count drives the loop, so the destination needs to have at least as many.
    int32_t faces = from->desc().kind == TextureKind::Cube ? 6 : 1;
    for (int32_t face = 0; face < faces; ++face)
        for (int32_t level = 0; level < from->desc().levels; ++level)
            to->queueUpload(level, face, from->shareLevel(level, face));
    uploadNowOnContextThread(*to);
}

// Asking the texture for its GL object carries out the queued uploads. On another thread that
// would call GL without a current context, so the queue waits until the object is next requested,
// for example by setTexture().
void GLDevice::uploadNowOnContextThread(GLTexture& texture) const {
    if (std::this_thread::get_id() == contextThread_) texture.object();
}

// Reads a surface back into level 0 of a system-memory texture. ReadPixels neither scales nor
// checks the size of the array it fills, so format, width and height must agree exactly; a
// mismatch or a null argument leaves the destination untouched. The call waits until GL has
// finished drawing to the surface.
void GLDevice::getRenderTargetData(Surface* source, Texture* destination) {
    auto* from = static_cast<GLSurface*>(source);
    auto* to = dynamic_cast<MemoryTexture*>(destination);
    std::vector<uint8_t>* bytes = to ? to->levelBytes(0, 0) : nullptr;
    const GLFormat* format = from ? glFormatOf(from->format()) : nullptr;
    if (!bytes || !format || format->compressed || to->desc().format != from->format() ||
        to->desc().width != from->width() || to->desc().height != from->height())
        return;
    bindForReading(from);
    gl.ReadPixels(0, 0, from->width(), from->height(), format->format, format->type,
                  bytes->data());
}

// Copies colour between surfaces of equal format and size, and silently does nothing otherwise.
// Testing the source for depth is enough, since the formats have to be equal.
void GLDevice::copySurface(Surface* source, Surface* destination) {
    auto* from = static_cast<GLSurface*>(source);
    auto* to = static_cast<GLSurface*>(destination);
    if (!from || !to || from->isDepth() || from->format() != to->format() ||
        from->width() != to->width() || from->height() != to->height())
        return;
    // The destination's framebuffer is looked up before the source is bound, and bound for drawing
    // after it. Either lookup may create a framebuffer, which disturbs both bindings, so any other
    // order could leave the wrong one bound.
    const GLuint drawTo = framebuffers_->framebuffer(to, nullptr);
    bindForReading(from);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, drawTo);
    // The scissor test would cut the copy; the next draw sets it again.
    gl.Disable(GL_SCISSOR_TEST);
    renderStatesChanged_ = true;
    gl.BlitFramebuffer(0, 0, from->width(), from->height(), 0, 0, to->width(), to->height(),
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

// Returns null for unknown, compressed or depth formats and for empty sizes. The read-back calls
// into this device through the captured pointer, so it must not be used after the device is
// destroyed.
std::unique_ptr<ReadBack> GLDevice::createReadBack(Format format, int32_t width, int32_t height) {
    const GLFormat* described = glFormatOf(format);
    if (!described || described->compressed || isDepthFormat(format) || width <= 0 || height <= 0)
        return nullptr;
    return std::make_unique<GLReadBack>(
        format, width, height, [this](const GLSurface& surface) { bindForReading(&surface); });
}

// Binds a surface as the source of ReadPixels or BlitFramebuffer, as depth or as colour attachment
// according to its kind. A caller that also needs a draw framebuffer must bind it after this call.
// The raised flag makes the next draw or clear bind the real targets again.
void GLDevice::bindForReading(const GLSurface* surface) {
    const GLuint framebuffer = surface->isDepth() ? framebuffers_->framebuffer(nullptr, surface)
                                                  : framebuffers_->framebuffer(surface, nullptr);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // A framebuffer made just now is bound for drawing too.
    targetsChanged_ = true;
}

// A state neither set nor given a default reads as 0, which the mapping functions above turn into
// their fallbacks.
uint32_t GLDevice::renderState(uint32_t type) const {
    auto found = renderStates_.find(type);
    return found == renderStates_.end() ? 0 : found->second;
}

// Both flags are raised because the same map feeds applyRenderStates() and, through fixed_, the
// generated shaders' block. Values are not compared with the old ones, so setting a state to what
// it already is still costs a full pass at the next draw.
void GLDevice::setRenderState(uint32_t type, uint32_t value) {
    renderStates_[type] = value;
    renderStatesChanged_ = true;
    fixedChanged_ = true;
}

// Writes straight to the stage's sampler object, so no changed flag is needed and the next draw
// sees the value. Unknown state types and stages out of range are ignored.
void GLDevice::setSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    if (sampler >= stageCount) return;
    GLuint object = samplers_[sampler];
    switch (type) {
        case SamplerState::AddressU:
            gl.SamplerParameteri(object, GL_TEXTURE_WRAP_S, addressOf(value));
            break;
        case SamplerState::AddressV:
            gl.SamplerParameteri(object, GL_TEXTURE_WRAP_T, addressOf(value));
            break;
        case SamplerState::AddressW:
            gl.SamplerParameteri(object, GL_TEXTURE_WRAP_R, addressOf(value));
            break;
        case SamplerState::BorderColor: {
            // The word holds alpha, red, green and blue from the top byte down, while GL wants red
            // first: 0x80ff0000 becomes red 1, green 0, blue 0 and alpha 128/255, about 0.5.
            const float colour[4] = {float((value >> 16) & 0xff) / 255.0f,
                                     float((value >> 8) & 0xff) / 255.0f,
                                     float(value & 0xff) / 255.0f,
                                     float((value >> 24) & 0xff) / 255.0f};
            gl.SamplerParameterfv(object, GL_TEXTURE_BORDER_COLOR, colour);
            break;
        }
        // Magnification has two choices in GL, so each filter other than point becomes linear.
        case SamplerState::MagFilter:
            gl.SamplerParameteri(object, GL_TEXTURE_MAG_FILTER,
                                 value == FilterPoint ? GL_NEAREST : GL_LINEAR);
            break;
        case SamplerState::MinFilter:
        case SamplerState::MipFilter: {
            // GL folds the two into one minification filter.
            (type == SamplerState::MinFilter ? minFilters_ : mipFilters_)[sampler] = value;
            // Either state may arrive first, so both are remembered and the combined filter is
            // worked out again on each change. A linear minification filter with a point mip
            // filter gives GL_LINEAR_MIPMAP_NEAREST; with no mip filter it gives GL_LINEAR, which
            // reads no smaller levels.
            bool linear = minFilters_[sampler] >= FilterLinear;
            uint32_t mip = mipFilters_[sampler];
            GLint filter = mip == FilterNone    ? (linear ? GL_LINEAR : GL_NEAREST)
                           : mip == FilterPoint ? (linear ? GL_LINEAR_MIPMAP_NEAREST
                                                          : GL_NEAREST_MIPMAP_NEAREST)
                                                : (linear ? GL_LINEAR_MIPMAP_LINEAR
                                                          : GL_NEAREST_MIPMAP_LINEAR);
            gl.SamplerParameteri(object, GL_TEXTURE_MIN_FILTER, filter);
            break;
        }
        // The bias travels as the bits of a float inside the integer: 0x3f800000 means 1.0. A
        // numeric conversion would give a huge number instead.
        case SamplerState::MipMapLodBias:
            gl.SamplerParameterf(object, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(value));
            break;
        // The largest level drawn from, 0 the largest texture.
        case SamplerState::MaxMipLevel:
            gl.SamplerParameterf(object, GL_TEXTURE_MIN_LOD, float(value));
            break;
        case SamplerState::MaxAnisotropy:
            // GL rejects an anisotropy below 1, so a value of 0 is raised to 1 and large ones are
            // cut to the driver's limit. The test also keeps the clamp's bounds in order, as
            // std::clamp requires.
            if (maxAnisotropy_ >= 1.0f)
                gl.SamplerParameterf(object, textureMaxAnisotropy,
                                     std::clamp(float(value), 1.0f, maxAnisotropy_));
            break;
        default: break;
    }
}

// Stage states matter to the generated shaders alone, which cover fixedStageCount stages; higher
// stages and unknown types are ignored.
void GLDevice::setTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage >= fixedStageCount || type >= StageState::typeCount) return;
    fixed_.stages[stage][type] = value;
    fixedChanged_ = true;
}

// The cast is unchecked, so the texture must be a GL one and not a system-memory texture. Null
// unbinds the stage. Asking for the object also carries out uploads queued from other threads.
void GLDevice::setTexture(uint32_t stage, Texture* texture) {
    if (stage >= stageCount) return;
    auto* glTexture = static_cast<GLTexture*>(texture);
    GLuint object = glTexture ? glTexture->object() : 0;
    GLenum target = glTexture ? glTexture->target() : GLenum(0);
    gl.ActiveTexture(GL_TEXTURE0 + stage);
    // A texture unit has a separate binding for each target, so binding a cube map would leave an
    // earlier flat texture in place beside it. The old target is cleared whenever the kind changes
    // or the stage is emptied.
    if (boundTargets_[stage] && boundTargets_[stage] != target)
        gl.BindTexture(boundTargets_[stage], 0);
    if (glTexture) gl.BindTexture(target, object);
    // Zero means an empty stage. drawPixelShader() reads these targets to decide how the generated
    // code samples each stage.
    boundTargets_[stage] = target;
}

void GLDevice::setTransform(TransformType type, const float* matrix) {
    std::array<float, 16>* kept = nullptr;
    // The subtraction is unsigned, so a type below Texture0 wraps to a very large number and fails
    // the stage test below instead of indexing in front of the array.
    uint32_t textureStage = uint32_t(type) - uint32_t(TransformType::Texture0);
    if (type == TransformType::World)
        kept = &fixed_.world;
    else if (type == TransformType::View)
        kept = &fixed_.view;
    else if (type == TransformType::Projection)
        kept = &fixed_.projection;
    else if (textureStage < fixedStageCount)
        kept = &fixed_.textureMatrices[textureStage];
    // Transform types that the fixed-function state has no place for are dropped; matrix must
    // otherwise point to 16 floats.
    if (!kept) return;
    std::copy(matrix, matrix + 16, kept->begin());
    fixedChanged_ = true;
}

// Describing a light does not switch it on; lightEnable() does that separately, and the two may
// come in either order.
void GLDevice::setLight(uint32_t index, const LightDesc& light) {
    if (index >= fixedLightCount) return;
    fixed_.lights[index] = light;
    fixedChanged_ = true;
}

void GLDevice::lightEnable(uint32_t index, bool enable) {
    if (index >= fixedLightCount) return;
    fixed_.lightEnabled[index] = enable;
    fixedChanged_ = true;
}

void GLDevice::setMaterial(const MaterialDesc& material) {
    fixed_.material = material;
    fixedChanged_ = true;
}

// The elements are copied, so the declaration may be destroyed while it is in use. Null leaves no
// elements, and the next draw then disables the vertex attributes.
void GLDevice::setVertexDeclaration(VertexDeclaration* declaration) {
    elements_.clear();
    if (declaration) elements_ = static_cast<GLVertexDeclaration*>(declaration)->elements;
}

// Replaces whatever setVertexDeclaration() chose, since both write elements_. The stride worked
// out here is dropped because setStreamSource() or the draw call supplies its own.
void GLDevice::setFvf(uint32_t fvf) {
    uint32_t stride = 0;
    elements_ = elementsOfFvf(fvf, stride);
}

// The device does not own the buffer: it must stay alive until another one, or null, takes its
// place, because draws reach through this pointer.
void GLDevice::setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                               uint32_t stride) {
    if (stream < streamCount) streams_[stream] = {static_cast<GLBuffer*>(buffer), offset, stride};
}

void GLDevice::setIndices(IndexBuffer* buffer) {
    indices_ = static_cast<GLBuffer*>(buffer);
}

// Null selects the generated fixed-function shader at the next draw. The vertex and pixel sides
// are chosen independently, so one of them may be generated while the other is not.
void GLDevice::setVertexShader(Shader* shader) {
    vertexShader_ = static_cast<GLShader*>(shader);
}

void GLDevice::setPixelShader(Shader* shader) {
    pixelShader_ = static_cast<GLShader*>(shader);
}

void GLDevice::setVertexShaderConstants(uint32_t startRegister, const float* data,
                                        uint32_t registerCount) {
    if (startRegister >= vertexRegisters) return;
    // Each register holds 4 floats. A range running past the end is cut: starting 2 registers
    // before the end with 5 to write copies 2 registers, 8 floats. The test above keeps this
    // subtraction from wrapping below zero.
    uint32_t count = std::min(registerCount, vertexRegisters - startRegister);
    std::copy(data, data + count * 4, vertexConstants_.begin() + startRegister * 4);
    vertexConstantsChanged_ = true;
}

void GLDevice::setPixelShaderConstants(uint32_t startRegister, const float* data,
                                       uint32_t registerCount) {
    if (startRegister >= pixelRegisters) return;
    // Cut to the pixel register range in the same way as the vertex constants; the data reaches GL
    // at the next draw.
    uint32_t count = std::min(registerCount, pixelRegisters - startRegister);
    std::copy(data, data + count * 4, pixelConstants_.begin() + startRegister * 4);
    pixelConstantsChanged_ = true;
}

void GLDevice::setRenderTarget(uint32_t index, Surface* surface) {
    // The second colour target is optional, so null removes it. It leaves the viewport alone,
    // unlike target 0.
    if (index == 1) {
        secondColourTarget_ = static_cast<GLSurface*>(surface);
        targetsChanged_ = true;
        return;
    }
    // A null first target is refused because applyRenderStates() and setTargetSize() read its size
    // without a check. Indices above 1 are ignored.
    if (index != 0 || !surface) return;
    colourTarget_ = static_cast<GLSurface*>(surface);
    targetsChanged_ = true;
    // The scissor rectangle follows the target.
    renderStatesChanged_ = true;
    // The viewport is reset to the whole new surface, so a caller wanting a smaller one must set
    // it after the target.
    setViewport({0, 0, uint32_t(surface->width()), uint32_t(surface->height())});
}

// Null is allowed and means drawing without depth: the depth test goes off and clear() leaves out
// depth and stencil.
void GLDevice::setDepthStencilSurface(Surface* surface) {
    depthTarget_ = static_cast<GLSurface*>(surface);
    targetsChanged_ = true;
    // The depth test follows whether there is a depth surface.
    renderStatesChanged_ = true;
}

// Goes to GL immediately, so it needs no flag for itself; fixedChanged_ is raised because the
// uniform block is built from the state holding the viewport height.
void GLDevice::setViewport(const Viewport& viewport) {
    viewport_ = viewport;
    // The upper-left origin makes GL's window rows the surface's rows from the top.
    gl.Viewport(GLint(viewport.x), GLint(viewport.y), GLsizei(viewport.width),
                GLsizei(viewport.height));
    gl.DepthRange(viewport.minZ, viewport.maxZ);
    fixed_.viewportHeight = float(viewport.height);
    fixedChanged_ = true;
}

void GLDevice::bindTargets() {
    // Reads, copies and present() raise this flag as well as the target setters, since they too
    // move the framebuffer bindings.
    if (!targetsChanged_) return;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER,
                       framebuffers_->framebuffer(colourTarget_, depthTarget_, secondColourTarget_));
    targetsChanged_ = false;
    // Counting towards the next flush starts afresh with each newly bound target.
    primitivesUnflushed_ = 0;
}

void GLDevice::clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil) {
    // GL clears whatever framebuffer is bound, so a pending target change has to be applied first.
    bindTargets();
    // A clear writes whatever the masks say and covers the viewport alone.
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.DepthMask(GL_TRUE);
    gl.StencilMask(0xff);
    gl.Enable(GL_SCISSOR_TEST);
    // GL's clear ignores the viewport but obeys the scissor rectangle, so the scissor stands in
    // for it here.
    gl.Scissor(GLint(viewport_.x), GLint(viewport_.y), GLsizei(viewport_.width),
               GLsizei(viewport_.height));
    GLbitfield mask = 0;
    if (flags & ClearTarget) {
        // The colour word is alpha, red, green, blue from the top byte down: 0xff336699 clears to
        // red 0.2, green 0.4, blue 0.6 and alpha 1.
        gl.ClearColor(float((colour >> 16) & 0xff) / 255.0f, float((colour >> 8) & 0xff) / 255.0f,
                      float(colour & 0xff) / 255.0f, float(colour >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & ClearDepth) && depthTarget_) {
        gl.ClearDepth(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & ClearStencil) && depthTarget_) {
        gl.ClearStencil(GLint(stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    gl.Clear(mask);
    gl.Disable(GL_SCISSOR_TEST);
    // The masks and scissor set above are not the caller's states, so the next draw has to apply
    // the stored ones again.
    renderStatesChanged_ = true;
}

// Sends the whole group of states whenever one has changed. Draws without a change in between skip
// it, which is why code that alters masks, scissor or the like directly must raise the flag.
void GLDevice::applyRenderStates() {
    if (!renderStatesChanged_) return;
    using namespace RenderState;
    auto enable = [](GLenum capability, bool on) {
        if (on)
            gl.Enable(capability);
        else
            gl.Disable(capability);
    };
    // GL also stops writing depth while the depth test is off, so ZWriteEnable has an effect only
    // together with ZEnable and a depth surface.
    enable(GL_DEPTH_TEST, renderState(ZEnable) != 0 && depthTarget_);
    gl.DepthMask(renderState(ZWriteEnable) ? GL_TRUE : GL_FALSE);
    gl.DepthFunc(compareOf(renderState(ZFunc)));

    uint32_t cull = renderState(RenderState::CullMode);
    // Front faces were declared clockwise in the constructor, so culling clockwise means culling
    // GL_FRONT, and the default, counter-clockwise, means GL_BACK. Other values switch culling
    // off.
    enable(GL_CULL_FACE, cull == CullClockwise || cull == CullCounterClockwise);
    gl.CullFace(cull == CullClockwise ? GL_FRONT : GL_BACK);
    uint32_t fill = renderState(RenderState::FillMode);
    gl.PolygonMode(GL_FRONT_AND_BACK,
                   fill == FillPoint ? GL_POINT : fill == FillWireframe ? GL_LINE : GL_FILL);

    enable(GL_BLEND, renderState(AlphaBlendEnable) != 0);
    uint32_t source = renderState(SrcBlend), destination = renderState(DestBlend);
    // "Both" factors set the destination's as the inverse of the source's.
    if (source == BlendBothSrcAlpha || source == BlendBothInvSrcAlpha) {
        // The destination is set before the source is overwritten, because both lines test the
        // original source value.
        destination = source == BlendBothSrcAlpha ? BlendInvSrcAlpha : BlendSrcAlpha;
        source = source == BlendBothSrcAlpha ? BlendSrcAlpha : BlendInvSrcAlpha;
    }
    // Without separate alpha blending, alpha follows the colour factors after the "both" factors
    // have been replaced, and uses the same blend operation.
    bool separate = renderState(SeparateAlphaBlendEnable) != 0;
    gl.BlendFuncSeparate(blendOf(source), blendOf(destination),
                         blendOf(separate ? renderState(SrcBlendAlpha) : source),
                         blendOf(separate ? renderState(DestBlendAlpha) : destination));
    gl.BlendEquationSeparate(blendEquationOf(renderState(BlendOp)),
                             blendEquationOf(renderState(separate ? BlendOpAlpha : BlendOp)));
    uint32_t factor = renderState(RenderState::BlendFactor);
    gl.BlendColor(float((factor >> 16) & 0xff) / 255.0f, float((factor >> 8) & 0xff) / 255.0f,
                  float(factor & 0xff) / 255.0f, float(factor >> 24) / 255.0f);
    // A value of 7 writes red, green and blue and leaves the target's alpha as it was.
    uint32_t channels = renderState(ColorWriteEnable);
    // Bits 0..3: red, green, blue, alpha.
    gl.ColorMask(channels & 1 ? GL_TRUE : GL_FALSE, channels & 2 ? GL_TRUE : GL_FALSE,
                 channels & 4 ? GL_TRUE : GL_FALSE, channels & 8 ? GL_TRUE : GL_FALSE);

    enable(GL_STENCIL_TEST, renderState(StencilEnable) != 0);
    // Front faces (clockwise) take the plain states; back faces the counter-clockwise ones when
    // the stencil is two-sided.
    bool twoSided = renderState(TwoSidedStencilMode) != 0;
    // The parameters are the numbers of render states, not their values; the lambda looks the
    // values up. Reference value and read mask are shared by both faces.
    auto stencilFace = [&](GLenum face, uint32_t func, uint32_t fail, uint32_t zFail,
                           uint32_t pass) {
        gl.StencilFuncSeparate(face, compareOf(renderState(func)), GLint(renderState(StencilRef)),
                               renderState(StencilMask));
        gl.StencilOpSeparate(face, stencilOpOf(renderState(fail)), stencilOpOf(renderState(zFail)),
                             stencilOpOf(renderState(pass)));
    };
    stencilFace(GL_FRONT, StencilFunc, StencilFail, StencilZFail, StencilPass);
    if (twoSided)
        stencilFace(GL_BACK, CcwStencilFunc, CcwStencilFail, CcwStencilZFail, CcwStencilPass);
    else
        stencilFace(GL_BACK, StencilFunc, StencilFail, StencilZFail, StencilPass);
    gl.StencilMask(renderState(StencilWriteMask));

    // Both biases are stored as float bits; an unset state, 0, is also the float 0.0, so by
    // default the offset is off.
    float slope = std::bit_cast<float>(renderState(SlopeScaleDepthBias));
    float bias = std::bit_cast<float>(renderState(DepthBias));
    enable(GL_POLYGON_OFFSET_FILL, slope != 0.0f || bias != 0.0f);
    // A depth bias is in units of the 0..1 depth; GL's units are the depth buffer's steps.
    bool depth16 = depthTarget_ && depthTarget_->format() == Format::D16;
    // The factor is the largest value of a 16-bit or 24-bit depth buffer: a bias of 0.0001 becomes
    // about 6.55 steps in D16 and about 1678 steps otherwise. It depends on the depth surface,
    // another reason for setDepthStencilSurface() to raise the flag.
    gl.PolygonOffset(slope, bias * (depth16 ? 65535.0f : 16777215.0f));

    // Nothing sets a scissor rectangle: the test keeps drawing inside the target.
    enable(GL_SCISSOR_TEST, renderState(ScissorTestEnable) != 0);
    gl.Scissor(0, 0, colourTarget_->width(), colourTarget_->height());
    renderStatesChanged_ = false;
}

// Returns the caller's shader or one generated for the current fixed-function state and vertex
// elements. Generated shaders are compiled the first time their key appears and kept until the
// device is destroyed, so returning to an earlier state costs a lookup.
GLShader& GLDevice::drawVertexShader() {
    if (vertexShader_) return *vertexShader_;
    FixedVertexKey key = fixedVertexKey(fixed_, elements_, maxAttributes_);
    auto& shader = generatedVertexShaders_[key];
    // The lookup above has already inserted an empty entry for a new key. If compiling throws, the
    // entry stays empty and the next draw with that key tries again.
    if (!shader)
        shader = std::make_unique<GLShader>(GL_VERTEX_SHADER, fixedVertexShader(key), ++shadersMade_);
    return *shader;
}

GLShader& GLDevice::drawPixelShader(bool points) {
    if (pixelShader_) return *pixelShader_;
    // The kind of texture on each stage is part of the key, because GLSL needs a different sampler
    // type for flat, cube and volume textures. Stages with nothing bound keep 0.
    StageTextureKinds kinds{};
    for (uint32_t stage = 0; stage < fixedStageCount; ++stage)
        kinds[stage] = boundTargets_[stage] == GL_TEXTURE_2D         ? uint8_t(TextureKind::Flat)
                       : boundTargets_[stage] == GL_TEXTURE_CUBE_MAP ? uint8_t(TextureKind::Cube)
                       : boundTargets_[stage] == GL_TEXTURE_3D ? uint8_t(TextureKind::Volume)
                                                               : uint8_t(0);
    FixedPixelKey key = fixedPixelKey(fixed_, kinds, points);
    auto& shader = generatedPixelShaders_[key];
    if (!shader)
        shader = std::make_unique<GLShader>(GL_FRAGMENT_SHADER, fixedPixelShader(key), ++shadersMade_);
    return *shader;
}

// Matrices, lights, material, stage states and render states share one flag and one block, so a
// change to one of them rebuilds and sends the whole block.
void GLDevice::uploadFixedFunction() {
    if (!fixedChanged_) return;
    std::vector<float> block = fixedFunctionBlock(fixed_);
    gl.BindBuffer(GL_UNIFORM_BUFFER, fixedBuffer_);
    gl.BufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(block.size() * 4), block.data());
    fixedChanged_ = false;
}

// Finds the linked program for a pair of shaders, keyed by their numbers, or links it on first
// use. The returned reference points into the cache, so it must not be kept past a call that may
// drop programs.
GLDevice::LinkedProgram& GLDevice::program(GLShader& vertexShader, GLShader& pixelShader) {
    auto key = std::make_pair(vertexShader.id(), pixelShader.id());
    auto found = programs_.find(key);
    if (found != programs_.end()) return found->second;
    // Clearing out happens on a miss alone, which keeps the common path to one lookup and still
    // stops the cache from growing as shaders come and go.
    dropDeadPrograms();
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertexShader.object());
    gl.AttachShader(program, pixelShader.object());
    gl.LinkProgram(program);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    // The log has to be fetched before the program is deleted. Nothing has been cached yet, so
    // another draw with the same pair links again and reports the error again.
    if (!linked) {
        std::string log = programLog(program);
        gl.DeleteProgram(program);
        throw Base::Errors::Simple("GLDevice: shaders do not link: " + log);
    }
    // Uniform1i below writes to the program in use, so the new one must be made current first.
    gl.UseProgram(program);
    // The position in this list is the binding number: 0 and 1 for the constants and 2 for the
    // fixed-function block, as bound in the constructor.
    const char* blocks[3] = {"VertexConstants", "PixelConstants", "FixedFunction"};
    for (GLuint binding = 0; binding < 3; ++binding) {
        GLuint index = gl.GetUniformBlockIndex(program, blocks[binding]);
        // A program that does not use a block has no index for it, which is normal: a pair
        // supplied by the caller may have no FixedFunction block.
        if (index != GL_INVALID_INDEX) gl.UniformBlockBinding(program, index, binding);
    }
    for (uint32_t stage = 0; stage < stageCount; ++stage) {
        // Samplers are found by name: "s3" reads texture unit 3, the unit that setTexture(3, ...)
        // binds. Names the program lacks give a location of -1 and are skipped.
        std::string name = "s" + std::to_string(stage);
        GLint location = gl.GetUniformLocation(program, name.c_str());
        if (location >= 0) gl.Uniform1i(location, GLint(stage));
    }
    // The remembered target size starts at -1 by -1, which no surface has, so the first
    // setTargetSize() sends the real one. The owners are watched but not kept alive, which lets
    // dropDeadPrograms() notice that a shader has been destroyed.
    return programs_[key] = {program,
                             gl.GetUniformLocation(program, "targetSize"),
                             {-1, -1},
                             vertexShader.owner(),
                             pixelShader.owner()};
}

void GLDevice::dropDeadPrograms() {
    std::erase_if(programs_, [](const auto& keyAndProgram) {
        const LinkedProgram& linked = keyAndProgram.second;
        // A program is of no more use once either of its shaders is gone, because shader numbers
        // are not given out again and its key cannot recur.
        if (!linked.vertexOwner.expired() && !linked.pixelOwner.expired()) return false;
        gl.DeleteProgram(linked.object);
        return true;
    });
}

// Dead programs are dropped first so that the count covers pairs whose shaders both still exist.
// That may delete GL programs, so the call belongs on the context's thread.
DeviceObjectCounts GLDevice::liveObjects() {
    dropDeadPrograms();
    DeviceObjectCounts counts = live_->counts();
    counts.framebuffers = int64_t(framebuffers_->size());
    counts.programs = int64_t(programs_.size());
    return counts;
}

// Uniform values stay with their program, so each one remembers the size it was last given, and
// repeated draws to a target of the same size send nothing. The program must already be in use,
// since Uniform2f writes to the current one.
void GLDevice::setTargetSize(LinkedProgram& linked) {
    const float size[2] = {float(colourTarget_->width()), float(colourTarget_->height())};
    if (linked.targetSizeLocation < 0 ||
        (size[0] == linked.targetSize[0] && size[1] == linked.targetSize[1]))
        return;
    gl.Uniform2f(linked.targetSizeLocation, size[0], size[1]);
    linked.targetSize[0] = size[0];
    linked.targetSize[1] = size[1];
}

// One changed register sends the whole array for that shader stage; several changes between two
// draws still cost a single upload.
void GLDevice::uploadConstants() {
    if (vertexConstantsChanged_) {
        gl.BindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[0]);
        gl.BufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(vertexConstants_.size() * 4),
                         vertexConstants_.data());
        vertexConstantsChanged_ = false;
    }
    if (pixelConstantsChanged_) {
        gl.BindBuffer(GL_UNIFORM_BUFFER, constantBuffers_[1]);
        gl.BufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(pixelConstants_.size() * 4),
                         pixelConstants_.data());
        pixelConstantsChanged_ = false;
    }
}

// Points GL's vertex attributes at the current streams. For draws from client memory, clientStream
// replaces stream 0 while the other streams stay as set; null means that stream 0 is used too.
void GLDevice::bindAttributes(const Stream* clientStream) {
    std::vector<bool> used(static_cast<size_t>(maxAttributes_));
    for (const VertexElement& element : elements_) {
        int32_t location = attributeLocation(element.usage, element.usageIndex);
        AttributeFormat format = attributeFormatOf(element.type);
        // Elements with no attribute location, no GL format or a stream number out of range are
        // passed over, and the rest of the vertex is still drawn.
        if (location < 0 || format.components == 0 || element.stream >= streamCount) continue;
        // Enabling an attribute beyond the driver's limit would be a GL error. The diagnostic is
        // written once per device, because this runs on each draw.
        if (location >= maxAttributes_) {
            if (!reportedMissingAttribute_)
                Base::writeDiagnostic("GLDevice: the driver has " + std::to_string(maxAttributes_) +
                                      " vertex attributes; elements of usage " +
                                      std::to_string(element.usage) + " index " +
                                      std::to_string(element.usageIndex) + " are not drawn");
            reportedMissingAttribute_ = true;
            continue;
        }
        const Stream& stream =
            clientStream && element.stream == 0 ? *clientStream : streams_[element.stream];
        GLuint buffer = clientStream && element.stream == 0 ? clientVertices_->object()
                        : stream.buffer                     ? stream.buffer->object()
                                                            : 0;
        if (!buffer) continue;
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
        // With a buffer bound, GL takes the pointer argument as a byte offset into it: a stream
        // offset of 64 and an element offset of 12 give 76.
        gl.VertexAttribPointer(GLuint(location), format.components, format.type,
                               format.normalized, GLsizei(stream.stride),
                               reinterpret_cast<const void*>(uintptr_t(stream.offset + element.offset)));
        gl.EnableVertexAttribArray(GLuint(location));
        used[size_t(location)] = true;
    }
    // Arrays left enabled by an earlier draw could still point at a buffer that is gone or too
    // short for this one, so those not set above are switched off.
    for (size_t location = 0; location < used.size(); ++location)
        if (!used[location]) gl.DisableVertexAttribArray(GLuint(location));
}

// Brings GL in line with the stored state before a draw. The program has to be in use before
// setTargetSize(), and data from client memory has to be in its ring beforehand, because its
// offset goes into the attribute pointers.
void GLDevice::prepareDraw(PrimitiveType type, const Stream* clientStream) {
    bindTargets();
    applyRenderStates();
    // Generated vertex code sizes points from the point states; a data shader's points are one
    // pixel unless it sets the size itself.
    if (vertexShader_)
        gl.Disable(GL_PROGRAM_POINT_SIZE);
    else
        gl.Enable(GL_PROGRAM_POINT_SIZE);
    LinkedProgram& linked =
        program(drawVertexShader(), drawPixelShader(type == PrimitiveType::PointList));
    // program() makes a program current only when it links a new one; a cached program still has
    // to be selected here.
    gl.UseProgram(linked.object);
    setTargetSize(linked);
    uploadConstants();
    uploadFixedFunction();
    bindAttributes(clientStream);
}

void GLDevice::drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    prepareDraw(type, nullptr);
    // GL counts vertices, not primitives: two triangles take 6 vertices as a list but 4 as a
    // strip.
    gl.DrawArrays(modeOf(type), GLint(startVertex),
                  GLsizei(verticesOfPrimitives(type, primitiveCount)));
    drew(primitiveCount);
}

void GLDevice::drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t,
                                    uint32_t, uint32_t startIndex, uint32_t primitiveCount) {
    // Without an index buffer the draw is dropped before any state is touched.
    if (!indices_) return;
    prepareDraw(type, nullptr);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->object());
    // Indices are 16 bits wide, so a start index of 6 is byte offset 12. baseVertex is added to
    // each index after it is read, and the unnamed vertex range parameters are not needed.
    gl.DrawElementsBaseVertex(modeOf(type), GLsizei(verticesOfPrimitives(type, primitiveCount)),
                              GL_UNSIGNED_SHORT,
                              reinterpret_cast<const void*>(uintptr_t(startIndex) * 2), baseVertex);
    drew(primitiveCount);
}

void GLDevice::drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                               uint32_t stride) {
    uint32_t count = verticesOfPrimitives(type, primitiveCount);
    // The vertices are copied into the ring, and the place where they landed becomes the stream
    // offset; that is why DrawArrays below starts at vertex 0.
    size_t offset = clientVertices_->push(vertices, size_t(count) * stride);
    Stream client{nullptr, uint32_t(offset), stride};
    prepareDraw(type, &client);
    gl.DrawArrays(modeOf(type), 0, GLsizei(count));
    drew(primitiveCount);
}

void GLDevice::drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                      uint32_t primitiveCount, const uint16_t* indices,
                                      const void* vertices, uint32_t stride) {
    uint32_t count = verticesOfPrimitives(type, primitiveCount);
    // Indices are used unchanged, so the copy starts at vertex 0 and runs to the end of the used
    // range: minIndex 10 with 4 vertices of 20 bytes copies 14 * 20 = 280 bytes. The vertices
    // before minIndex come along to keep the numbering right.
    size_t vertexOffset =
        clientVertices_->push(vertices, size_t(minIndex + vertexCount) * stride);
    Stream client{nullptr, uint32_t(vertexOffset), stride};
    prepareDraw(type, &client);
    // No index buffer is bound in this method, so the draw depends on push() leaving the ring's
    // buffer bound; nothing that changes that binding may come between the two calls.
    size_t indexOffset = clientIndices_->push(indices, size_t(count) * 2);
    gl.DrawElementsBaseVertex(modeOf(type), GLsizei(count), GL_UNSIGNED_SHORT,
                              reinterpret_cast<const void*>(indexOffset), 0);
    drew(primitiveCount);
}

// The software rasteriser shades a target's draws only once they are flushed: a long pass goes in
// pieces, so that its threads shade the first while the rest is still being drawn.
void GLDevice::drew(uint32_t primitives) {
    // Draws of 1000 and then 600 primitives reach 1600, past the limit of 1500, so the second one
    // flushes and the count returns to 0.
    primitivesUnflushed_ += primitives;
    if (primitivesUnflushed_ < primitivesPerFlush) return;
    gl.Flush();
    primitivesUnflushed_ = 0;
}

void GLDevice::present() {
    // The back buffer's rows run from the top; the window's from the bottom.
    bindForReading(&backBuffer_->surface());
    // Bound after the read side, because creating the read framebuffer would also take over the
    // draw binding. Framebuffer 0 is the window; the flag raised by bindForReading() brings the
    // device's own targets back at the next draw.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int width = 0, height = 0;
    // The size is in pixels, which on high-density displays differs from the window's size in
    // screen units.
    SDL_GL_GetDrawableSize(window_, &width, &height);
    // The destination's vertical range runs from height down to 0, so source row 0 lands at the
    // window's top edge. Linear filtering matters when the window and the back buffer differ in
    // size.
    gl.BlitFramebuffer(0, 0, parameters_.backBufferWidth, parameters_.backBufferHeight, 0, height,
                       width, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    SDL_GL_SwapWindow(window_);
}

// Returns one word per pixel, rows from the top, or an empty vector for a null or depth surface.
// The bytes lie in the order blue, green, red, alpha, which a little-endian machine reads as
// 0xAARRGGBB. Like other direct reads, it waits for drawing to finish.
std::vector<uint32_t> GLDevice::readPixels(Surface* surface) {
    auto* source = static_cast<GLSurface*>(surface);
    std::vector<uint32_t> pixels;
    if (!source || source->isDepth()) return pixels;
    pixels.resize(size_t(source->width()) * size_t(source->height()));
    bindForReading(source);
    gl.ReadPixels(0, 0, source->width(), source->height(), GL_BGRA, GL_UNSIGNED_BYTE,
                  pixels.data());
    return pixels;
}

}  // namespace Platform
