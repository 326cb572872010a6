// The quads of images: snapping, stretching and tiling.
#include "ui/GUIDrawer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using GUI::Quad;
using GUI::snapped;

// Left, top, right, bottom, then u, v, u + du, v + dv of a quad.
std::array<float, 8> edgesOf(const Quad& quad) {
    // Corners 0 and 3 are the top left and bottom right, which fix an upright quad; the other two
    // are left unchecked here.
    return {quad.corners[0].x, quad.corners[0].y, quad.corners[3].x, quad.corners[3].y,
            quad.corners[0].u, quad.corners[0].v, quad.corners[3].u, quad.corners[3].v};
}

// The float comparison allows a few units in the last place, since cropped texture edges come out
// of a division and a multiplication.
void expectEdges(const Quad& quad, const std::array<float, 8>& expected) {
    const std::array<float, 8> edges = edgesOf(quad);
    for (size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(edges[i], expected[i]) << "edge " << i;
}

// A 32 x 32 tile at (0.5, 0.25) of its texture, a quarter wide and high.
GUI::SkinElement tile32() {
    // 32 pixels span 0.25 of the texture, so a tile cropped to n pixels should span 0.25 * n / 32.
    GUI::SkinElement element;
    element.width = element.height = 32;
    element.u = 0.5f;
    element.v = 0.25f;
    element.du = element.dv = 0.25f;
    return element;
}

TEST(GUIDrawerTest, SnappingPutsCoordinatesOnPixelBoundaries) {
    // The expected values are those of rounding up: 10.4 gives 11 and not 10, whole numbers stay,
    // and -0.4 goes up to 0 while -1 stays -1.
    const std::pair<float, float> cases[] = {
        {10.0f, 10}, {10.4f, 11}, {10.5f, 11}, {10.501f, 11}, {10.6f, 11}, {11.0f, 11},
        {0.0f, 0},   {-0.4f, 0},  {-1.0f, -1}, {100.499f, 101},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(snapped(value), expected) << value;
}

TEST(GUIDrawerTest, AStretchedImageIsOneSnappedQuadOfTheWholeElement) {
    GUI::GUIDrawer drawer;
    std::vector<Quad> quads;
    // The left edge 10.4 moves to 11 and the right one lands on 81, so the quad keeps its width of
    // 70. With both tiling flags off, the 32 x 32 element is stretched over 70 x 40 and its whole
    // texture range is used.
    EXPECT_EQ(drawer.drawImage(0x80ffffff, quads, tile32(), 10.4f, 20, 70, 40, false, false), 1);
    ASSERT_EQ(quads.size(), 1u);
    expectEdges(quads[0], {11, 20, 81, 60, 0.5f, 0.25f, 0.75f, 0.5f});
    // Top left, top right, bottom left, bottom right.
    EXPECT_EQ(quads[0].corners[1].x, 81);
    EXPECT_EQ(quads[0].corners[1].y, 20);
    EXPECT_EQ(quads[0].corners[2].x, 11);
    EXPECT_EQ(quads[0].corners[2].y, 60);
    for (const GUI::QuadVertex& vertex : quads[0].corners) {
        // The tint, alpha included, has to reach all four corners, or it would fade across the
        // quad. An rhw of 1 marks positions already in screen pixels.
        EXPECT_EQ(vertex.colour, 0x80ffffffu);
        EXPECT_EQ(vertex.z, 0);
        EXPECT_EQ(vertex.rhw, 1);
    }
}

TEST(GUIDrawerTest, TilingInXCropsTheLastTileAndItsTextureWidth) {
    GUI::GUIDrawer drawer;
    std::vector<Quad> quads;
    // 70 is 32 + 32 + 6, so there are three tiles. The last takes 6/32 of the texture width and
    // ends at u = 0.546875; squeezing the whole tile into 6 pixels would distort it. The height is
    // not tiled, so 20 pixels show the full v range.
    EXPECT_EQ(drawer.drawImage(0xffffffff, quads, tile32(), 0, 0, 70, 20, true, false), 3);
    ASSERT_EQ(quads.size(), 3u);
    expectEdges(quads[0], {0, 0, 32, 20, 0.5f, 0.25f, 0.75f, 0.5f});
    expectEdges(quads[1], {32, 0, 64, 20, 0.5f, 0.25f, 0.75f, 0.5f});
    expectEdges(quads[2], {64, 0, 70, 20, 0.5f, 0.25f, 0.5f + 0.25f * 6 / 32, 0.5f});
}

TEST(GUIDrawerTest, TilingBothAxesGoesRowByRow) {
    GUI::GUIDrawer drawer;
    std::vector<Quad> quads;
    // 40 is 32 + 8 and 48 is 32 + 16: two columns by two rows. The corner tile is cropped on both
    // axes at once.
    EXPECT_EQ(drawer.drawImage(0xffffffff, quads, tile32(), 0, 0, 40, 48, true, true), 4);
    ASSERT_EQ(quads.size(), 4u);
    const float du8 = 0.25f * 8 / 32, dv16 = 0.25f * 16 / 32;
    expectEdges(quads[0], {0, 0, 32, 32, 0.5f, 0.25f, 0.75f, 0.5f});
    expectEdges(quads[1], {32, 0, 40, 32, 0.5f, 0.25f, 0.5f + du8, 0.5f});
    expectEdges(quads[2], {0, 32, 32, 48, 0.5f, 0.25f, 0.75f, 0.25f + dv16});
    expectEdges(quads[3], {32, 32, 40, 48, 0.5f, 0.25f, 0.5f + du8, 0.25f + dv16});
}

TEST(GUIDrawerTest, AnExactMultipleNeedsNoCroppedTile) {
    GUI::GUIDrawer drawer;
    std::vector<Quad> quads;
    // 64 is exactly two tiles of 32, and no third one of zero height may follow.
    EXPECT_EQ(drawer.drawImage(0xffffffff, quads, tile32(), 0, 0, 20, 64, false, true), 2);
    expectEdges(quads[1], {0, 32, 20, 64, 0.5f, 0.25f, 0.75f, 0.5f});
}

TEST(GUIDrawerTest, ATileWithoutSizeStretchesThatAxis) {
    GUI::GUIDrawer drawer;
    GUI::SkinElement flat = tile32();
    std::vector<Quad> quads;
    // None of these widths can serve as a tiling step: dividing 70 by them gives an endless,
    // negative or absurdly large count, or NaN. X is therefore stretched to 70, while y still
    // tiles 64 into two rows of 32.
    for (float width : {0.0f, -1.0f, 0.5f, 1e-30f, std::nanf("")}) {
        flat.width = width;
        quads.clear();
        EXPECT_EQ(drawer.drawImage(0xffffffff, quads, flat, 0, 0, 70, 64, true, true), 2) << width;
        expectEdges(quads[0], {0, 0, 70, 32, 0.5f, 0.25f, 0.75f, 0.5f});
    }
    // The width is still the loop's last value, NaN, so now neither axis can tile and a single
    // stretched quad is left.
    flat.height = -5;
    quads.clear();
    EXPECT_EQ(drawer.drawImage(0xffffffff, quads, flat, 0, 0, 70, 64, true, true), 1);
}

TEST(GUIDrawerTest, ARectangleWithoutAreaGivesNoQuads) {
    GUI::GUIDrawer drawer;
    std::vector<Quad> quads;
    // Zero width, zero height and negative width, each through both the tiled and the stretched
    // path. The vector is never cleared, so its being empty at the end covers every call.
    for (const auto& [width, height] : {std::pair{0.0f, 10.0f}, {10.0f, 0.0f}, {-3.0f, 10.0f}}) {
        EXPECT_EQ(drawer.drawImage(0xffffffff, quads, tile32(), 0, 0, width, height, true, true),
                  0);
        EXPECT_EQ(drawer.drawImage(0xffffffff, quads, tile32(), 0, 0, width, height, false, false),
                  0);
    }
    EXPECT_TRUE(quads.empty());
}

TEST(GUIDrawerTest, TheIndexPatternDrawsEachQuadAsTwoTriangles) {
    GUI::GUIDrawer drawer;
    const auto& indices = drawer.indices();
    // 1000 quads of 6 indices. With 4 corners a quad the highest index is 3999, which fits in 16
    // bits.
    EXPECT_EQ(indices.size(), 6000u);
    // The triangles 0, 1, 2 and 2, 1, 3 share the diagonal from top right to bottom left and wind
    // the same way, so culling treats both alike. The next quad repeats the pattern with 4 added.
    EXPECT_EQ((std::vector<uint16_t>(indices.begin(), indices.begin() + 12)),
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
    EXPECT_EQ(indices[5999], 3999);
}

}  // namespace
