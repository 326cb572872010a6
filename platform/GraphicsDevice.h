#pragma once

#include "platform/GraphicsTypes.h"
#include "platform/LiveObjects.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The graphics device as the renderer sees it: the calls of a classic state-machine device
// (states, samplers, texture stages, declarations, streams, constant registers, targets, clear,
// draw, present). Back ends: OpenGL and a recording null device. Objects a device makes must be
// destroyed before the device.
namespace Platform {

// A level of a texture, or a back buffer, as a render target or depth-stencil surface.
class Surface {
public:
    virtual ~Surface() = default;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
};

class Texture {
public:
    virtual ~Texture() = default;
    // The texels of one level (and cube face) of a system-memory texture, as the engine's format
    // lays them out: what the device uploads without conversion. Device textures are filled
    // through a system-memory copy (GraphicsDevice::updateSurface); a back end that cannot map
    // them gives null.
    virtual void* lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) = 0;
    virtual void unlock(int32_t level, int32_t face) = 0;
    // Owned by the texture.
    virtual Surface* surface(int32_t level, int32_t face) = 0;
};

// A lock of the whole buffer, or of a byte range: only the locked bytes are sent to the device
// after the unlock. A range outside the buffer locks nothing (null).
class VertexBuffer {
public:
    virtual ~VertexBuffer() = default;
    virtual void* lock() = 0;
    virtual void* lockRange(size_t offset, size_t bytes) = 0;
    virtual void unlock() = 0;
};

class IndexBuffer {
public:
    virtual ~IndexBuffer() = default;
    virtual void* lock() = 0;
    virtual void* lockRange(size_t offset, size_t bytes) = 0;
    virtual void unlock() = 0;
};

// A render target copied into memory in the device's own time: a request starts the copy behind
// the draws queued before it, and the copy is taken once the device has made it, so that neither
// call waits for those draws.
class ReadBack {
public:
    virtual ~ReadBack() = default;
    // Starts copying a surface of the read-back's size and format, in place of a copy not yet
    // taken; another surface is not copied.
    virtual void request(Surface* source) = 0;
    // The requested copy's texels, rows as the format lays them out, once it has arrived; null
    // while it is on its way, once taken, or when none was requested. Valid until the next call.
    virtual const void* take() = 0;
};

class VertexDeclaration {
public:
    virtual ~VertexDeclaration() = default;
};

class Shader {
public:
    virtual ~Shader() = default;
};

struct TextureDesc {
    TextureKind kind = TextureKind::Flat;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t levels = 1;
    Format format = Format::A8R8G8B8;
    TextureUsage usage = TextureUsage::Plain;
    // A lockable copy in memory, never bound or drawn to: the staging side of uploads and
    // read-backs.
    bool systemMemory = false;
};

class GraphicsDevice {
public:
    virtual ~GraphicsDevice() = default;

    virtual DeviceCaps caps() const = 0;
    virtual bool supportsTexture(const TextureDesc& desc) const = 0;

    // Null when the device cannot make the object. Textures and buffers may be made and filled
    // on any thread; everything else runs on the thread that made the device.
    virtual std::unique_ptr<Texture> createTexture(const TextureDesc& desc) = 0;
    virtual std::unique_ptr<VertexBuffer> createVertexBuffer(size_t bytes, bool dynamic) = 0;
    virtual std::unique_ptr<IndexBuffer> createIndexBuffer(size_t bytes, bool dynamic) = 0;
    virtual std::unique_ptr<VertexDeclaration> createVertexDeclaration(
        const std::vector<VertexElement>& elements) = 0;
    // Shader source as the technique files carry it; the back end adds what it needs around it.
    virtual std::unique_ptr<Shader> createVertexShader(const std::string& source) = 0;
    virtual std::unique_ptr<Shader> createPixelShader(const std::string& source) = 0;

    // Copies one level (of one cube face) of a system-memory texture into a device texture of
    // the same size and format.
    virtual void updateSurface(Texture* source, int32_t level, int32_t face,
                               Texture* destination) = 0;
    // Copies every level of a system-memory texture into a device texture.
    virtual void updateTexture(Texture* source, Texture* destination) = 0;
    // Copies a render target or depth surface into level 0 of a system-memory texture of its
    // size and format.
    virtual void getRenderTargetData(Surface* source, Texture* destination) = 0;
    // Copies a colour surface into another of the same size and format; nothing otherwise.
    virtual void copySurface(Surface* source, Surface* destination) = 0;

