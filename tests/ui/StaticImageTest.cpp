// Image widgets: their quads at their opacity, stretched or tiled.
#include "ui/StaticImage.h"

#include "WidgetFixture.h"

namespace {

using StaticImageTest = WidgetTest;

TEST_F(StaticImageTest, RebuildMakesTheQuadsAndDrawDrawsThem) {
    GUI::BaseComponent window;
    window.setPosition(5, 6);
    window.setScale(0.5f);
    auto* image = new GUI::StaticImage;
    window.addChild(image);
    image->element = element("normal");  // 16 x 16
    image->colour = 0x102030;
    image->setSize(40, 20);
    image->rebuild();
    ASSERT_EQ(image->quads().size(), 1u);
    // The window's scale of 0.5 gives the alpha: 0.5 x 255 = 127.5, cut to 127 or 0x7f.
    EXPECT_EQ(image->quads()[0].corners[0].colour, 0x7f102030u);
    EXPECT_EQ(image->quads()[0].corners[0].x, 5);
    // The window's y of 6 plus the image's height of 20.
    EXPECT_EQ(image->quads()[0].corners[3].y, 26);

    image->tiled = true;
    image->rebuild();
    // 40 / 16 = 2.5 and 20 / 16 = 1.25 are both rounded up, so tiles cut off at the edge count as
    // well.
    EXPECT_EQ(image->quads().size(), 6u);  // 3 columns, 2 rows

    null.device->clearCalls();
    window.drawTree(&manager.drawer());
    // All six quads go out in one call, with 6 x 4 = 24 vertices and 6 x 2 = 12 triangles.
    EXPECT_EQ(null.calls({"DrawIndexedPrimitiveUP"}),
              std::vector<std::string>{"DrawIndexedPrimitiveUP(4, 0, 24, 12, 28)"});
}

TEST(StaticImageDefaults, TheDefaultElementUntiledInWhite) {
    GUI::StaticImage image;
    EXPECT_FALSE(image.element.texture);
    EXPECT_EQ(image.element.du, 1);
    EXPECT_FALSE(image.tiled);
    EXPECT_EQ(image.colour, 0xffffffu);
    EXPECT_TRUE(image.quads().empty());
}

}  // namespace
