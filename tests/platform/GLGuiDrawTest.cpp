// GUI images drawn with the "gui_normal" technique on OpenGL and read back.
#include "core/base/Streams.h"
#include "formats/SkinWriter.h"
#include "render/ITech.h"
#include "render/RENDER.h"
#include "support/GLRenderDevice.h"
#include "ui/GUIManager.h"

#include "ui/GuiFixture.h"
#include "ui/ImageComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <tuple>

namespace {

constexpr int32_t screenSize = 96;
constexpr uint32_t clearColour = 0xff000000;

class GLGuiDrawTest : public testing::Test {
protected:
    void SetUp() override {
        render = gl.open(screenSize, screenSize);
        // Without a device the fixture and the manager stay empty, which the resets in TearDown
        // accept.
        if (!render) return;
        fixture.emplace(*render);
        manager = std::make_unique<GUI::GUIManager>();
        ASSERT_TRUE(manager->drawer().init());
        // The manager has to exist by now, since the skin is loaded into it.
        const GUI::SkinElement element = skinElement();
        auto* screen = new GUI::BaseComponent;
        screen->setSize(screenSize, screenSize);
        screen->addChild(new ImageComponent(element, 10.4f, 4, 32, 32));
        // Tiled over 40 pixels: one whole tile of 32 and the first 8 columns of another.
        screen->addChild(new ImageComponent(element, 0, 40, 40, 32, true));
        auto* faded = new GUI::BaseComponent;
        faded->setPosition(50, 40);
        faded->setScale(0.5f);
        faded->addChild(new ImageComponent(element, 0, 0, 32, 32));
        screen->addChild(faded);
        manager->setRoot(screen);

        render->beginFrame();
        render->clear(clearColour);
        screen->drawTree(&manager->drawer());
        render->endFrame();
        pixels = render->device()->readPixels(render->device()->backBuffer());
        // expectPixel indexes the pixels without a bounds check, so their number is settled here.
        ASSERT_EQ(pixels.size(), size_t(screenSize * screenSize));
    }

    void TearDown() override {
        // The reverse of the order in SetUp: the manager, then the fixture built on the renderer,
        // and the device last.
        manager.reset();
        fixture.reset();
        gl.close();
    }

    // The fixture's 32 x 32 quarters, read as a skin element.
    GUI::SkinElement skinElement() {
        // The skin is written to bytes and read back through the manager, so the element comes
        // from the same loading path as any other skin.
        const std::vector<uint8_t> skin =
            Formats::skinBytes({{"quarters", "gui\\quarters", 0, 0, 32, 32}});
        aimstream in(skin.data(), int32_t(skin.size()));
        manager->loadSkin(in);
        return manager->getSkinElement("quarters");
    }

    // Compares blue, green and red, each within 2 of 255 to allow for rounding. Alpha is left out,
    // as the shift stops before 24.
    void expectPixel(int32_t x, int32_t y, uint32_t expected) {
        const uint32_t actual = pixels[size_t(y * screenSize + x)];
        for (int shift = 0; shift < 24; shift += 8) {
            const int difference = int((expected >> shift) & 0xff) - int((actual >> shift) & 0xff);
            EXPECT_LE(std::abs(difference), 2)
                << "at " << x << ", " << y << ": " << std::hex << actual << " instead of "
                << expected;
        }
    }

    GLRenderDevice gl;
    RENDER* render = nullptr;
    std::optional<GuiFixture> fixture;
    std::unique_ptr<GUI::GUIManager> manager;
    std::vector<uint32_t> pixels;
};

}  // namespace

TEST_F(GLGuiDrawTest, TexelsLandOneToOneFromTheSnappedPixel) {
    // The image covers columns 11 to 42 and rows 4 to 35. Each quarter is checked at two opposite
    // corners, such as (11, 4) and (26, 19) for red, and the last four points lie one pixel
    // outside each edge. A shift of a single pixel or any blending between texels would show.
    const uint32_t red = GuiFixture::red, green = GuiFixture::green, blue = GuiFixture::blue,
                   white = GuiFixture::white;
    // x 10.4 starts at pixel 11: each quarter 16 pixels wide.
    for (auto [x, y, colour] : {std::tuple{11, 4, red}, {26, 19, red}, {27, 4, green},
                                {42, 19, green}, {11, 20, blue}, {26, 35, blue}, {27, 20, white},
                                {42, 35, white}, {10, 4, clearColour}, {43, 4, clearColour},
                                {11, 3, clearColour}, {11, 36, clearColour}})
        expectPixel(x, y, colour);
}

// The element starts at row 40, so rows 40 to 55 show its red and green half and row 56 begins the
// blue one. Column 31 ends the first tile in green, column 32 starts again in red, and column 40
// is already outside.
TEST_F(GLGuiDrawTest, TheLastTileShowsTheCroppedStartOfTheElement) {
    // 40 pixels of a 32-pixel tile: the second tile shows texel columns 0 to 7.
    for (auto [x, y, colour] : {std::tuple{31, 40, GuiFixture::green}, {32, 40, GuiFixture::red},
                                {39, 55, GuiFixture::red}, {39, 56, GuiFixture::blue},
                                {40, 56, clearColour}})
        expectPixel(x, y, colour);
}

// The parent's scale of 0.5 acts as opacity here and leaves the size alone: the image still spans
// 32 pixels, columns 50 to 81 and rows 40 to 71. Over black, half of 255 is 127, or 0x7f, in each
// lit channel.
TEST_F(GLGuiDrawTest, HalfScaleDrawsAtHalfOpacityOverTheClearColour) {
    expectPixel(50, 40, 0xff7f0000);
    expectPixel(81, 71, 0xff7f7f7f);
    expectPixel(82, 71, clearColour);
}

TEST_F(GLGuiDrawTest, TheFontTechniqueTintsItsPageWithTheTextColour) {
    // The white quarter of the page over pixels 0..15, 0..15, tinted red.
    const float quad[4][6] = {{0, 0, 0, 1, 0.5f, 0.5f},
                              {16, 0, 0, 1, 1, 0.5f},
                              {0, 16, 0, 1, 0.5f, 1},
                              {16, 16, 0, 1, 1, 1}};
    // SetUp has already drawn its own frame; this test draws a second one and replaces the pixels
    // that expectPixel reads.
    ITech* font = manager->drawer().fontTechnique();
    font->setTexture("tBase", manager->getSkinElement("quarters").texture.get());
    // The components go opacity, red, green, blue: 1, 1, 0, 0 is opaque red, as the pixels below
    // confirm.
    font->setVector4("fontColor", 1, 1, 0, 0);
    render->beginFrame();
    render->clear(clearColour);
    font->apply(0, false);
    // Two triangles over four corners, using the drawer's own indices. Coordinates 0.5 to 1 of a
    // 32-texel page are 16 texels for 16 pixels.
    render->drawIndexedUP(0, 2, manager->drawer().indices().data(), 4, quad);
    render->endFrame();
    pixels = render->device()->readPixels(render->device()->backBuffer());
    expectPixel(0, 0, GuiFixture::red);
    expectPixel(15, 15, GuiFixture::red);
    // The first pixel past the quad's corner: it also shows that the clear removed the images
    // drawn by SetUp.
    expectPixel(16, 16, clearColour);
}
