/*
 * Checks how packed vertex format bits unfold into vertex elements with a stride, and how
 * primitive counts turn into vertex counts, by calling free functions and comparing with fixed
 * answers.
 */
#include "platform/GraphicsDevice.h"

#include <gtest/gtest.h>

using namespace Platform;

TEST(VertexFormatTest, FlexibleFormatBitsGiveTheDeclarationAndStride) {
    struct Case {
        uint32_t fvf;
        uint32_t stride;
        std::vector<std::pair<uint8_t, uint8_t>> usageAndType;
    };
    // Strides add up the element sizes: 12 + 12 + 8 = 32 for position, normal and one texture
    // coordinate pair. In the last case four byte indices take the place of the third blend value,
    // giving 12 + 8 + 4 = 24.
    const Case cases[] = {
        {Fvf::Xyz | Fvf::Normal | (1 << Fvf::TexCountShift),
         32,
         {{DeclUsage::Position, DeclType::Float3},
          {DeclUsage::Normal, DeclType::Float3},
          {DeclUsage::TexCoord, DeclType::Float2}}},
        {Fvf::XyzRhw | Fvf::Diffuse,
         20,
         {{DeclUsage::PositionT, DeclType::Float4}, {DeclUsage::Color, DeclType::Color}}},
        {Fvf::XyzB2, 20, {{DeclUsage::Position, DeclType::Float3}, {DeclUsage::BlendWeight, DeclType::Float2}}},
        {Fvf::XyzB3 | Fvf::LastBetaUByte4,
         24,
         {{DeclUsage::Position, DeclType::Float3},
          {DeclUsage::BlendWeight, DeclType::Float2},
          {DeclUsage::BlendIndices, DeclType::UByte4}}},
    };
    for (const Case& testCase : cases) {
        uint32_t stride = 0;
        std::vector<VertexElement> elements = elementsOfFvf(testCase.fvf, stride);
        EXPECT_EQ(stride, testCase.stride) << std::hex << testCase.fvf;
        // Stops on a count mismatch, since the loop indexes both lists together.
        ASSERT_EQ(elements.size(), testCase.usageAndType.size()) << std::hex << testCase.fvf;
        for (size_t i = 0; i < elements.size(); ++i) {
            EXPECT_EQ(elements[i].usage, testCase.usageAndType[i].first);
            EXPECT_EQ(elements[i].type, testCase.usageAndType[i].second);
        }
    }
}

TEST(VertexFormatTest, PrimitiveCountsGiveVertexCounts) {
    EXPECT_EQ(verticesOfPrimitives(PrimitiveType::TriangleList, 4), 12u);
    EXPECT_EQ(verticesOfPrimitives(PrimitiveType::TriangleFan, 4), 6u);
    // A strip of n lines has n + 1 vertices, but none at all when there are no lines.
    EXPECT_EQ(verticesOfPrimitives(PrimitiveType::LineStrip, 0), 0u);
    EXPECT_EQ(verticesOfPrimitives(PrimitiveType::PointList, 5), 5u);
}