    // A colour surface's copies of that size and format without waiting; null for a depth or
    // compressed format.
    virtual std::unique_ptr<ReadBack> createReadBack(Format format, int32_t width,
                                                     int32_t height) = 0;

    // The device's own back buffer and depth-stencil surface.
    virtual Surface* backBuffer() = 0;
    virtual Surface* depthStencilSurface() = 0;

    virtual void setRenderState(uint32_t type, uint32_t value) = 0;
    virtual void setSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual void setTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual void setTexture(uint32_t stage, Texture* texture) = 0;
    virtual void setTransform(TransformType type, const float matrix[16]) = 0;
    // Fixed-function lighting: lights by slot, enabled separately, and the material.
    virtual void setLight(uint32_t index, const LightDesc& light) = 0;
    virtual void lightEnable(uint32_t index, bool enable) = 0;
    virtual void setMaterial(const MaterialDesc& material) = 0;
    virtual void setVertexDeclaration(VertexDeclaration* declaration) = 0;
    // Replaces the vertex declaration with one made from flexible-vertex-format bits.
    virtual void setFvf(uint32_t fvf) = 0;
    virtual void setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset,
                                 uint32_t stride) = 0;
    virtual void setIndices(IndexBuffer* buffer) = 0;
    virtual void setVertexShader(Shader* shader) = 0;
    virtual void setPixelShader(Shader* shader) = 0;
    // Four floats per register.
    virtual void setVertexShaderConstants(uint32_t startRegister, const float* data,
                                          uint32_t registerCount) = 0;
    virtual void setPixelShaderConstants(uint32_t startRegister, const float* data,
                                         uint32_t registerCount) = 0;

    // Setting render target 0 resets the viewport to the whole target. Target 1 takes a pixel
    // shader's second output until it is set to null; setting target 0 leaves it as it is.
    virtual void setRenderTarget(uint32_t index, Surface* surface) = 0;
    // Null: draw without depth.
    virtual void setDepthStencilSurface(Surface* surface) = 0;
    virtual void setViewport(const Viewport& viewport) = 0;
    virtual Viewport viewport() const = 0;

    // Clears the viewport of the current targets whatever the write masks.
    virtual void clear(uint32_t flags, uint32_t colour, float depth, uint32_t stencil) = 0;
    virtual void beginScene() = 0;
    virtual void endScene() = 0;
    virtual void drawPrimitive(PrimitiveType type, uint32_t startVertex,
                               uint32_t primitiveCount) = 0;
    virtual void drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                      uint32_t vertexCount, uint32_t startIndex,
                                      uint32_t primitiveCount) = 0;
    virtual void drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount,
                                 const void* vertices, uint32_t stride) = 0;
    virtual void drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex,
                                        uint32_t vertexCount, uint32_t primitiveCount,
                                        const uint16_t* indices, const void* vertices,
                                        uint32_t stride) = 0;
    virtual void present() = 0;

    // A colour surface's pixels as A8R8G8B8 words, top row first.
    virtual std::vector<uint32_t> readPixels(Surface* surface) = 0;

    // The objects this device has made that are still alive.
    virtual DeviceObjectCounts liveObjects() { return live_->counts(); }

protected:
    std::shared_ptr<LiveObjects> live_ = std::make_shared<LiveObjects>();
};

// What makes devices: the desktop's size and mode, the window's placement, device creation.
class GraphicsSystem {
public:
    virtual ~GraphicsSystem() = default;

    virtual DisplayMode desktopMode() const = 0;
    virtual void placeWindow(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    // Null on failure; lastError() then says why.
    virtual std::unique_ptr<GraphicsDevice> createDevice(const PresentParameters& parameters,
                                                         VertexProcessing processing) = 0;
    virtual std::string lastError() const = 0;
};

// Bytes of one row of texels (of 4 x 4 blocks for the DXT formats), and the number of rows.
int32_t rowPitch(Format format, int32_t width);
int32_t rowCount(Format format, int32_t height);
// The size of a mip level: halved per level, at least 1.
inline int32_t levelSize(int32_t size, int32_t level) {
    int32_t reduced = size >> level;
    return reduced > 0 ? reduced : 1;
}

// Vertices a primitive list of that type and count uses.
uint32_t verticesOfPrimitives(PrimitiveType type, uint32_t primitiveCount);

// The declaration that flexible-vertex-format bits stand for, with its stride.
std::vector<VertexElement> elementsOfFvf(uint32_t fvf, uint32_t& stride);

}  // namespace Platform
