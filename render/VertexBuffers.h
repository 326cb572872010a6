#pragma once

#include "platform/GraphicsDevice.h"

#include <cstdint>
#include <memory>

// What an engine vertex-format word stands for: the stride of a vertex and the flexible vertex
// format the device reads it with. Parts that only vertex declarations describe (bit 15, colours
// as four floats) count in the stride but have no format bits.
struct VertexLayout {
    uint32_t stride = 0;
    uint32_t fvf = 0;
};

// Format word bits: 0 position, 1 transformed position (replaces bit 0 and the blend bits),
// 2-3 blend weight count (with bit 0), 4 packed blend indices (with bit 0), 5 normal,
// 6-8 diffuse (1 a colour word, 2 four floats), 9-11 specular (likewise), 12-14 texture
// coordinate sets of two floats, 15 sixteen more bytes.
VertexLayout vertexLayoutOf(uint32_t vertexFormat);

// Device buffers are plain objects: their creator owns and deletes them.
class IResVertexBuffer {
public:
    virtual ~IResVertexBuffer() = default;
    // The whole buffer.
    virtual void* lock() = 0;
    // Only the byte range from offset on, which alone is sent to the device again.
    virtual void* lockRange(size_t offset, size_t bytes) = 0;
    virtual void unlock() = 0;
    // Sets the stream and replaces the device's vertex declaration with the buffer's format.
    virtual void bind(uint32_t stream) = 0;
};

class IResIndexBuffer {
public:
    virtual ~IResIndexBuffer() = default;
    virtual void* lock() = 0;
    virtual void unlock() = 0;
    virtual void bind() = 0;
};

class ResVertex : public IResVertexBuffer {
public:
    ResVertex(Platform::GraphicsDevice& device, int32_t vertexCount, uint32_t vertexFormat,
              bool dynamic);
    void* lock() override;
    void* lockRange(size_t offset, size_t bytes) override;
    void unlock() override;
    void bind(uint32_t stream) override;
    // Sets the stream alone: a declaration made for several streams reads it.
    void bindStream(uint32_t stream);

    int32_t vertexCount() const { return vertexCount_; }
    uint32_t stride() const { return layout_.stride; }
    uint32_t fvf() const { return layout_.fvf; }
    bool dynamic() const { return dynamic_; }

private:
    Platform::GraphicsDevice& device_;
    std::unique_ptr<Platform::VertexBuffer> buffer_;
    int32_t vertexCount_;
    VertexLayout layout_;
    bool dynamic_;
};

// Indices are 16-bit.
class ResIndex : public IResIndexBuffer {
public:
    ResIndex(Platform::GraphicsDevice& device, int32_t indexCount, bool dynamic);
    void* lock() override;
    void unlock() override;
    void bind() override;

    int32_t indexCount() const { return indexCount_; }

private:
    Platform::GraphicsDevice& device_;
    std::unique_ptr<Platform::IndexBuffer> buffer_;
    int32_t indexCount_;
};
