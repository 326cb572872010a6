/*
 * Draws a red left half and a green right half from one vertex buffer, then changes parts of it
 * through range locks and compares the pixels and the running count of bytes sent. Data takes the
 * path lock, write, unlock, draw: a draw sends what was unlocked since the last one. The last test
 * does the same with an index buffer that selects which triangles appear.
 */
#include "platform/GLResources.h"
#include "support/GLDeviceFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace Platform;

constexpr int32_t screenSize = 32;

// Clip-space position and colour; drawn unlit under identity transforms.
struct Vertex {
    float x, y, z;
    uint32_t colour;
};
// Tells the device how Vertex is laid out, position and then colour, so the two must change
// together.
constexpr uint32_t fvf = Fvf::Xyz | Fvf::Diffuse;
constexpr size_t partVertices = 6;
// Six vertices of 16 bytes: a part is 96 bytes and the whole buffer 192.
constexpr size_t partBytes = partVertices * sizeof(Vertex);

// The left or right half of the screen as two clockwise triangles.
void writeHalf(Vertex* out, bool right, uint32_t colour) {
    float left = right ? 0.0f : -1.0f, width = 1.0f;
    Vertex corners[4] = {{left, 1, 0.5f, colour},
                         {left + width, 1, 0.5f, colour},
                         {left + width, -1, 0.5f, colour},
                         {left, -1, 0.5f, colour}};
    // The corners run clockwise from the top left, and both triangles share the diagonal from
    // corner 0 to corner 2.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) out[i] = corners[order[i]];
}

class GLBufferTest : public GLDeviceFixture {
protected:
    void SetUp() override {
        openDevice(screenSize);
        // The fixture can leave the device null, and the calls below would then dereference it.
        if (!device) return;
        device->setRenderState(RenderState::CullMode, CullNone);
        device->setRenderState(RenderState::ZEnable, 0);
        device->setRenderState(RenderState::Lighting, 0);
        device->setFvf(fvf);
        // Clears to 0, so a pixel that no triangle covers reads as 0.
        device->clear(ClearTarget, 0, 1, 0);
    }

    void TearDown() override {
        // The buffers were made by the device, so they are released before it.
        buffers.clear();
        indices.reset();
        device.reset();
    }

    // Two parts, left red and right green.
    GLBuffer& twoParts() {
        buffers.push_back(device->createVertexBuffer(2 * partBytes, true));
        auto* vertices = static_cast<Vertex*>(buffers.back()->lock());
        writeHalf(vertices, false, 0xffff0000);
        writeHalf(vertices + partVertices, true, 0xff00ff00);
        buffers.back()->unlock();
        device->setStreamSource(0, buffers.back().get(), 0, sizeof(Vertex));
        // The reference stays valid when the vector grows, since the vector holds pointers. The
        // cast throws if the device made another kind of buffer.
        return dynamic_cast<GLBuffer&>(*buffers.back());
    }

    uint32_t pixel(int32_t x, int32_t y) {
        // Pixels come row by row: (8, 16) is at 16 * 32 + 8 = 520.
        return device->readPixels(device->backBuffer())[size_t(y * screenSize + x)];
    }

    std::vector<std::unique_ptr<VertexBuffer>> buffers;
    std::unique_ptr<IndexBuffer> indices;
};

}  // namespace

TEST_F(GLBufferTest, ChangingOnePartSendsOnlyItsRange) {
    GLBuffer& buffer = twoParts();
    device->drawPrimitive(PrimitiveType::TriangleList, 0, 4);
    EXPECT_EQ(buffer.bytesSent(), 2 * partBytes);
    EXPECT_EQ(pixel(8, 16), 0xffff0000u);

    auto* right = static_cast<Vertex*>(buffer.lockRange(partBytes, partBytes));
    ASSERT_NE(right, nullptr);
    writeHalf(right, true, 0xff0000ff);
    buffer.unlock();
    device->drawPrimitive(PrimitiveType::TriangleList, 0, 4);
    // The count runs on from the first draw: 192 bytes plus the 96 of the right part make 288.
    // Sending the whole buffer again would give 384.
    EXPECT_EQ(buffer.bytesSent(), 3 * partBytes);
    EXPECT_EQ(pixel(8, 16), 0xffff0000u);
    EXPECT_EQ(pixel(24, 16), 0xff0000ffu);

    // Nothing locked since: nothing sent.
    device->drawPrimitive(PrimitiveType::TriangleList, 0, 4);
    EXPECT_EQ(buffer.bytesSent(), 3 * partBytes);
}

TEST_F(GLBufferTest, ARangeIsSentOnlyAfterItsUnlock) {
    GLBuffer& buffer = twoParts();
    device->drawPrimitive(PrimitiveType::TriangleList, 0, 4);
    auto* left = static_cast<Vertex*>(buffer.lockRange(0, partBytes));
    writeHalf(left, false, 0xff0000ff);
    // The part is written but still locked, so this draw sends nothing and the count stays at 192.
    device->drawPrimitive(PrimitiveType::TriangleList, 0, 4);
    EXPECT_EQ(buffer.bytesSent(), 2 * partBytes);
    buffer.unlock();
    device->drawPrimitive(PrimitiveType::TriangleList, 0, 4);
    EXPECT_EQ(buffer.bytesSent(), 3 * partBytes);
    EXPECT_EQ(pixel(8, 16), 0xff0000ffu);
}

TEST_F(GLBufferTest, ARangeOutsideTheBufferLocksNothing) {
    GLBuffer& buffer = twoParts();
    EXPECT_EQ(buffer.lockRange(2 * partBytes, 1), nullptr);
    EXPECT_EQ(buffer.lockRange(1, 2 * partBytes), nullptr);
    // The sum of offset and size wraps round to 1 here, so a bounds check on the plain sum would
    // let it through.
    EXPECT_EQ(buffer.lockRange(SIZE_MAX, 2), nullptr);
    // An empty range at the very end is still inside the buffer. It is the one lock here that
    // succeeds, hence the single unlock.
    EXPECT_NE(buffer.lockRange(2 * partBytes, 0), nullptr);
    buffer.unlock();
}

TEST_F(GLBufferTest, ADynamicIndexBufferTakesNewIndices) {
    twoParts();
    indices = device->createIndexBuffer(6 * 2, true);
    const uint16_t leftHalf[6] = {0, 1, 2, 3, 4, 5};
    std::memcpy(indices->lock(), leftHalf, sizeof leftHalf);
    indices->unlock();
    device->setIndices(indices.get());
    device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 12, 0, 2);
    EXPECT_EQ(pixel(8, 16), 0xffff0000u);
    // This pixel lies in the lower triangle of the right half, which indices 0 to 5 leave undrawn.
    EXPECT_EQ(pixel(18, 28), 0u);

    // The second triangle becomes the lower one of the right half.
    const uint16_t rightHalf[3] = {9, 10, 11};
    // The offset is in bytes: three indices of two bytes skip the first triangle. Vertices 9 to 11
    // are the last three of the right part, its lower triangle.
    std::memcpy(indices->lockRange(3 * 2, sizeof rightHalf), rightHalf, sizeof rightHalf);
    indices->unlock();
    device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 12, 0, 2);
    EXPECT_EQ(pixel(18, 28), 0xff00ff00u);
}
