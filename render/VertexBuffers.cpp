/*
 * Decodes a vertex-format word into stride and device format, and wraps the device's vertex and
 * index buffers. The decoded layout sizes a vertex buffer at construction and is given to the
 * device again at binding, so both agree on the size of a vertex.
 */
#include "render/VertexBuffers.h"

#include <algorithm>

VertexLayout vertexLayoutOf(uint32_t word) {
    VertexLayout layout;
    auto add = [&layout](uint32_t bytes, uint32_t fvf) {
        layout.stride += bytes;
        layout.fvf |= fvf;
    };
    // Bit 1 is tested first because it overrides bit 0; the blend bits are then not read.
    if (word & 0x2) {
        add(16, Platform::Fvf::XyzRhw);
    } else if (word & 0x1) {
        static const uint32_t positions[4] = {Platform::Fvf::Xyz, Platform::Fvf::XyzB1,
                                              Platform::Fvf::XyzB2, Platform::Fvf::XyzB3};
        uint32_t weights = (word >> 2) & 3;
        // Two weights give 12 + 8 = 20 bytes and XyzB2.
        add(12 + 4 * weights, positions[weights]);
        if (word & 0x10) add(4, Platform::Fvf::LastBetaUByte4);
    }
    if (word & 0x20) add(12, Platform::Fvf::Normal);
    uint32_t texSets = (word >> 12) & 7;
    // The set count is itself the format field. The word 0x1061 has position, normal, one set and
    // a diffuse word: 12 + 12 + 8 + 4 = 36 bytes.
    add(8 * texSets, texSets << Platform::Fvf::TexCountShift);
    if (word & 0x8000) add(16, 0);
    // Kinds other than 1 and 2 add nothing.
    auto colour = [&add](uint32_t kind, uint32_t fvf) {
        if (kind == 1) add(4, fvf);
        if (kind == 2) add(16, 0);
    };
    colour((word >> 6) & 7, Platform::Fvf::Diffuse);
    colour((word >> 9) & 7, Platform::Fvf::Specular);
    return layout;
}

ResVertex::ResVertex(Platform::GraphicsDevice& device, int32_t vertexCount, uint32_t vertexFormat,
                     bool dynamic)
    : device_(device), vertexCount_(vertexCount), layout_(vertexLayoutOf(vertexFormat)),
      dynamic_(dynamic) {
    // A negative count asks for zero bytes instead of wrapping to a huge size_t.
    buffer_ = device.createVertexBuffer(size_t(std::max(vertexCount, 0)) * layout_.stride, dynamic);
}

void* ResVertex::lock() {
    // Null when there is no buffer, so callers must test the result before writing.
    return buffer_ ? buffer_->lock() : nullptr;
}

void* ResVertex::lockRange(size_t offset, size_t bytes) {
    return buffer_ ? buffer_->lockRange(offset, bytes) : nullptr;
}

void ResVertex::unlock() {
    if (buffer_) buffer_->unlock();
}

void ResVertex::bind(uint32_t stream) {
    bindStream(stream);
    device_.setFvf(layout_.fvf);
}

void ResVertex::bindStream(uint32_t stream) {
    device_.setStreamSource(stream, buffer_.get(), 0, layout_.stride);
}

ResIndex::ResIndex(Platform::GraphicsDevice& device, int32_t indexCount, bool dynamic)
    : device_(device), indexCount_(indexCount) {
    buffer_ = device.createIndexBuffer(size_t(std::max(indexCount, 0)) * 2, dynamic);
}

void* ResIndex::lock() {
    return buffer_ ? buffer_->lock() : nullptr;
}

void ResIndex::unlock() {
    if (buffer_) buffer_->unlock();
}

void ResIndex::bind() {
    device_.setIndices(buffer_.get());
}
