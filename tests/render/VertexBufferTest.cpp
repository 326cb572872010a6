/*
 * Checks how a vertex format word is decoded into a stride and a flexible vertex format, then uses
 * such a word to create buffers on the null device. The recorded calls show the byte sizes worked
 * out from the counts and what binding sends to the device.
 */
#include "render/VertexBuffers.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

TEST(VertexBufferTest, FormatWordsGiveStrideAndFlexibleFormat) {
    struct Case {
        uint32_t word, stride, fvf;
    };
    // The stride is the sum of the parts. The first word has position 12, normal 12 and one
    // texture coordinate pair 8, which is 32. The fifth has position 12, three weights 12 and
    // packed indices 4, which is 28. Some parts add bytes but have no flexible format bit, so a
    // stride of 16 or 32 can go with a format of 0.
    const Case cases[] = {
        {0x1 | 0x20 | (1 << 12), 32, Fvf::Xyz | Fvf::Normal | 0x100},
        {0x2 | (1 << 6), 20, Fvf::XyzRhw | Fvf::Diffuse},
        {0x1 | (2 << 2), 20, Fvf::XyzB2},
        {0x1 | (1 << 2), 16, Fvf::XyzB1},
        {0x1 | (3 << 2) | 0x10, 28, Fvf::XyzB3 | Fvf::LastBetaUByte4},
        {0x2 | (3 << 2) | 0x10, 16, Fvf::XyzRhw},  // a transformed position has no blending
        {(3 << 2) | 0x10, 0, 0},                   // nor does a vertex without position
        {0x8000, 16, 0},
        {(2 << 6) | (2 << 9), 32, 0},
        {(1 << 9), 4, Fvf::Specular},
        {(3 << 6), 0, 0},
        {(7 << 12), 56, 0x700},
    };
    for (const Case& c : cases) {
        VertexLayout layout = vertexLayoutOf(c.word);
        EXPECT_EQ(layout.stride, c.stride) << std::hex << c.word;
        EXPECT_EQ(layout.fvf, c.fvf) << std::hex << c.word;
    }
}

TEST(VertexBufferTest, BuffersAreMadeLockedWholeAndBound) {
    NullRender null;
    uint32_t word = 0x1 | 0x20 | (1 << 12);
    // The caller owns the buffers. They are declared after the null render and so are freed before
    // it.
    std::unique_ptr<ResVertex> dynamicBuffer(null.render->createVertexBuffer(10, word, true));
    std::unique_ptr<ResVertex> staticBuffer(null.render->createVertexBuffer(10, word, false));
    std::unique_ptr<ResIndex> indices(null.render->createIndexBuffer(6, false));
    ASSERT_NE(dynamicBuffer->lock(), nullptr);
    dynamicBuffer->unlock();
    ASSERT_NE(indices->lock(), nullptr);
    indices->unlock();
    staticBuffer->bind(1);
    indices->bind();
    // 10 vertices of 32 bytes make 320, and 6 indices of 2 bytes make 12. Locking leaves no entry
    // in the list. Binding a vertex buffer sets the stream with its stride and then the vertex
    // format.
    EXPECT_EQ(null.device->calls(),
              (std::vector<std::string>{"CreateVertexBuffer(vb1, 320, dynamic)",
                                        "CreateVertexBuffer(vb2, 320)",
                                        "CreateIndexBuffer(ib1, 12)",
                                        "SetStreamSource(1, vb2, 0, 32)",
                                        "SetFVF(0x00000112)",
                                        "SetIndices(ib1)"}));
}
